/*
 * Declares the engine component that queues download events arriving on other threads and emits
 * them as signals from Compute. Registered Lua functions and C++ code share the same two signals,
 * so their slots run on the thread that calls Compute.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "library/dev/src/gaf/GameEngineComponent.h"

namespace GAF {

// GameEngine.FileDownloaderWatcher: tells Lua functions, on the loop thread,
// which downloads started and which got their answer.
class FileDownloaderWatcherComponent : public GameEngineComponentWithLuaBindings
{
public:
    using UrlSignal = boost::signals2::signal<void(const std::string&)>;

    FileDownloaderWatcherComponent() : GameEngineComponentWithLuaBindings("FileDownloaderWatcher") {}
    ~FileDownloaderWatcherComponent() override;

    bool Initialize(GameEngine& engine) override;
    void Release() override;
    void Compute() override;
    void RegisterLuaFunctions(LuaPlus::LuaObject& table) override;

    // Called by the downloader thread.
    virtual void OnDownloadAnswered(const std::string& url);
    virtual void OnDownloadStarted(const std::string& url);

    // Connected slots are called without the queue locks held.
    UrlSignal& GetAnsweredSignal() { return answeredSignal; }
    UrlSignal& GetStartedSignal() { return startedSignal; }

private:
    void ConnectOnDownloadTextureStarted(LuaPlus::LuaObject function);
    void ConnectOnDownloadTextureFinished(LuaPlus::LuaObject function);

    UrlSignal answeredSignal;
    UrlSignal startedSignal;
    // Each queue is touched only under the mutex declared right after it, and the two mutexes are
    // never held together.
    std::vector<std::string> answeredQueue;
    std::mutex answeredMutex;
    std::vector<std::string> startedQueue;
    std::mutex startedMutex;
};

} // namespace GAF
