/*
 * Decodes a start-load record from a message body and passes it to the scripts as a Lua table, the
 * same way for every sport, since the record itself supplies decoding and layout.
 */
#include "zandor/src/StartLoadGameHandler.h"

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchRecords.h"
#include "zandor/src/ActionHandler.h"
#include "zandor/src/Network.h"

namespace Zandor {

void StartLoadingOnline(ActionHandler& handler, const NET::Data& body, NFW::Common::StartLoadBase& record)
{
    // The archive reads from its own aligned copy of the bytes.
    NET::Serializer::IArchive ar(body);
    // The version word precedes the record and must be consumed first, or every field would be
    // read shifted.
    NET::Serializer::ReadVersion(ar);
    record.serialize(ar, ar.version);

    Network& network = handler.GetNetwork();
    LuaPlus::LuaState* const state = network.GetLuaState();
    // The record is decoded by now, so the caller has it filled even when no script can be called.
    if (!state)
        return;
    const LuaPlus::LuaStackTopRestore restore(state->GetCState());
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    record.ToLua(table);
    network.CallLuaCallback("StartLoadingOnline", table);
}

} // namespace Zandor
