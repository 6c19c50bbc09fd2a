#pragma once

#include <string>

#include <lua.hpp>

#include "javanet/PlumoraService.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

class ACE_Reactor;

namespace LuaPlus {
class LuaState;
}

namespace Quillon {

class PlumoraClient;

// The loyalty-number service's answers: chains validate, availability and
// update, and tells the scripts through the callbacks of "Client.Plumora".
// A Lua error of any callback is reported and the answer ends there.
class PlumoraClientHandler : public JavaNET::PlumoraService::PlumoraServiceResponseHandler
{
public:
    explicit PlumoraClientHandler(PlumoraClient* client = nullptr);

    void SetClient(PlumoraClient* owner) { client = owner; }
    void SetTable(const LuaPlus::LuaObject& table, LuaPlus::LuaState* state);

    void HandleError(unsigned int correlator, int category, int code, const std::string& message) override;
    void HandleTimeout(unsigned int correlator) override;
    void ValidatePlumoraNumber(unsigned int correlator, const bool& valid) override;
    void IsPlumoraNumberAvailable(unsigned int correlator, const bool& available) override;
    void UpdatePlumoraNumberAccount(unsigned int correlator) override;
    void BuyItem(unsigned int correlator) override;
    void HasPlumoraNumber(unsigned int correlator, const bool& hasNumber) override;

private:
    // The number the scripts are recording; false when none is a string.
    bool GetNumber(std::string& number) const;
    // The callback when it is a function; false on a Lua error (reported).
    template <class... A>
    bool Call(const char* name, const A&... arguments);

    LuaPlus::LuaObject table;
    LuaPlus::LuaState* luaState = nullptr;
    PlumoraClient* client;
};

// Holds the handler so that it exists before the service proxy that uses it.
class PlumoraClientHandlerContainer
{
protected:
    PlumoraClientHandler handler;
};

// The Lua-facing client of the loyalty-number service ("LOY"): the table
// "Client.Plumora" with its methods and callbacks.
class PlumoraClient : public PlumoraClientHandlerContainer,
                      public JavaNET::PlumoraService::PlumoraService,
                      public virtual LuaPlus::Bound
{
public:
    // On the process-wide reactor.
    PlumoraClient();
    explicit PlumoraClient(ACE_Reactor* reactor);
    ~PlumoraClient() override;

    // "Plumora" of the parent (created when not a table) with its methods.
    void PopulateLuaTable(LuaPlus::LuaObject parent);
    const LuaPlus::LuaObject& GetTable() const { return table; }

private:
    static int LuaBuyItem(PlumoraClient& client, lua_State* L);
    static int LuaProcessPlumoraTransaction(PlumoraClient& client, lua_State* L);
    static int LuaHasPlumoraNumber(PlumoraClient& client, lua_State* L);

    LuaPlus::LuaObject table;
};

} // namespace Quillon
