#pragma once

#include <lua.hpp>

#include "library/dev/src/gaf/DownloadOwner.h"
#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/gaf/UrlToDownload.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace GAF {

// A download described by a Lua table: its success, failure and done
// functions run on the loop thread when the download component delivers it.
class UrlToDownloadLua : public UrlToDownload, public virtual LuaPlus::Bound
{
public:
    // From a request table {url, success, failure, done, priority, cookies}.
    explicit UrlToDownloadLua(const LuaPlus::LuaObject& description);
    // The deprecated form: a URL and a success function.
    UrlToDownloadLua(const std::string& url, const LuaPlus::LuaObject& successFunction);

    void BindLuaHandlers();
    // For owners that relay the notifications themselves (handlers not
    // bound): the caller keeps the result.
    void DeliverSuccess(const DownloadResult* result) { OnSuccess(result); }
    void DeliverFailure() { OnFailure(); }
    bool AreHandlersBound() const { return handlersBound; }

    // Lua: blocks until the download has ended and runs its functions at once.
    void WaitEnd();

    // The table AddDownload answers: "__object" and WaitEnd, and a reference
    // on the request that the table holds until it is collected.
    LuaPlus::LuaObject CreateLuaTable(LuaPlus::LuaState* state);

private:
    void OnSuccess(const DownloadResult* result);
    void OnFailure();
    void CallDone();

    LuaPlus::LuaObject successFunction;
    LuaPlus::LuaObject failureFunction;
    LuaPlus::LuaObject doneFunction;
    bool handlersBound = false;
};

// GameEngine.Downloader: queues downloads for Lua and delivers them during
// the engine's compute step.
class DownloadComponent : public GameEngineComponentWithLuaBindings, public DownloadOwner
{
public:
    DownloadComponent() : GameEngineComponentWithLuaBindings("Downloader") {}
    ~DownloadComponent() override;

    void Compute() override;
    void Release() override;
    void RegisterLuaFunctions(LuaPlus::LuaObject& table) override;

private:
    int AddDownloadLUA(lua_State* L);
};

} // namespace GAF
