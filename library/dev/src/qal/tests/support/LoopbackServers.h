#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketStream.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/StreamCopier.h>

namespace QALTest {

// Answers one SMTP client at a time on 127.0.0.1 and keeps every message's DATA.
class SmtpResponder
{
public:
    SmtpResponder() : socket(Poco::Net::SocketAddress("127.0.0.1", 0))
    {
        // Started in the constructor body, when the mutex and the lists declared after the thread
        // already exist; Serve uses them at once.
        thread = std::thread([this] { Serve(); });
    }
    ~SmtpResponder()
    {
        // The order matters: Serve polls the socket until it sees the flag, so the socket is
        // closed only after the join. When idle this takes up to about 50 ms; a client still
        // connected is served to its end first.
        stopping = true;
        thread.join();
        socket.close();
    }

    std::string Server() const { return "127.0.0.1:" + std::to_string(socket.address().port()); }
    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }
    std::vector<std::string> Commands() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return commands;
    }

private:
    void Serve()
    {
        while (!stopping) {
            try {
                // Closing a listening socket does not wake accept: poll instead.
                if (!socket.poll(Poco::Timespan(0, 50000), Poco::Net::Socket::SELECT_READ))
                    continue;
                Poco::Net::StreamSocket client = socket.acceptConnection();
                // A client that goes silent for ten seconds ends its conversation instead of
                // blocking Serve, and with it the destructor, for good.
                client.setReceiveTimeout(Poco::Timespan(10, 0));
                Talk(client);
            } catch (...) {
                // An error with one client ends that conversation only; the loop goes on to the
                // next unless the server is stopping.
                if (stopping)
                    return;
            }
        }
    }
    void Talk(Poco::Net::StreamSocket& client)
    {
        Poco::Net::SocketStream stream(client);
        stream << "220 loopback ready\r\n" << std::flush;
        std::string line;
        while (std::getline(stream, line)) {
            // getline removes the line feed but leaves the carriage return of SMTP's line ending.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            {
                // Recorded before the reply is sent, so a client that has its answer can count on
                // finding the command in Commands(). The lock is not held during socket traffic.
                std::lock_guard<std::mutex> lock(mutex);
                commands.push_back(line);
            }
            if (line == "DATA") {
                stream << "354 go on\r\n" << std::flush;
                std::string data;
                while (std::getline(stream, line)) {
                    // A line with a single dot ends the message and is not stored.
                    if (line == ".\r" || line == ".")
                        break;
                    // The carriage return is kept here, so "Hi" sent with CR LF is stored with CR
                    // LF.
                    data += line + "\n";
                }
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // Stored before the 250 reply: once the client sees success, Messages()
                    // contains the mail.
                    messages.push_back(data);
                }
                stream << "250 queued\r\n" << std::flush;
            } else if (line.rfind("QUIT", 0) == 0) {
                stream << "221 bye\r\n" << std::flush;
                return;
            } else {
                // Every other command gets this one-line answer, so a reply to EHLO announces no
                // extensions.
                stream << "250 ok\r\n" << std::flush;
            }
        }
    }

    Poco::Net::ServerSocket socket;
    std::atomic<bool> stopping{false};
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<std::string> messages;
    std::vector<std::string> commands;
};

// A bug tracker stand-in on 127.0.0.1: each request is recorded and answered
// with the page the test chose for its path.
class TrackerStandIn
{
public:
    struct Request
    {
        std::string method;
        std::string uri;
        std::string contentType;
        std::string body;
        bool chunked = false;
        // Stays -1 when the request has no Content-Length header, as with a chunked body.
        long long contentLength = -1;
    };
    using PageChooser = std::function<std::string(const std::string& path)>;

    TrackerStandIn()
    {
        Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
        // With one worker thread, requests are handled one after another and recorded in that
        // order.
        params->setMaxThreads(1);
        // The server takes ownership of the factory, so it is not deleted here.
        server = std::make_unique<Poco::Net::HTTPServer>(new Factory(*this),
                                                         Poco::Net::ServerSocket(Poco::Net::SocketAddress("127.0.0.1", 0)),
                                                         params);
        server->start();
    }
    // Stopped explicitly because server is the first member and so is destroyed last, after the
    // mutex, pages and requests that its handlers use.
    ~TrackerStandIn() { server->stopAll(true); }

    uint16_t Port() const { return server->port(); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port()) + "/bugzilla"; }
    void SetPages(const PageChooser& chooser)
    {
        std::lock_guard<std::mutex> lock(mutex);
        pages = chooser;
    }
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

    static std::string Page(const std::string& title) { return "<html><head><title>" + title + "</title></head><body/></html>"; }

private:
    class Handler : public Poco::Net::HTTPRequestHandler
    {
    public:
        explicit Handler(TrackerStandIn& owner) : owner(owner) {}
        void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override
        {
            Request record;
            record.method = request.getMethod();
            record.uri = request.getURI();
            record.contentType = request.getContentType();
            record.chunked = request.getChunkedTransferEncoding();
            record.contentLength = request.getContentLength64();
            // Reads the whole body before taking the lock, so a slow sender does not hold up a
            // test that calls Requests().
            Poco::StreamCopier::copyToString(request.stream(), record.body);
            std::string page;
            {
                std::lock_guard<std::mutex> lock(owner.mutex);
                owner.requests.push_back(record);
                // Drops the query for the chooser only: "/bugzilla/a?b=1" becomes "/bugzilla/a",
                // while the record keeps the full URI. Without a '?', find returns npos and substr
                // keeps everything.
                const std::string path = record.uri.substr(0, record.uri.find('?'));
                // The chooser runs with the mutex held, so it must not call Requests() or
                // SetPages() on this object: the mutex is not recursive and would deadlock. With
                // no chooser set, the page is empty.
                page = owner.pages ? owner.pages(path) : std::string();
            }
            response.setContentType("text/html");
            response.sendBuffer(page.data(), page.size());
        }

    private:
        TrackerStandIn& owner;
    };
    class Factory : public Poco::Net::HTTPRequestHandlerFactory
    {
    public:
        explicit Factory(TrackerStandIn& owner) : owner(owner) {}
        Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
        {
            // A new handler for each request; the server deletes it when the request is done.
            return new Handler(owner);
        }

    private:
        TrackerStandIn& owner;
    };

    std::unique_ptr<Poco::Net::HTTPServer> server;
    mutable std::mutex mutex;
    PageChooser pages;
    std::vector<Request> requests;
};

} // namespace QALTest
