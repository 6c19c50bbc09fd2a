/*
 * Shows a loading dialog whose bar is paced by the step times of an earlier load of the same name.
 * Load finds the widgets; Start pushes the dialog, reads the saved times and makes the screen the
 * loading tracker. A change of step then records the elapsed time, moves the bar, signals the
 * widget and may yield the loading coroutine so that a frame can be drawn. Stop adds a last step
 * and saves the recorded times for the next run. Widgets may be missing from the layout, so their
 * pointers are tested before use.
 */
#include "library/dev/src/gaf/LoadingScreen.h"

#include <libintl.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>

#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/ProgressBar.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseCursorManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Coroutine.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/UserFolders.h"

namespace GAF {

namespace {

// At most one yield to the loop thread in this many milliseconds.
const double kRenderInterval = 50.0;
// Reference files hold one time a step, a few hundred at most; anything far
// larger is not one.
const std::size_t kMaxReferenceFileSize = 1 << 20;
// A script can set any step count: a jump to a huge step must not record
// billions of times.
const std::size_t kMaxRecordedSteps = 1 << 16;

// Looked up at each call instead of being kept, so the text follows the language bound at that
// moment.
const char* LoadingText()
{
    return gettext("Loading...");
}

void IgnoreCall() {}

// The cursor of the input layer's mouse, when input runs.
void SetMouseCursor(const std::string& name)
{
    if (IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance())
        devices->GetMouse().GetCursorManager()->SetCurrentCursor(name);
}

// Losing these files costs no more than the pacing: without them the bar moves linearly over 100
// steps.
std::string ReferenceDirectory()
{
    return SYS::JoinPath(SYS::GetTempPath(), "Loading");
}

} // namespace

// Pairs with the ReleaseInstance in the destructor. The window handler is still held while the
// body of ~LoadingScreen runs, as members are destroyed after it.
LoadingScreen::LayerReferences::LayerReferences() : gui(GUI::WindowHandler::GetInstance()) {}

LoadingScreen::LayerReferences::~LayerReferences()
{
    GUI::WindowHandler::ReleaseInstance();
}

LoadingScreen::LoadingScreen(SYS::TimeSource* clock) : clock(clock) {}

LoadingScreen::~LoadingScreen()
{
    GUI::RootHandler& roots = layers.gui->GetRootHandler();
    // The root stack holds the address of the dialog, which dies with this object, so no entry may
    // remain. It is a loop because two starts without a stop push the dialog twice.
    while (roots.Contains(&dialog)) {
        if (roots.GetTop() == &dialog)
            roots.Pop();
        else
            roots.RemoveRoot(&dialog);
    }
    // Another tracker may have been set since the start; that one is left in place.
    if (SYS::GetLoadingTracker() == this)
        SYS::ClearLoadingTracker();
}

double LoadingScreen::Now() const
{
    return clock ? clock->GetTime() : SYS::GetPreciseTime();
}

void LoadingScreen::Load(const std::string& path, const std::string& dialogName)
{
    LuaPlus::LuaState* const state = layers.gui->GetLuaState() ? layers.gui->GetLuaState() : LUA::GetGlobalState();
    dialog.RegisterInLua(state, dialogName);
    rootWidget = dialog.LoadWidget(layers.gui->GetXMLManager().Get(path), dialogName);
    // Escape must not close the loading screen.
    dialog.ConnectEscape([] {});
    // Cleared before the early return, so a failed load does not leave pointers to the widgets of
    // an earlier layout.
    label = title = nullptr;
    progressBar = nullptr;
    background = nullptr;
    if (!rootWidget)
        return;
    label = rootWidget->Find<GUI::Label>("Label");
    // The pattern takes a name that ends in "Title": "LevelTitle" matches, "TitleBar" does not.
    title = rootWidget->Find<GUI::Label>(".*Title$");
    background = rootWidget->Find<GUI::Frame>(".*Background.*");
    progressBar = rootWidget->Find<GUI::ProgressBar>("ProgressBar");
}

void LoadingScreen::Start(const std::string& name)
{
    loadingName = name;
    // From zero, the first ForceRender is not held back once the clock reads more than the render
    // interval.
    lastRenderTime = 0.0;
    currentStep = 0;
    SetMouseCursor("Wait");
    SetBackgroundAccordingToName(name);
    layers.gui->GetRootHandler().Push(&dialog);
    EmitSignal("LoadingStart");
    currentTimes.clear();
    LoadReferenceTimes(name);
    SYS::SetLoadingTracker(this);
    if (label && label->GetText() != LoadingText())
        label->SetText(LoadingText());
    // Taken after the signal and the reading of the file, so that the set-up is not counted.
    // RecordStepTimes then stores step 0 at about 0 ms.
    startTime = Now();
    RecordStepTimes();
}

void LoadingScreen::Stop()
{
    // The extra step records the total duration before the times are saved. A load that reached
    // steps 0 to 3 saves five times; in the next run the same closing step is step 4, the last
    // entry, and brings the bar to its end.
    IncrementStep();
    SaveAsReferenceTimes();
    EmitSignal("LoadingEnd");
    // What the load pushed over the screen (the level's overlay) stays; the
    // screen leaves the stack wherever it is, and a screen already gone is
    // no fault.
    GUI::RootHandler& roots = layers.gui->GetRootHandler();
    if (roots.GetTop() == &dialog) {
        dialog.Close();
    } else if (roots.Contains(&dialog)) {
        // This branch does not go through Close, so the dialog is told of its removal directly.
        dialog.OnPopped();
        roots.RemoveRoot(&dialog);
    }
    SYS::ClearLoadingTracker();
    SetMouseCursor("Default");
}

// Forgets the name and the times of the run, so it belongs after Stop: called earlier, it would
// make Stop save under an empty name, in the file ".bar". The dialog stays wherever it is on the
// stack.
void LoadingScreen::Clean()
{
    loadingName.clear();
    currentStep = 0;
    currentTimes.clear();
    if (label && label->GetText() != LoadingText())
        label->SetText(LoadingText());
}

// Fills the list up to and including the current step. After a jump from step 2 to step 5, entries
// 3, 4 and 5 get practically the same time; a step backwards adds nothing, as its entry exists.
// The cap bounds the list at 65537 entries.
void LoadingScreen::RecordStepTimes()
{
    const std::size_t last = std::min<std::size_t>(currentStep, kMaxRecordedSteps);
    while (last >= currentTimes.size())
        currentTimes.push_back(Now() - startTime);
}

// Setting the step it already has does nothing: no signal and no yield. Otherwise the order
// matters: the time and the bar are updated before the signal, so its handler finds the new state,
// and the yield comes last, so the frame drawn meanwhile shows it.
void LoadingScreen::SetStep(uint32_t step)
{
    if (step == currentStep)
        return;
    currentStep = step;
    RecordStepTimes();
    UpdateBar();
    EmitSignal("LoadingStep");
    ForceRender();
}

void LoadingScreen::IncrementStep()
{
    SetStep(currentStep + 1);
}

// Changes the scale but not the bar's value, which is computed again at the next change of step.
void LoadingScreen::SetMax(uint32_t count)
{
    stepCount = count;
    if (progressBar)
        progressBar->SetMaximum(static_cast<float>(count));
}

// The tracker is cleared first, so that progress reported to it later does not move the bar off
// its end. With five reference times and a count of 5, step 5 lies past the list and falls to the
// linear rule: 5 / 5 = 1.
void LoadingScreen::SetFull()
{
    SYS::ClearLoadingTracker();
    SetStep(stepCount);
}

// Gives the share of the earlier load's time that had passed at this step. Reference times {0,
// 100, 400, 1000} put step 1 at 0.1 and step 2 at 0.4, where the linear rule with four steps would
// say 0.25 and 0.5. Steps beyond the list use the linear rule, and a step count of zero gives 0.
float LoadingScreen::GetProgressFraction(uint32_t step) const
{
    const std::size_t n = referenceTimes.size();
    // Equal first and last times (a file of one entry) would divide by zero:
    // such a file moves the bar linearly, as no file does.
    if (step < n && referenceTimes[n - 1] > referenceTimes[0])
        return static_cast<float>((referenceTimes[step] - referenceTimes[0]) /
                                  (referenceTimes[n - 1] - referenceTimes[0]));
    return stepCount ? static_cast<float>(static_cast<double>(step) / stepCount) : 0.0f;
}

// The bar's maximum is the step count, so the fraction is scaled back to it: 0.4 of 4 steps sets
// 1.6.
void LoadingScreen::UpdateBar()
{
    if (progressBar)
        progressBar->SetValue(GetProgressFraction(currentStep) * static_cast<float>(stepCount));
}

void LoadingScreen::EmitSignal(const char* signal)
{
    if (rootWidget)
        rootWidget->Call(signal);
}

// True for the top of the stack alone: a loading screen covered by another root does not count as
// shown.
bool LoadingScreen::IsShown()
{
    return layers.gui->GetRootHandler().GetTop() == &dialog;
}

// An unchanged text returns early, so a script may repeat it without causing a yield.
void LoadingScreen::SetLabelText(GUI::Label* target, const std::string& text)
{
    if (!target || target->GetText() == text)
        return;
    target->SetText(text);
    if (IsShown())
        ForceRender();
}

void LoadingScreen::SetText(const std::string& text)
{
    SetLabelText(label, text);
}

void LoadingScreen::SetTitle(const std::string& text)
{
    SetLabelText(title, text);
}

// Unlike SetText, this never gives up control, so the caller runs on without being suspended; the
// text appears with the next frame drawn.
void LoadingScreen::SetTextNoUpdate(const std::string& text)
{
    if (label && label->GetText() != text)
        label->SetText(text);
}

void LoadingScreen::ForceRender()
{
    // Outside the loading coroutine (a dialog the loop thread shows, as the
    // login's) there is nothing to give control back to: the loop's next
    // frame draws the screen.
    if (!SYS::CoroutineManager::GetCurrent())
        return;
    const double now = Now();
    // Exactly one interval is still too soon: after a render at 1000, a call at 1050 returns and
    // one at 1051 yields.
    if (now - lastRenderTime <= kRenderInterval)
        return;
    // Stored before the yield, so the time spent drawing counts towards the next interval.
    lastRenderTime = now;
    SYS::CoroutineManager::Yield();
}

void LoadingScreen::SetBackgroundAccordingToName(const std::string& name)
{
    if (!background)
        return;
    // The texture set is looked up under the name of the load itself. Scripts are told which way
    // it went through one of two functions.
    const SYS::Symbol set = SYS::Symbol::FromString(name);
    if (background->HasTextureSet(set)) {
        background->SetTextureSet(set);
        CallLuaFunction("OnLoadingScreenFound");
        return;
    }
    background->SetTextureSet(GUI::Frame::DefaultTextureSet());
    CallLuaFunction("OnDefaultLoadingScreenFallback");
    SYS_LOG_INFO(logger, "LoadingScreen", "Texture set %s unavailable for loading screen, using default one",
                 name.c_str());
}

// Calls a function of the global LoadingScreen table without arguments. A missing state or table
// is passed over in silence; a table that lacks the function gets a warning.
void LoadingScreen::CallLuaFunction(const std::string& functionName)
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    const LuaPlus::LuaObject table = state->GetGlobals()["LoadingScreen"];
    if (!table.IsTable())
        return;
    const LuaPlus::LuaObject function = table[functionName.c_str()];
    if (function.IsFunction())
        LUA::GuardedCall(function);
    else
        SYS_LOG_WARN(logger, "LoadingScreen", "No function named %s in LoadingScreen table", functionName.c_str());
}

