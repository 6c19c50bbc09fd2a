#include "library/dev/src/gaf/DownloadComponent.h"

#include <stdexcept>

#include "library/dev/src/gaf/DownloadResult.h"
#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/sys/Log.h"

namespace GAF {

namespace {

std::string UrlOf(const LuaPlus::LuaObject& description)
{
    const LuaPlus::LuaObject url = description.IsTable() ? description.GetByName("url") : description;
    if (!url.IsConvertibleToString())
        throw std::invalid_argument("AddDownload needs a table with a url or a URL string");
    return url.ToString();
}

// A Lua error of one function is reported; the delivery goes on with the next
// function and the next download.
template <class... A>
void Call(const LuaPlus::LuaObject& function, const A&... args)
{
    if (!function.IsFunction())
        return;
    try {
        const LuaPlus::LuaFunction<void> call(function);
        call(args...);
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
}

const char* const kReferenceMetatable = "GAF.DownloadRequestReference";

// The table's reference on its request goes with the table: WaitEnd works for
// as long as a script can call it, and the request is freed once none can.
int ReleaseRequestReference(lua_State* L)
{
    auto* const slot = static_cast<UrlToDownload**>(luaL_checkudata(L, 1, kReferenceMetatable));
    if (*slot) {
        UrlToDownload* const request = *slot;
        *slot = nullptr;
        request->RemoveReference();
    }
    return 0;
}

} // namespace

UrlToDownloadLua::UrlToDownloadLua(const LuaPlus::LuaObject& description) : UrlToDownload(UrlOf(description))
{
    successFunction = description.GetByName("success");
    failureFunction = description.GetByName("failure");
    doneFunction = description.GetByName("done");
    const LuaPlus::LuaObject priority = description.GetByName("priority");
    if (priority.IsNumber())
        SetPriority(LuaPlus::NumberTo<uint32_t>(priority.GetNumber()));
    const LuaPlus::LuaObject cookies = description.GetByName("cookies");
    if (cookies.IsTable()) {
        for (LuaPlus::LuaTableIterator it(cookies); it; it.Next()) {
            // Keys and values that have no text form (tables, functions) are skipped.
            if (it.GetKey().IsConvertibleToString() && it.GetValue().IsConvertibleToString())
                AddCookie(it.GetKey().ToString(), it.GetValue().ToString());
        }
    }
}

UrlToDownloadLua::UrlToDownloadLua(const std::string& url, const LuaPlus::LuaObject& function) : UrlToDownload(url)
{
    if (function.IsFunction())
        successFunction = function;
}

void UrlToDownloadLua::BindLuaHandlers()
{
    success.connect([this](const DownloadResult* result, UrlToDownload*) { OnSuccess(result); });
    failure.connect([this](UrlToDownload*) { OnFailure(); });
    handlersBound = true;
}

void UrlToDownloadLua::OnSuccess(const DownloadResult* result)
{
    if (successFunction.IsFunction()) {
        result->FillContentFromFileIfNeeded();
        LuaPlus::LuaObject table;
        table.AssignNewTable(successFunction.GetState());
        table.SetString("contentType", result->GetContentType().c_str());
        // An empty body is an empty string, never nil.
        const char* const content = reinterpret_cast<const char*>(result->GetContent());
        table.SetString("content", content ? content : "", content ? result->GetContentLength() : 0);
        table.SetString("url", result->GetUrl().c_str());
        Call(successFunction, table);
    }
    if (handlersBound && result->IsDeleteAfterUse())
        delete result;
    CallDone();
}

void UrlToDownloadLua::OnFailure()
{
    Call(failureFunction);
    CallDone();
}

void UrlToDownloadLua::CallDone()
{
    Call(doneFunction);
    // Delivered once: the functions need not stay referenced by the request,
    // which the Lua table keeps for WaitEnd.
    successFunction.Reset();
    failureFunction.Reset();
    doneFunction.Reset();
}

void UrlToDownloadLua::WaitEnd()
{
    FileDownloader::Get().WaitEnd(this);
}

LuaPlus::LuaObject UrlToDownloadLua::CreateLuaTable(LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("WaitEnd", static_cast<UrlToDownloadLua*>(nullptr), &UrlToDownloadLua::WaitEnd);
    lua_State* const L = state->GetCState();
    table.Push(L);
    auto* const slot = static_cast<UrlToDownload**>(lua_newuserdata(L, sizeof(UrlToDownload*)));
    *slot = nullptr;
    if (luaL_newmetatable(L, kReferenceMetatable)) {
        lua_pushcfunction(L, &ReleaseRequestReference);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    AddReference();
    *slot = this;
    lua_setfield(L, -2, "__reference");
    lua_pop(L, 1);
    return table;
}

DownloadComponent::~DownloadComponent()
{
    CancelDownloads();
}

void DownloadComponent::Compute()
{
    ProcessFinishedDownloads();
}

void DownloadComponent::Release()
{
    CancelDownloads();
}

void DownloadComponent::RegisterLuaFunctions(LuaPlus::LuaObject& table)
{
    table.RegisterObjectFunctor("AddDownload", &DownloadComponent::AddDownloadLUA);
}

int DownloadComponent::AddDownloadLUA(lua_State* L)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    const LuaPlus::LuaObject description(state, L, 2);
    UrlToDownloadLua* request = nullptr;
    if (description.IsTable()) {
        request = new UrlToDownloadLua(description);
    } else {
        const std::string url = UrlOf(description);
        SYS_LOG_WARN(logger, "DownloadComponent",
                     "Creating a download with an URL and a callback is deprecated, please pass a table with url and "
                     "success members");
        LUA::LogCallStack(L, logger, log4cxx::Level::getWarn());
        request = new UrlToDownloadLua(url, LuaPlus::LuaObject(state, L, 3));
    }
    request->BindLuaHandlers();
    request->SetDeliverOnDownloaderThread(false);
    request->SetOwner(this);
    const uint32_t priority = request->GetPriority();
    // The table takes its own reference before the downloader may drop its own.
    const LuaPlus::LuaObject table = request->CreateLuaTable(state);
    FileDownloader::Get().AddDownload(request, priority);
    table.Push(L);
    return 1;
}

} // namespace GAF
