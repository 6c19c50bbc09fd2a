#pragma once

#include <string>

#include <xercesc/dom/DOM.hpp>

namespace Launcher {

class CLauncherApp;

// The launcher window, so far without a face: it chooses the server
// (the saved one, the list's default, else the first), takes its
// notification and update addresses, saves it and ends with OK.
class CLauncherDlg
{
public:
    enum Result
    {
        kOk = 1,
        kCancel = 2,
    };

    CLauncherDlg(CLauncherApp& app, const std::string& launchAddress, bool elevated);

    int DoModal(const xercesc::DOMElement* interfaceNode, const xercesc::DOMElement* serverList);
    void SelectServer(const xercesc::DOMElement* server);
    void SaveLastServer();

    const xercesc::DOMElement* GetChosenServer() const { return chosenServer; }
    // The update address template of the chosen server ("%1", "%2" in place of "%d", "%s").
    const std::string& GetUpdateAddress() const { return updateAddress; }
    bool IsAutoInstall() const { return autoInstall; }

private:
    CLauncherApp& app;
    std::string launchAddress;
    std::string lastServer;
    bool autoInstall;
    const xercesc::DOMElement* interfaceNode = nullptr;
    const xercesc::DOMElement* serverList = nullptr;
    const xercesc::DOMElement* chosenServer = nullptr;
    std::string updateAddress;
};

} // namespace Launcher
