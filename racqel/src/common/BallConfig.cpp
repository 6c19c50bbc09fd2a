/*
 * Fills the ball's size and shadow numbers from a design script, whose table is handed to a
 * callback that copies one field after another into the object.
 */
#include "racqel/src/common/BallConfig.h"

#include "racqel/src/common/DesignScript.h"

namespace Racqel {
namespace Common {

BallConfig::BallConfig() = default;
BallConfig::~BallConfig() = default;

bool BallConfig::LoadFromFile(const std::string& fileName)
{
    const DesignScriptStatus status = RunDesignScript(fileName, [this](const LuaPlus::LuaObject& table) {
        // Numbers are assigned without a check, so a key the table lacks replaces the earlier
        // value too, unlike the colour below.
        officialRadius = GetFloatField(table, "OfficialRadius");
        scale = GetFloatField(table, "Scale");
        // A missing colour keeps the one there is.
        const LuaPlus::LuaObject color = GetField(table, "ShadowColor");
        if (color.IsConvertibleToString())
            shadowColor = color.ToString();
        shadowScale = GetFloatField(table, "ShadowScale");
        shadowScaleHeight = GetFloatField(table, "ShadowScaleHeight");
        shadowAlpha = GetFloatField(table, "ShadowAlpha");
        shadowAlphaHeight = GetFloatField(table, "ShadowAlphaHeight");
    });
    return status == DesignScriptStatus::Read;
}

} // namespace Common
} // namespace Racqel
