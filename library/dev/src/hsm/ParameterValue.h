#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <boost/variant/get.hpp>
#include <boost/variant/variant.hpp>

#include "library/dev/src/spm/V3d.h"

namespace HSM {

// Text keys in byte-wise order.
using NumberMap = std::map<std::string, double>;

// One event parameter value. The alternatives keep this order: the first is
// the default, so a default value is avatar id 0.
using ParameterValue = boost::variant<uint32_t, double, SPM::V3d, bool, NumberMap, std::string>;

// Index of the alternative held by a ParameterValue (its which()).
enum ParameterKind : int
{
    kAvatarIdKind = 0,
    kNumberKind = 1,
    kVectorKind = 2,
    kBooleanKind = 3,
    kNumberMapKind = 4,
    kStringKind = 5,
};

// Declared type of a parameter; scripts get these codes from the type
// constructors of the "Event" table.
enum ParameterType : int32_t
{
    kAnyType = 0,
    kNumberType = 1,
    kBooleanType = 2,
    kVectorType = 3,
    kNumberMapType = 4,
    kAvatarIdType = 5,
    kStringType = 6,
    kDateType = 7,
};

// "AVATAR_ID", "NUMBER", "VECTOR", "BOOLEAN", "NUMBER_MAP" or "STRING".
const char* GetKindName(const ParameterValue& value);

// The value as the event dump writes it (numbers fixed with six decimals).
std::string ParameterValueToString(const ParameterValue& value);

} // namespace HSM
