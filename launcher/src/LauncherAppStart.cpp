#include <string>

#include "platform/shell/Shell.h"
#include "launcher/src/LauncherApp.h"
#include "launcher/src/LauncherLog.h"
#include "launcher/src/ServerList.h"

#ifndef LUMEN_LAUNCH_PASSPHRASE
#error "LUMEN_LAUNCH_PASSPHRASE is the game's launch pass phrase"
#endif

namespace Launcher {

namespace {

// What the logs show in place of the pass phrase.
const char kMaskedPassphrase[] = "********";

} // namespace

void CLauncherApp::StartGame(const std::string& configFile, const xercesc::DOMElement* server)
{
    if (!WriteServerConfig(configFile, server))
        Log("Cannot write \"%s\"\n", configFile.c_str());
    bool started = false;
    if (elevated) {
        // The game refuses a start without its pass phrase: it travels too.
        const std::string head = "UserExec \"" + gameProgramPath + "\" --overridecfg=\"" + configFile + "\" --passphrase=\"";
        Log("Escalon: %s%s\"\n", head.c_str(), kMaskedPassphrase);
        started = SendDdeCommand(head + LUMEN_LAUNCH_PASSPHRASE + "\"");
    }
    if (!started)
        started = StartDirectly(configFile);
    // Only a running game is announced: the spawn reports a failed exec too.
    if (started)
        Notify("game_started", {std::to_string(installedVersion), languageCode, theme, reference, timestamp});
}

bool CLauncherApp::StartDirectly(const std::string& configFile)
{
    Log("Execute: \"%s\" --passphrase=\"%s\" --overridecfg=\"%s\"\n", gameProgramPath.c_str(), kMaskedPassphrase,
        configFile.c_str());
    std::string error;
    if (!Shell::StartProgram(gameProgramPath,
                             {std::string("--passphrase=") + LUMEN_LAUNCH_PASSPHRASE, "--overridecfg=" + configFile},
                             programFolder, nullptr, &error)) {
        Log("Cannot start \"%s\": %s\n", gameProgramPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool CLauncherApp::SendDdeCommand(const std::string& command)
{
    uint16_t status = 0;
    const WND::CommandResult result = WND::SendCommand(kEscalonName, "system", command, 1000, status);
    return result == WND::CommandResult::Acknowledged && (status & 0x8000);
}

} // namespace Launcher
