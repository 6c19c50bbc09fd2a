// javanet-call [--reply HEX] [--error CAT,CODE,TEXT] [--refuse] [--silent]
//              [--timeout MS] SERVICE CALL [ARGS...]
// Sends one back-end call down the proxy road to a fake proxy service on
// 127.0.0.1 and prints the request body, the type-80 body and what the
// service's listener was told. Exit 0 for a reply, 1 for an error or a
// time-out, 2 for a usage error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <log4cxx/logger.h>

#include "javanet/ClientToProxy.h"
#include "javanet/testing/FakeProxyService.h"
#include "javanet/tools/CallCatalog.h"
#include "net/ClientNetworkInterface.h"
#include "net/ConnectionHandler.h"
#include "net/Network.h"
#include "net/Serializer.h"

namespace {

const char* const kUsage =
    "usage: javanet-call [--reply HEX] [--error CAT,CODE,TEXT] [--refuse] [--silent] [--timeout MS] SERVICE CALL "
    "[ARGS...]";

struct Options
{
    JAVANETTEST::FakeProxyService::Answer answer;
    std::uint64_t timeout = 0;
    std::string service;
    std::string call;
    std::vector<std::string> args;
};

class Completion : public NET::ConnectionHandler
{
public:
    void ConnectionError(std::uint32_t) override { failed = true; }
    void ConnectionAttemptFailed(std::uint32_t) override {}
    void ConnectionDrop(std::uint32_t) override { failed = true; }
    void ConnectionComplete(std::uint32_t) override { complete = true; }
    bool complete = false;
    bool failed = false;
};

std::string HexText(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        text += digits[(static_cast<unsigned char>(c) >> 4) & 15];
        text += digits[static_cast<unsigned char>(c) & 15];
    }
    return text;
}

std::string FromHex(const std::string& text)
{
    const auto digit = [&](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw JavaNETTool::ArgumentError{"bad hexadecimal [" + text + "]"};
    };
    if (text.size() % 2 != 0)
        throw JavaNETTool::ArgumentError{"bad hexadecimal [" + text + "]: odd length"};
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2)
        bytes += static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1]));
    return bytes;
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    int i = 1;
    const auto value = [&](const std::string& name) -> std::string {
        if (i + 1 >= argc)
            throw JavaNETTool::ArgumentError{name + " needs a value"};
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--reply") {
            const std::string body = FromHex(value(arg));
            options.answer = JAVANETTEST::FakeProxyService::Reply(
                NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        } else if (arg == "--error") {
            const std::string spec = value(arg);
            const std::size_t first = spec.find(',');
            const std::size_t second = first == std::string::npos ? first : spec.find(',', first + 1);
            if (second == std::string::npos)
                throw JavaNETTool::ArgumentError{"--error is CAT,CODE,TEXT"};
            std::int32_t category = 0, code = 0;
            JavaNETTool::ParseArgument(spec.substr(0, first), category);
            JavaNETTool::ParseArgument(spec.substr(first + 1, second - first - 1), code);
            options.answer = JAVANETTEST::FakeProxyService::ErrorReply(category, code, spec.substr(second + 1));
        } else if (arg == "--refuse") {
            options.answer = JAVANETTEST::FakeProxyService::Refuse();
        } else if (arg == "--silent") {
            options.answer = JAVANETTEST::FakeProxyService::Silent();
        } else if (arg == "--timeout") {
            std::uint32_t ms = 0;
            JavaNETTool::ParseArgument(value(arg), ms);
            if (ms == 0)
                throw JavaNETTool::ArgumentError{"--timeout takes milliseconds above 0"};
            options.timeout = ms;
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            throw JavaNETTool::ArgumentError{"unknown option " + arg};
        } else {
            break;
        }
    }
    if (argc - i < 2)
        throw JavaNETTool::ArgumentError{kUsage};
    options.service = argv[i++];
    options.call = argv[i++];
    for (; i < argc; ++i)
        options.args.push_back(argv[i]);
    return options;
}

