#include "library/dev/src/onlineframework/LuaCallback.h"

#include <cstring>

#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

namespace {

// Loop thread only, as every callback.
LuaCallObserver& Observer()
{
    static LuaCallObserver observer;
    return observer;
}

const char* BaseName(const char* file)
{
    const char* const slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

} // namespace

void SetLuaCallObserver(LuaCallObserver observer)
{
    Observer() = std::move(observer);
}

namespace Detail {

bool HasLuaCallObserver()
{
    return static_cast<bool>(Observer());
}

void ObserveLuaCall(const LuaCallSite& site, const std::vector<LuaPlus::LuaObject>& arguments)
{
    Observer()(site.place, site.name, arguments);
}

void ReportLuaCallFailure(const LuaCallSite& site, const LuaPlus::LuaException& exception)
{
    if (site.label) {
        const SYS::LoggerPtr& logger = GetLogger();
        const log4cxx::LevelPtr level = site.debugOnly  ? log4cxx::Level::getDebug()
                                        : site.warnOnly ? log4cxx::Level::getWarn()
                                                        : log4cxx::Level::getError();
        if (logger->isEnabledFor(level)) {
            const char* const file = BaseName(site.file);
            SYS::Log::LogFormatted(level, log4cxx::spi::LocationInfo(file, file, site.name, site.line), logger, "%s",
                                   site.label);
        }
    }
    LUA::ReportException(exception);
}

} // namespace Detail

LuaPlus::LuaObject GetLuaField(const LuaPlus::LuaObject& table, const char* name)
{
    if (!table.IsTable())
        return LuaPlus::LuaObject();
    try {
        return table.GetByName(name);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
    return LuaPlus::LuaObject();
}

LuaPlus::LuaObject FindLuaTable(LuaPlus::LuaState* state, std::initializer_list<const char*> path)
{
    if (!state)
        return LuaPlus::LuaObject();
    LuaPlus::LuaObject table = state->GetGlobals();
    for (const char* step : path) {
        if (!table.IsTable())
            return LuaPlus::LuaObject();
        table = GetLuaField(table, step);
    }
    return table.IsTable() ? table : LuaPlus::LuaObject();
}

} // namespace OnlineFramework
