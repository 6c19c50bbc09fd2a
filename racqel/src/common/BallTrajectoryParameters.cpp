/*
 * Keeps one program-wide table of stroke coefficients, fills it from a Lua design script and looks
 * rows up by stroke type and effect. LoadFromFile hands RunDesignScript a callback that writes
 * straight into the shared instance, row after row, so whatever was read before an error stays.
 * Types and effects count from 1, and RowIndex turns the pair into a place in one flat array. Both
 * lookups check the range first and fall back to a spare row, so they return a usable reference
 * even for a bad pair.
 */
#include "racqel/src/common/BallTrajectoryParameters.h"

#include "racqel/src/common/BallParameters.h"
#include "racqel/src/common/DesignScript.h"
#include "racqel/src/common/RacqelLog.h"

namespace Racqel {
namespace Common {

namespace {

// Ties a sub-table name in the script to its row. The list below has twelve keys for eighteen
// rows, so a load leaves at least six rows untouched.
struct TrajectoryRowKey
{
    const char* key;
    int type;
    int effect;
};

// The file's reading order.
const TrajectoryRowKey kTrajectoryRows[] = {
    {"flatStroke", kStrokeGround, kEffectFlat},      {"flatServe", kStrokeServe, kEffectFlat},
    {"flatSmash", kStrokeSmash, kEffectFlat},        {"topspinStroke", kStrokeGround, kEffectTopspin},
    {"topspinServe", kStrokeServe, kEffectTopspin},  {"topspinSmash", kStrokeSmash, kEffectTopspin},
    {"sliceStroke", kStrokeGround, kEffectSlice},    {"sliceServe", kStrokeServe, kEffectSlice},
    {"sliceSmash", kStrokeSmash, kEffectSlice},      {"dropshotStroke", kStrokeGround, kEffectDropshot},
    {"dropshotSmash", kStrokeSmash, kEffectDropshot}, {"underarmServe", kStrokeServe, kEffectUnderarm},
};

bool IsValidRow(int type, int effect)
{
    return type >= 1 && type <= int(BallTrajectoryParameters::kTypeCount) && effect >= 1 &&
           effect <= int(BallTrajectoryParameters::kEffectCount);
}

// Rows of one type lie together: type 2, effect 3 gives 1 * 6 + 2 = 8, and type 3, effect 6 gives
// 17, the last. Both arguments must be in range, since a 0 would wrap around. LoadFromFile does
// not check, so the constants in kTrajectoryRows have to satisfy IsValidRow.
std::size_t RowIndex(int type, int effect)
{
    return std::size_t(type - 1) * BallTrajectoryParameters::kEffectCount + std::size_t(effect - 1);
}

// Only present keys change the value.
void ReadOptionalFloat(float& target, const LuaPlus::LuaObject& table, const char* key)
{
    // A missing key keeps the old value, but a key that is present and not convertible to a number
    // sets 0.
    const LuaPlus::LuaObject value = GetField(table, key);
    if (!value.IsNil())
        target = value.IsConvertibleToNumber() ? static_cast<float>(value.ToNumber()) : 0.0f;
}

void ReadTrajectoryRow(BallTrajectoryEntry& row, const LuaPlus::LuaObject& table)
{
    row.Roll = GetFloatField(table, "Roll");
    row.Restitution = GetFloatField(table, "Restitution");
    row.Angle = GetFloatField(table, "Angle");
    row.VerticalSpeed = GetFloatField(table, "VerticalSpeed");
    row.lengthCoeff1 = GetFloatField(table, "lengthCoeff1");
    row.powerOffset1 = GetFloatField(table, "powerOffset1");
    row.powerGradiant1 = GetFloatField(table, "powerGradiant1");
    row.lengthCoeff2 = GetFloatField(table, "lengthCoeff2");
    row.powerOffset2 = GetFloatField(table, "powerOffset2");
    row.powerGradiant2 = GetFloatField(table, "powerGradiant2");
    // These three keep what an earlier load left when the script omits them, whereas the other
    // fields drop to 0. Call Reset first if a reload must not inherit them.
    ReadOptionalFloat(row.offset, table, "offset");
    ReadOptionalFloat(row.effectCoeff, table, "effectCoeff");
    ReadOptionalFloat(row.rollOffsetGradiant, table, "rollOffsetGradiant");
    row.MinPower_Low = GetFloatField(table, "MinPower_Low");
    row.MaxPower_Low = GetFloatField(table, "MaxPower_Low");
    row.MinPower_High = GetFloatField(table, "MinPower_High");
    row.MaxPower_High = GetFloatField(table, "MaxPower_High");
}

} // namespace

BallTrajectoryParameters& BallTrajectoryParameters::Instance()
{
    static BallTrajectoryParameters instance;
    return instance;
}

bool BallTrajectoryParameters::LoadFromFile(const std::string& fileName)
{
    BallTrajectoryParameters& parameters = Instance();
    // Capturing by reference works because RunDesignScript calls the reader before it returns and
    // does not keep it.
    const DesignScriptStatus status = RunDesignScript(fileName, [&parameters, &fileName](const LuaPlus::LuaObject& table) {
        // The two scalars have no such fallback: if the key is missing, or the chunk returned no
        // table, they become 0.
        parameters.speedPerUnitOfPower = GetFloatField(table, "speedPerUnitOfPower");
        parameters.minimalHeightToStrike = GetFloatField(table, "minimalHeightToStrike");
        for (const TrajectoryRowKey& row : kTrajectoryRows) {
            const LuaPlus::LuaObject sub = GetField(table, row.key);
            // Without this test a missing sub-table would be read as a row of zeros over the
            // values already there.
            if (!sub.IsTable()) {
                SYS_LOG_WARN(GetLogger(), "BallTrajectoryParameters", "%s: no table %s, its row is kept",
                             fileName.c_str(), row.key);
                continue;
            }
            ReadTrajectoryRow(parameters.rows[RowIndex(row.type, row.effect)], sub);
        }
    });
    // Failed still counts as true, so a true result does not promise that all the rows were read.
    return status == DesignScriptStatus::Read || status == DesignScriptStatus::Failed;
}

const BallTrajectoryEntry& BallTrajectoryParameters::GetEntry(int type, int effect) const
{
    static const BallTrajectoryEntry zeros{};
    if (!IsValidRow(type, effect)) {
        SYS_LOG_ERROR(GetLogger(), "BallTrajectoryParameters", "No stroke row for type %d and effect %d", type,
                      effect);
        return zeros;
    }
    return rows[RowIndex(type, effect)];
}

BallTrajectoryEntry& BallTrajectoryParameters::GetMutableEntry(int type, int effect)
{
    static BallTrajectoryEntry scratch{};
    if (!IsValidRow(type, effect)) {
        SYS_LOG_ERROR(GetLogger(), "BallTrajectoryParameters", "No stroke row for type %d and effect %d", type,
                      effect);
        // The spare row is shared and an earlier caller may have written to it, so it is zeroed
        // before each use. Anything written to it is lost at the next bad lookup.
        scratch = BallTrajectoryEntry{};
        return scratch;
    }
    return rows[RowIndex(type, effect)];
}

void BallTrajectoryParameters::Reset()
{
    rows.fill(BallTrajectoryEntry{});
    speedPerUnitOfPower = 0.0f;
    minimalHeightToStrike = 0.0f;
}

} // namespace Common
} // namespace Racqel
