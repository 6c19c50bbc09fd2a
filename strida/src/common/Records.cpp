/*
 * Fills the action records from script tables and gives the record types their out-of-line
 * destructors. Text fields and vectors each go through a helper that writes only when the value is
 * usable, so a partly bad table updates the good fields and leaves the others as they were. The
 * avatar id is never read from a table; it has to be set separately.
 */
#include "strida/src/common/Records.h"

#include "strida/src/common/StridaLog.h"
#include "platform/luaplus/LuaObject.h"

namespace Strida {
namespace Common {

namespace {

// Numbers count as text: the scripts may hand either.
void CopyText(std::string& target, const LuaPlus::LuaObject& table, const char* key)
{
    // A missing key or a value of another type leaves target untouched, so refilling a record
    // keeps its earlier text.
    const LuaPlus::LuaObject value = table.GetByName(key);
    if (value.IsString() || value.IsNumber())
        target = value.ToString();
}

// A table of exactly three numbers at 1, 2, 3.
bool ReadVector(SPM::V3d& target, const LuaPlus::LuaObject& value)
{
    if (!value.IsTable() || value.GetN() != 3)
        return false;
    const LuaPlus::LuaObject x = value.GetByIndex(1);
    const LuaPlus::LuaObject y = value.GetByIndex(2);
    const LuaPlus::LuaObject z = value.GetByIndex(3);
    // All three are checked before the write, so target is never half updated.
    if (!x.IsNumber() || !y.IsNumber() || !z.IsNumber())
        return false;
    target = SPM::V3d(x.GetFloat(), y.GetFloat(), z.GetFloat());
    return true;
}

} // namespace

InputAction::~InputAction() = default;

void InputAction::CreateFromLua(const LuaPlus::LuaObject& table)
{
    if (!table.IsTable())
        return;
    CopyText(input, table, "input");
    CopyText(firstParameter, table, "firstParameter");
    CopyText(secondParameter, table, "secondParameter");
    const LuaPlus::LuaObject order = table.GetByName("sortingOrder");
    // Unlike the texts, an unusable order resets to 0 instead of keeping the old value.
    sortingOrder = order.IsNumber() ? order.ToInteger() : 0;
}

EnduranceAction::~EnduranceAction() = default;

void EnduranceAction::CreateFromLua(const LuaPlus::LuaObject& table)
{
    if (!table.IsTable())
        return;
    CopyText(kind, table, "kind");
    CopyText(lane, table, "lane");
    CopyText(distance, table, "distance");
    CopyText(speedStep, table, "speedStep");
    CopyText(speed, table, "speed");
    CopyText(time, table, "time");
}

MoveAction::~MoveAction() = default;

void MoveAction::CreateFromLua(const LuaPlus::LuaObject& table)
{
    struct VectorField
    {
        const char* key;
        SPM::V3d* target;
    };
    const VectorField fields[] = {{"position", &position}, {"speed", &speed}, {"dirAt", &dirAt}, {"dirRight", &dirRight}};
    for (const VectorField& field : fields) {
        // There is no early return for a non-table argument: an empty object stands in for each
        // field, so all four warn and keep their values.
        if (!ReadVector(*field.target, table.IsTable() ? table.GetByName(field.key) : LuaPlus::LuaObject()))
            SYS_LOG_WARN(GetLogger(), "MoveAction",
                         "[MoveAction] %s parameter should be a table of dimension 3, last %s will be used", field.key,
                         field.key);
    }
    const LuaPlus::LuaObject text = table.IsTable() ? table.GetByName("inputs") : LuaPlus::LuaObject();
    // Stricter than CopyText: a number is refused here.
    if (text.IsString())
        inputs = text.ToString();
    else
        SYS_LOG_WARN(GetLogger(), "MoveAction", "[MoveAction] inputs parameter should be a string, last inputs will be used");
}

GameResult::~GameResult() = default;

} // namespace Common

StartLoading::StartLoading() = default;
StartLoading::~StartLoading() = default;

} // namespace Strida
