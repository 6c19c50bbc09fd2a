#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "library/dev/src/gui/Dialog.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/SystemInit.h"

namespace GUI {
class Frame;
class Label;
class ProgressBar;
class Widget;
class WindowHandler;
} // namespace GUI
namespace SYS { class TimeSource; }

namespace GAF {

// The dialog shown while a level or a mode loads. Its bar moves in
// proportion to the time the last loading of the same name had spent at each
// step (the reference times, one ".bar" file a name); it makes the loading
// coroutine yield at most every 50 ms so that frames keep being drawn.
class LoadingScreen : public SYS::LoadingTracker, public virtual LuaPlus::Bound
{
public:
    using Times = SYS::PointerFreeVector<double>;

    // Null reads the precise clock.
    explicit LoadingScreen(SYS::TimeSource* clock = nullptr);
    ~LoadingScreen() override;
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    // The tracker's step.
    void Step() override { IncrementStep(); }

    void Load(const std::string& path, const std::string& dialogName);
    void Start(const std::string& name);
    void Stop();
    void Clean();

    void SetStep(uint32_t step);
    void IncrementStep();
    void SetMax(uint32_t count);
    void SetFull();
    void SetText(const std::string& text);
    void SetTextNoUpdate(const std::string& text);
    void SetTitle(const std::string& text);
    void ForceRender();

    void SetBackgroundAccordingToName(const std::string& name);
    void LoadReferenceTimes(const std::string& name);
    void SaveAsReferenceTimes();
    void CallLuaFunction(const std::string& functionName);
    // Creates the table "LoadingScreen" in the object.
    void RegisterLuaMethods(LuaPlus::LuaObject& object);

    // The reference file of the current loading, or of a name.
    std::string GetReferenceTimesPath() const;
    static std::string GetReferenceTimesPath(const std::string& name);
    // What a loading name becomes in the file name: path separators and
    // control characters turn into '_', so the file stays in its directory.
    static std::string ToSafeFileName(const std::string& name);
    // The archive of the reference file; false with a reason on bad content,
    // and then the times are empty.
    static bool ReadReferenceTimes(std::istream& in, Times& times, std::string& error);
    static bool WriteReferenceTimes(std::ostream& out, const Times& times, std::string& error);

    // How much of the bar that step fills.
    float GetProgressFraction(uint32_t step) const;

    const std::string& GetLoadingName() const { return loadingName; }
    GUI::Dialog& GetDialog() { return dialog; }
    GUI::Widget* GetRootWidget() const { return rootWidget; }
    GUI::Label* GetLabel() const { return label; }
    GUI::Label* GetTitle() const { return title; }
    GUI::ProgressBar* GetProgressBar() const { return progressBar; }
    GUI::Frame* GetBackground() const { return background; }
    uint32_t GetStepCount() const { return stepCount; }
    uint32_t GetCurrentStep() const { return currentStep; }
    const Times& GetReferenceTimes() const { return referenceTimes; }
    const Times& GetCurrentTimes() const { return currentTimes; }

private:
    // Held for the screen's life, so the dialog goes before the GUI does.
    struct LayerReferences
    {
        LayerReferences();
        ~LayerReferences();
        GUI::WindowHandler* const gui;
    };

    double Now() const;
    void RecordStepTimes();
    void EmitSignal(const char* signal);
    bool IsShown();
    void SetLabelText(GUI::Label* target, const std::string& text);
    void UpdateBar();

    SYS::TimeSource* clock;
    LayerReferences layers;
    std::string loadingName;
    GUI::Dialog dialog;
    GUI::Widget* rootWidget = nullptr;
    GUI::Label* label = nullptr;
    GUI::Label* title = nullptr;
    GUI::ProgressBar* progressBar = nullptr;
    GUI::Frame* background = nullptr;
    uint32_t stepCount = 100;
    uint32_t currentStep = 0;
    double lastRenderTime = 0.0;
    double startTime = 0.0;
    Times referenceTimes;
    Times currentTimes;
};

} // namespace GAF
