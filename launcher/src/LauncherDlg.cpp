#include "src/LauncherDlg.h"

#include "src/LauncherApp.h"
#include "src/LauncherLog.h"
#include "src/MessageTemplate.h"
#include "src/ServerList.h"
#include "src/Settings.h"
#include "src/XmlDocument.h"

namespace Launcher {

CLauncherDlg::CLauncherDlg(CLauncherApp& app, const std::string& launchAddress, bool elevated)
    : app(app), launchAddress(launchAddress), autoInstall(elevated)
{
}

int CLauncherDlg::DoModal(const xercesc::DOMElement* interfaceElement, const xercesc::DOMElement* serverListElement)
{
    interfaceNode = interfaceElement;
    serverList = serverListElement;
    lastServer = Settings::GetString("LastServer");
    const xercesc::DOMElement* server = ChooseServer(serverList, lastServer);
    if (!server) {
        Log("The server list holds no server\n");
        return kCancel;
    }
    SelectServer(server);
    SaveLastServer();
    return kOk;
}

void CLauncherDlg::SelectServer(const xercesc::DOMElement* server)
{
    chosenServer = server;
    app.SetNotificationUrl("game_started", FirstChild(server, "GameStartedURL"));
    updateAddress = ToMessageTemplate(TextOf(FirstChild(server, "UpdateURL")));
}

void CLauncherDlg::SaveLastServer()
{
    if (chosenServer)
        Settings::WriteString("LastServer", AttributeOf(chosenServer, "id"));
}

} // namespace Launcher