std::string LoadingScreen::ToSafeFileName(const std::string& name)
{
    std::string safe = name;
    // The cast matters: where char is signed, bytes of 0x80 and above are negative and would fall
    // under the 0x20 test, turning the UTF-8 letters of a name into underscores. "Act 1/Boss"
    // becomes "Act 1_Boss".
    for (char& c : safe)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    return safe;
}

std::string LoadingScreen::GetReferenceTimesPath(const std::string& name)
{
    return SYS::JoinPath(ReferenceDirectory(), ToSafeFileName(name) + ".bar");
}

std::string LoadingScreen::GetReferenceTimesPath() const
{
    return GetReferenceTimesPath(loadingName);
}

// Takes a file whole or not at all: on failure the times are empty and error says why. On success
// error is left untouched, so the caller must pass it in empty.
bool LoadingScreen::ReadReferenceTimes(std::istream& in, Times& times, std::string& error)
{
    times.clear();
    std::string content;
    char buffer[4096];
    // The last block is usually short and makes read fail, so gcount decides whether it still
    // holds data. For 5000 bytes the loop appends 4096, then 904.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        content.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so an endless stream is given up soon after the limit instead
        // of filling memory.
        if (content.size() > kMaxReferenceFileSize) {
            error = "file too large";
            return false;
        }
    }
    // The archive sizes a string by the length written before the signature:
    // only the one true signature may reach it.
    std::istringstream header(content);
    std::string length;
    std::string signature;
    // The text archive starts with the length of its signature and the signature itself;
    // "serialization::archive" has 22 characters.
    if (!(header >> length >> signature) || length != "22" || signature != "serialization::archive") {
        error = "invalid signature";
        return false;
    }
    try {
        std::istringstream stream(content);
        boost::archive::text_iarchive archive(stream);
        boost::serialization::collection_size_type count;
        archive >> count;
        // Archives of these library versions carry an item version after the count. It has to be
        // consumed here, or it would be read as the first time.
        if (archive.get_library_version() > boost::archive::library_version_type(3)) {
            boost::serialization::item_version_type itemVersion;
            archive >> itemVersion;
        }
        // One entry at a time: a count larger than the content ends at the
        // content's end instead of reserving room for it.
        for (std::size_t i = 0; i < count; ++i) {
            double time = 0.0;
            archive >> time;
            // The exception goes to the handler below, which also drops the times read so far.
            if (!std::isfinite(time))
                throw std::runtime_error("time is not a finite number");
            times.push_back(time);
        }
    } catch (const std::exception& e) {
        times.clear();
        error = e.what();
        return false;
    }
    return true;
}

