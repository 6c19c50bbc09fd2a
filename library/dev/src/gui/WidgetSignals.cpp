#include "library/dev/src/gui/Widget.h"

#include <new>

#include <boost/signals2/shared_connection_block.hpp>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/WidgetSignalTables.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Log.h"

namespace GUI {

namespace {

// The handle a Lua connection object keeps in its full userdata. Dropping it
// leaves the slot connected.
struct ConnectionHandle
{
    boost::signals2::connection connection;
    boost::signals2::shared_connection_block* block = nullptr;

    ~ConnectionHandle() { delete block; }
};

const char kConnectionMethodsKey[] = "GUI.WidgetConnectionMethods";

ConnectionHandle* HandleOf(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE)
        return nullptr;
    lua_pushliteral(L, "__object");
    lua_rawget(L, 1);
    // Only the block made below: any other userdata is not reinterpreted.
    ConnectionHandle* const handle = LuaPlus::ToObject<ConnectionHandle>(L, -1);
    lua_pop(L, 1);
    return handle;
}

const char* const kConnectionMetatable = "GUI.WidgetSignals.Connection";

int ConnectionGc(lua_State* L)
{
    // A script can call the metamethod itself, with anything and twice: only
    // a handle block, left an empty (valid) handle.
    void* const block = luaL_checkudata(L, 1, kConnectionMetatable);
    static_cast<ConnectionHandle*>(block)->~ConnectionHandle();
    new (block) ConnectionHandle;
    return 0;
}

int ConnectionDisconnect(lua_State* L)
{
    if (ConnectionHandle* const handle = HandleOf(L))
        handle->connection.disconnect();
    return 0;
}

int ConnectionConnected(lua_State* L)
{
    const ConnectionHandle* const handle = HandleOf(L);
    lua_pushboolean(L, handle && handle->connection.connected());
    return 1;
}

int ConnectionBlock(lua_State* L)
{
    if (ConnectionHandle* const handle = HandleOf(L)) {
        if (!handle->block)
            handle->block = new boost::signals2::shared_connection_block(handle->connection);
        else
            handle->block->block();
    }
    return 0;
}

int ConnectionUnblock(lua_State* L)
{
    if (ConnectionHandle* const handle = HandleOf(L))
        if (handle->block)
            handle->block->unblock();
    return 0;
}

int ConnectionBlocked(lua_State* L)
{
    const ConnectionHandle* const handle = HandleOf(L);
    lua_pushboolean(L, handle && handle->connection.blocked());
    return 1;
}

// The methods table of connection objects, one per state, kept in the
// registry.
void PushConnectionMethods(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kConnectionMethodsKey);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    const luaL_Reg methods[] = {{"disconnect", &ConnectionDisconnect}, {"connected", &ConnectionConnected},
                                {"block", &ConnectionBlock},           {"unblock", &ConnectionUnblock},
                                {"blocked", &ConnectionBlocked},       {nullptr, nullptr}};
    for (const luaL_Reg* method = methods; method->name; ++method) {
        lua_pushcfunction(L, method->func);
        lua_setfield(L, -2, method->name);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kConnectionMethodsKey);
}

