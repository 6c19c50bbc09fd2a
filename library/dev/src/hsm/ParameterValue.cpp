/*
 * Turns a parameter value into the name of its kind or into readable text; both results are picked
 * by which(), so they depend on the order of the variant's alternatives.
 */
#include "library/dev/src/hsm/ParameterValue.h"

#include <locale>
#include <sstream>

namespace HSM {

namespace {

// Indexed by which(): a change to the variant's alternatives needs the same change here and in
// ParameterKind, or the names shift.
const char* const kKindNames[] = {"AVATAR_ID", "NUMBER", "VECTOR", "BOOLEAN", "NUMBER_MAP", "STRING"};

} // namespace

const char* GetKindName(const ParameterValue& value)
{
    return kKindNames[value.which()];
}

std::string ParameterValueToString(const ParameterValue& value)
{
    std::ostringstream text;
    // The dump must not change with the process locale.
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed, std::ios::floatfield);
    // Affects floating-point output only: 1.5 becomes 1.500000, while avatar id 7 stays 7.
    text.precision(6);
    switch (value.which()) {
    case kAvatarIdKind:
        text << boost::get<uint32_t>(value);
        break;
    case kNumberKind:
        text << boost::get<double>(value);
        break;
    case kVectorKind: {
        const SPM::V3d& v = boost::get<SPM::V3d>(value);
        text << "{ " << v.x << ", " << v.y << ", " << v.z << " }";
        break;
    }
    case kBooleanKind:
        text << (boost::get<bool>(value) ? "true" : "false");
        break;
    case kNumberMapKind:
        // Each entry brings its own leading line break, so an empty map gives an empty string.
        for (const auto& entry : boost::get<NumberMap>(value))
            text << "\n------------------------------------------------------------------------------------ > "
                 << entry.first << " = " << entry.second;
        break;
    case kStringKind:
        text << boost::get<std::string>(value);
        break;
    default:
        break;
    }
    return text.str();
}

} // namespace HSM