const JavaNETTool::CallEntry& FindCall(const Options& options, const JavaNETTool::ServiceEntry*& service)
{
    service = nullptr;
    for (const JavaNETTool::ServiceEntry& entry : JavaNETTool::GetServices())
        if (entry.code == options.service)
            service = &entry;
    if (!service)
        throw JavaNETTool::ArgumentError{"unknown service " + options.service};
    for (const JavaNETTool::CallEntry& call : service->calls)
        if (call.name == options.call)
            return call;
    throw JavaNETTool::ArgumentError{"unknown call " + options.call + " of service " + options.service};
}

class Road
{
public:
    Road()
        : reactor(new ACE_Select_Reactor, true)
        , service(&reactor)
        , connection(&reactor)
    {
    }
    ~Road() { connection.CloseAll(); }

    bool PumpUntil(const std::function<bool()>& done, std::uint64_t milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            ACE_Time_Value wait(0, 2000);
            reactor.handle_events(&wait);
            service.HandleQueuedMessages();
            connection.HandleQueuedMessages();
            if (holder)
                holder->GetClient().Update();
        }
        return true;
    }

    ACE_Reactor reactor;
    JAVANETTEST::FakeProxyService service;
    NET::ClientNetworkInterface connection;
    Completion completion;
    JavaNET::ClientToProxy transport;
    JavaNETTool::ReplyLog log;
    std::unique_ptr<JavaNETTool::ProxyHolder> holder;
};

int Run(const Options& options, const JavaNETTool::ServiceEntry& entry, const JavaNETTool::Sender& send)
{
    Road road;
    road.service.SetDefaultAnswer(options.answer);
    if (!road.service.Listen()) {
        std::cerr << "javanet-call: no port for the proxy service\n";
        return 1;
    }
    const std::uint32_t stream =
        road.connection.ConnectNonBlocking(road.service.GetAddress(), 0x20000, 0x20000, &road.completion, false);
    if (stream == 0 || !road.PumpUntil([&] { return road.completion.complete || road.completion.failed; }, 5000)
        || !road.completion.complete) {
        std::cerr << "javanet-call: no connection to the proxy service\n";
        return 1;
    }
    road.transport.SetConnectionParameters(road.connection, stream);
    road.holder = entry.make(road.log, &road.reactor);
    JavaNET::Client& client = road.holder->GetClient();
    client.SetImplementation(&road.transport);
    client.Connect();
    if (options.timeout)
        client.SetRequestTimeout(options.timeout);

    send(client);
    if (!road.PumpUntil([&] { return !road.service.GetRequests().empty(); }, 5000)) {
        std::cerr << "javanet-call: the request did not reach the proxy service\n";
        return 1;
    }
    const JAVANETTEST::FakeProxyService::Request& request = road.service.GetRequests().front();
    std::cout << "body " << HexText(request.body) << "\n" << "to-proxy " << HexText(request.envelope) << "\n";
    road.PumpUntil([&] { return !road.log.lines.empty(); }, client.GetRequestTimeout() + 5000);
    if (road.log.lines.empty()) {
        std::cerr << "javanet-call: the listener heard nothing\n";
        return 1;
    }
    std::cout << road.log.lines.front() << std::endl;
    return road.log.replied ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const JavaNETTool::ServiceEntry* entry = nullptr;
    JavaNETTool::Sender send;
    try {
        options = ParseOptions(argc, argv);
        const JavaNETTool::CallEntry& call = FindCall(options, entry);
        send = call.prepare(options.args);
    } catch (const JavaNETTool::ArgumentError& error) {
        std::cerr << "javanet-call: " << error.text << "\n";
        return 2;
    }
    // Only the tool's own lines reach the terminal.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    try {
        return Run(options, *entry, send);
    } catch (const std::exception& error) {
        std::cerr << "javanet-call: " << error.what() << "\n";
        return 2;
    }
}