LuaPlus::LuaObject MakeConnectionObject(LuaPlus::LuaState* state, const boost::signals2::connection& connection)
{
    if (!state)
        return LuaPlus::LuaObject();
    lua_State* const L = state->GetCState();
    lua_newtable(L);
    void* const block = lua_newuserdata(L, sizeof(ConnectionHandle));
    ConnectionHandle* const handle = new (block) ConnectionHandle;
    handle->connection = connection;
    if (luaL_newmetatable(L, kConnectionMetatable)) {
        lua_pushcfunction(L, &ConnectionGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    LuaPlus::BindObject(L, -1, handle);
    lua_setfield(L, -2, "__object");
    lua_newtable(L);
    PushConnectionMethods(L);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    LuaPlus::LuaObject object(state, -1);
    lua_pop(L, 1);
    return object;
}

void ReportSlotLuaError(Widget* widget, const char* adapter, const LuaPlus::LuaException& error)
{
    if (WindowHandler* const gui = WindowHandler::PeekInstance()) {
        gui->LogLuaError(widget, adapter, error);
        return;
    }
    WindowHandler::LogLuaErrorWithoutHandler(widget, adapter, error);
}

// Calls f with the widget's table in f's state and the arguments.
template <class... A>
void CallLuaSlot(const char* adapter, Widget* widget, const LuaPlus::LuaObject& f, const A&... arguments)
{
    try {
        const LuaPlus::LuaObject table = widget->GetLuaObject(f.GetState());
        const LuaPlus::LuaFunction<void> call(f);
        call(table, arguments...);
    } catch (const LuaPlus::LuaException& error) {
        ReportSlotLuaError(widget, adapter, error);
    }
}

LuaPlus::LuaObject WidgetOrNil(Widget* widget, LuaPlus::LuaState* state)
{
    if (widget)
        return widget->GetLuaObject(state);
    LuaPlus::LuaObject nil;
    nil.AssignNil(state);
    return nil;
}

LuaPlus::LuaObject NilIn(LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject nil;
    if (state)
        nil.AssignNil(state);
    return nil;
}

} // namespace

void Widget::Call(const std::string& signal)
{
    const auto found = signals ? signals->plain.Find(signal) : nullptr;
    if (!found)
        return;
    const EmissionGuard guard(*this);
    try {
        (*found)(this);
    } catch (...) {
        ReportWidgetError("Widget Call: Unknown error on signal  " + signal);
    }
}

void Widget::CallAs(const std::string& signal, Widget* other)
{
    const auto found = signals ? signals->plain.Find(signal) : nullptr;
    if (!found)
        return;
    const EmissionGuard guard(*this);
    (*found)(other);
}

void Widget::CallWithOriginalWidget(const std::string& signal, Widget* other)
{
    const auto found = signals ? signals->twoWidgets.Find(signal) : nullptr;
    if (!found)
        return;
    const EmissionGuard guard(*this);
    try {
        (*found)(this, other);
    } catch (...) {
        ReportWidgetError("CallWithOriginalWidget: Unknown error on signal " + signal);
    }
}

void Widget::CallXY(const std::string& signal, int32_t x, int32_t y)
{
    const auto found = signals ? signals->position.Find(signal) : nullptr;
    if (!found)
        return;
    const EmissionGuard guard(*this);
    (*found)(this, x, y);
}

void Widget::CallMouseButton(const std::string& signal, int32_t button)
{
    SYS_LOG_DEBUG(logger, "Widget_ABC", "Calling signal \"%s\" with button %d on widget named \"%s\"", signal.c_str(),
                  button, name.c_str());
    const auto found = signals ? signals->mouseButton.Find(signal) : nullptr;
    if (!found)
        return;
    const EmissionGuard guard(*this);
    (*found)(this, button);
}

void Widget::CallXYMouseButton(const std::string& signal, int32_t x, int32_t y, int32_t button)
{
    const auto found = signals ? signals->positionAndButton.Find(signal) : nullptr;
    if (!found)
        return;
    const EmissionGuard guard(*this);
    (*found)(this, x, y, button);
}

void Widget::CallString(const std::string& signal, const std::string& text)
{
    const auto found = signals ? signals->text.Find(signal) : nullptr;
    if (!found)
        return;
    const EmissionGuard guard(*this);
    (*found)(this, text);
}

boost::signals2::connection Widget::Connect(const std::string& signal, const PlainSlot& slot)
{
    return signals->plain.FindOrCreate(signal).connect(slot);
}

boost::signals2::connection Widget::Connect(const std::string& signal, const std::function<void()>& slot)
{
    return Connect(signal, PlainSlot([slot](Widget*) { slot(); }));
}

boost::signals2::connection Widget::ConnectXY(const std::string& signal, const XYSlot& slot)
{
    return signals->position.FindOrCreate(signal).connect(slot);
}

boost::signals2::connection Widget::ConnectMouseButton(const std::string& signal, const MouseButtonSlot& slot)
{
    return signals->mouseButton.FindOrCreate(signal).connect(slot);
}

boost::signals2::connection Widget::ConnectXYMouseButton(const std::string& signal, const XYMouseButtonSlot& slot)
{
    return signals->positionAndButton.FindOrCreate(signal).connect(slot);
}

boost::signals2::connection Widget::ConnectTwoWidgets(const std::string& signal, const TwoWidgetsSlot& slot)
{
    return signals->twoWidgets.FindOrCreate(signal).connect(slot);
}

boost::signals2::connection Widget::ConnectString(const std::string& signal, const StringSlot& slot)
{
    return signals->text.FindOrCreate(signal).connect(slot);
}

boost::signals2::connection Widget::ConnectOnAnimate(const AnimationHandler::Slot& slot)
{
    const boost::signals2::connection connection = animation.Connect(slot);
    MarkAnimatedDescendantsDirty();
    return connection;
}

void Widget::CallLuaFunction(Widget* widget, const LuaPlus::LuaObject& f)
{
    if (!f.IsFunction()) {
        const std::string stack = LUA::CallStackToString(f.GetState());
        SYS_LOG_ERROR(logger, "Widget_ABC", "Trying to call an LuaObject whiwh is not a function, lua callstack:\n %s",
                      stack.c_str());
        return;
    }
    CallLuaSlot("CallLuaFunction", widget, f);
}

LuaPlus::LuaObject Widget::Connect(const std::string& signal, const LuaPlus::LuaObject& f, LuaPlus::LuaState* state)
{
    if (!f.IsFunction())
        return NilIn(state);
    if (!state)
        state = f.GetState();
    const boost::signals2::connection connection =
        Connect(signal, PlainSlot([f](Widget* widget) { CallLuaFunction(widget, f); }));
    return MakeConnectionObject(state, connection);
}

LuaPlus::LuaObject Widget::ConnectXY(const std::string& signal, const LuaPlus::LuaObject& f, LuaPlus::LuaState* state)
{
    if (!f.IsFunction())
        return NilIn(state);
    if (!state)
        state = f.GetState();
    return MakeConnectionObject(state, ConnectXY(signal, XYSlot([f](Widget* widget, int32_t x, int32_t y) {
                                                     CallLuaSlot("CallXY", widget, f, x, y);
                                                 })));
}

LuaPlus::LuaObject Widget::ConnectMouseButton(const std::string& signal, const LuaPlus::LuaObject& f,
                                              LuaPlus::LuaState* state)
{
    if (!f.IsFunction())
        return NilIn(state);
    if (!state)
        state = f.GetState();
    return MakeConnectionObject(state, ConnectMouseButton(signal, MouseButtonSlot([f](Widget* widget, int32_t button) {
                                                              CallLuaSlot("CallMouseButton", widget, f, button);
                                                          })));
}

LuaPlus::LuaObject Widget::ConnectXYMouseButton(const std::string& signal, const LuaPlus::LuaObject& f,
                                                LuaPlus::LuaState* state)
{
    if (!f.IsFunction())
        return NilIn(state);
    if (!state)
        state = f.GetState();
    const XYMouseButtonSlot slot = [f](Widget* widget, int32_t x, int32_t y, int32_t button) {
        CallLuaSlot("CallXYMouseButton", widget, f, x, y, button);
    };
    return MakeConnectionObject(state, ConnectXYMouseButton(signal, slot));
}

LuaPlus::LuaObject Widget::ConnectTwoWidgets(const std::string& signal, const LuaPlus::LuaObject& f,
                                             LuaPlus::LuaState* state)
{
    if (!f.IsFunction())
        return NilIn(state);
    if (!state)
        state = f.GetState();
    const TwoWidgetsSlot slot = [f](Widget* widget, Widget* other) {
        try {
            const LuaPlus::LuaObject otherTable = WidgetOrNil(other, f.GetState());
            CallLuaSlot("CallTwoWidgets", widget, f, otherTable);
        } catch (const LuaPlus::LuaException& error) {
            ReportSlotLuaError(widget, "CallTwoWidgets", error);
        }
    };
    return MakeConnectionObject(state, ConnectTwoWidgets(signal, slot));
}

LuaPlus::LuaObject Widget::ConnectString(const std::string& signal, const LuaPlus::LuaObject& f,
                                         LuaPlus::LuaState* state)
{
    if (!f.IsFunction())
        return NilIn(state);
    if (!state)
        state = f.GetState();
    const StringSlot slot = [f](Widget* widget, const std::string& text) {
        CallLuaSlot("CallString", widget, f, text);
    };
    return MakeConnectionObject(state, ConnectString(signal, slot));
}

LuaPlus::LuaObject Widget::ConnectOnAnimate(const LuaPlus::LuaObject& f, LuaPlus::LuaState* state)
{
    if (!f.IsFunction())
        return NilIn(state);
    if (!state)
        state = f.GetState();
    const AnimationHandler::Slot slot = [f](Widget* widget, float seconds) {
        CallLuaSlot("CallTime", widget, f, seconds);
    };
    return MakeConnectionObject(state, ConnectOnAnimate(slot));
}

LuaPlus::LuaObject Widget::ConnectByKind(int kind, const std::string& signal, const LuaPlus::LuaObject& f,
                                         LuaPlus::LuaState* state)
{
    switch (kind) {
    case XMLVocabulary::ePosition:
        return ConnectXY(signal, f, state);
    case XMLVocabulary::eMouseButton:
        return ConnectMouseButton(signal, f, state);
    case XMLVocabulary::ePositionAndButton:
        return ConnectXYMouseButton(signal, f, state);
    case XMLVocabulary::eTwoWidgets:
        return ConnectTwoWidgets(signal, f, state);
    case XMLVocabulary::eTime:
        return ConnectOnAnimate(f, state);
    case XMLVocabulary::eText:
        return ConnectString(signal, f, state);
    default:
        return Connect(signal, f, state);
    }
}

bool Widget::HasSignal(int kind, const std::string& signal) const
{
    switch (kind) {
    case XMLVocabulary::ePlain:
        return signals->plain.Find(signal) != nullptr;
    case XMLVocabulary::ePosition:
        return signals->position.Find(signal) != nullptr;
    case XMLVocabulary::eMouseButton:
        return signals->mouseButton.Find(signal) != nullptr;
    case XMLVocabulary::ePositionAndButton:
        return signals->positionAndButton.Find(signal) != nullptr;
    case XMLVocabulary::eTwoWidgets:
        return signals->twoWidgets.Find(signal) != nullptr;
    case XMLVocabulary::eTime:
        return animation.HasSlots();
    case XMLVocabulary::eText:
        return signals->text.Find(signal) != nullptr;
    default:
        return false;
    }
}

bool Widget::HasConnections(int kind, const std::string& signal) const
{
    switch (kind) {
    case XMLVocabulary::ePlain: {
        const auto found = signals->plain.Find(signal);
        return found && found->num_slots() != 0;
    }
    case XMLVocabulary::ePosition: {
        const auto found = signals->position.Find(signal);
        return found && found->num_slots() != 0;
    }
    case XMLVocabulary::eMouseButton: {
        const auto found = signals->mouseButton.Find(signal);
        return found && found->num_slots() != 0;
    }
    case XMLVocabulary::ePositionAndButton: {
        const auto found = signals->positionAndButton.Find(signal);
        return found && found->num_slots() != 0;
    }
    case XMLVocabulary::eTwoWidgets: {
        const auto found = signals->twoWidgets.Find(signal);
        return found && found->num_slots() != 0;
    }
    case XMLVocabulary::eTime:
        return animation.HasSlots();
    case XMLVocabulary::eText: {
        const auto found = signals->text.Find(signal);
        return found && found->num_slots() != 0;
    }
    default:
        return false;
    }
}

std::size_t Widget::GetSignalCount() const
{
    return signals->plain.Size() + signals->position.Size() + signals->mouseButton.Size() +
           signals->positionAndButton.Size() + signals->twoWidgets.Size() + signals->text.Size();
}

void Widget::DisconnectAllSignals()
{
    // A slot may ask for this while its own signal runs: the old tables
    // stay alive until the emission is over.
    RetireSignalTables(signals);
    signals = new SignalTables;
    animation.DisconnectAll();
    delete hitTest;
    hitTest = nullptr;
    MarkAnimatedDescendantsDirty();
}

} // namespace GUI
