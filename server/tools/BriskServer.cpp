// brisk-server: the server side for a client on this machine. Loads and
// checks its canned data, binds 127.0.0.1 (main TCP and clock UDP on one port
// number), writes offline.cfg for the client and the ready file, then serves
// until SIGINT or SIGTERM. Exit status 0 when stopped or after --help, 2 for a bad option, a
// bad canned file or ports that cannot be bound. With --hash-password it only
// turns the password line on standard input into an accounts.json entry.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "library/dev/src/net/Network.h"
#include "library/dev/src/msg/login/LoginMessages.h"
#include "server/CannedData.h"
#include "server/Passwords.h"
#include "server/Server.h"
#include "server/ServerOptions.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int)
{
    stopRequested = 1;
}

// No SA_RESTART: the reactor's wait ends at the signal.
void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

int PrintAccountEntry(const std::string& login)
{
    std::string password;
    if (!std::getline(std::cin, password) || password.empty()) {
        std::cerr << "brisk-server: no password on standard input" << std::endl;
        return 2;
    }
    std::cout << BriskServer::FormatAccountEntry(login, password) << std::endl;
    MESSAGE::LoginService::WipeString(password);
    return 0;
}

int Fail(const std::string& text)
{
    std::cerr << "brisk-server: " << text << std::endl;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    BriskServer::ServerOptions options;
    std::string error;
    if (!BriskServer::ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "brisk-server: " << error << "\n" << BriskServer::GetServerUsage();
        return 2;
    }
    if (options.help) {
        std::cout << BriskServer::GetServerUsage();
        return 0;
    }
    if (options.hashPassword)
        return PrintAccountEntry(options.hashLogin);
    SYS::GarbageCollector::Initialize();
    if (!SYS::Log::IsInitialized())
        SYS::Log::InitializeLogger();

    BriskServer::CannedData data;
    std::string file;
    if (!BriskServer::LoadCannedData(options.dataDir, data, file, error))
        return Fail(file + ": " + error);

    CatchStopSignals();
    NET::Initialize();
    BriskServer::Server server(options, data);
    if (!server.Listen(error) || !server.WriteClientFiles(error))
        return Fail(error);
    std::cout << server.GetReadyLine() << std::endl;

    while (!stopRequested)
        server.RunOnce(10);
    server.Stop();
    return 0;
}
