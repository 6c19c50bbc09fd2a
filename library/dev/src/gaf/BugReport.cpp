#include "library/dev/src/gaf/BugReport.h"

#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/qal/ApplicationParameters.h"
#include "library/dev/src/qal/BugReportSmtpSender.h"
#include "library/dev/src/snd/SoundManager.h"

namespace GAF {

const char* const BugReport::kDefaultMailServer = "mail.lumenfieldpark.example";

BugReport::BugReport(GameInitializer& initializer) : initializer(initializer)
{
    AddFrameworkInformation();
}

BugReport::BugReport(GameInitializer& initializer, const boost::posix_time::ptime& date)
    : QAL::BugReport(date), initializer(initializer)
{
    AddFrameworkInformation();
}

void BugReport::AddFrameworkInformation()
{
    SetInfo("ProductName", initializer.GetTitleBar());
    const SND::SoundManager* const sound = SND::SoundManager::PeekInstance();
    SetInfo("SoundDevice", sound ? sound->GetDeviceInfos() : std::string("none"));
}

bool BugReport::SendAsEmail()
{
    std::string server = kDefaultMailServer;
    std::string recipient = kDefaultSupportAddress;
    SYS_Option& options = initializer.GetOptions();
    if (options.SetSection("BugReport")) {
        server = options.GetString("SmtpServer", server);
        recipient = options.GetString("Recipient", recipient);
    }
    QAL::BugReportSmtpSender sender;
    sender.SetMailServer(server);
    sender.SetRecipient(recipient);
    sender.SetReport(this);
    sender.Send();
    return sender.IsSent();
}

void BugReport::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    QAL::BugReport::RegisterLuaMethods(table);
    BugReport* const self = nullptr;
    table.RegisterObjectDirect("SendAsEmail", self, &BugReport::SendAsEmail);
}

namespace {

int GenerateBugReport(lua_State* L)
{
    GameEngine* const engine = GameEngine::GetCurrent();
    if (!engine) {
        lua_pushnil(L);
        return 1;
    }
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    bool made = false;
    try {
        // The collector keeps the report while the table's "__object" points to it.
        BugReport* const report = new BugReport(engine->GetInitializer());
        LuaPlus::LuaObject table;
        table.AssignNewTable(state);
        report->RegisterLuaMethods(table);
        table.Push(L);
        made = true;
    } catch (const std::exception&) {
        // A report that cannot be made is nil for the script.
    }
    if (!made)
        lua_pushnil(L);
    return 1;
}

} // namespace

void InstallScreenshotHook(GameEngine& engine)
{
    if (QAL::ApplicationParameters* const parameters = QAL::ApplicationParameters::PeekInstance())
        parameters->SetScreenshotHook(
            [&engine](const std::string&) { return engine.TakeScreenshot(engine.GetScreenshotDirectory()); });
}

void RegisterBugReportFunctions(LuaPlus::LuaObject& engineTable)
{
    engineTable.Register("GenerateBugReport", &GenerateBugReport);
}

} // namespace GAF