bool LoadingScreen::WriteReferenceTimes(std::ostream& out, const Times& times, std::string& error)
{
    // Written as the archive writes a std::vector<double>: a vector with
    // another allocator would get a class header that the format has not.
    try {
        boost::archive::text_oarchive archive(out);
        const boost::serialization::collection_size_type count(times.size());
        const boost::serialization::item_version_type itemVersion(0);
        // ReadReferenceTimes expects this order: the count, the item version, then the times.
        archive << count << itemVersion;
        for (const double time : times)
            archive << time;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // Tested after the try block, whose end destroys the archive, so that whatever it still writes
    // then is covered too.
    if (!out) {
        error = "write error";
        return false;
    }
    return true;
}

// An empty error string means success. A missing file, as in the first run of a load, just leaves
// the list empty and logs a warning.
void LoadingScreen::LoadReferenceTimes(const std::string& name)
{
    referenceTimes.clear();
    const std::string path = GetReferenceTimesPath(name);
    std::ifstream in(path, std::ios::binary);
    std::string error;
    if (!in)
        error = std::strerror(errno);
    else
        ReadReferenceTimes(in, referenceTimes, error);
    if (!error.empty())
        SYS_LOG_WARN(logger, "LoadingScreen", "No reference time for loading screen \"%s\" (%s)", name.c_str(),
                     error.c_str());
    // The maximum is the number of recorded times: five saved times give a bar of five steps.
    SetMax(referenceTimes.empty() ? 100u : static_cast<uint32_t>(referenceTimes.size()));
}

// Replaces the reference file with the times of this run. A failure is logged and goes no further,
// so it cannot stop the load from ending.
void LoadingScreen::SaveAsReferenceTimes()
{
    const std::string path = GetReferenceTimesPath();
    std::string error;
    if (!SYS::CreateDirectories(ReferenceDirectory())) {
        error = "cannot create the directory";
    } else {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            error = std::strerror(errno);
        else
            WriteReferenceTimes(out, currentTimes, error);
    }
    if (!error.empty())
        SYS_LOG_WARN(logger, "LoadingScreen", "Could not write reference time in \"%s\" (%s)", path.c_str(),
                     error.c_str());
}

void LoadingScreen::RegisterLuaMethods(LuaPlus::LuaObject& object)
{
    LuaPlus::LuaObject table = object.CreateTable("LoadingScreen");
    // The null pointer just gives the registrations their class; the object itself comes from the
    // BindObject call below. This screen must therefore stay alive while scripts can use the
    // table.
    LoadingScreen* const self = nullptr;
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("SetMax", self, &LoadingScreen::SetMax);
    table.RegisterObjectDirect("SetFull", self, &LoadingScreen::SetFull);
    table.RegisterObjectDirect("SetText", self, &LoadingScreen::SetText);
    table.RegisterObjectDirect("SetTextNoUpdate", self, &LoadingScreen::SetTextNoUpdate);
    table.RegisterObjectDirect("SetTitle", self, &LoadingScreen::SetTitle);
    table.RegisterObjectDirect("IncrementStep", self, &LoadingScreen::IncrementStep);
    table.RegisterObjectDirect("ForceRender", self, &LoadingScreen::ForceRender);
    table.RegisterObjectDirect("Clean", self, &LoadingScreen::Clean);
    table.RegisterObjectDirect("GetLoadingName", self, &LoadingScreen::GetLoadingName);
    // Scripts may still call this name, but the call does nothing.
    table.RegisterDirect("ForceRenderNoCompute", &IgnoreCall);
}

} // namespace GAF
