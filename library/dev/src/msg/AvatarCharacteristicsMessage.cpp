/*
 * Keeps an avatar's attributes under numeric ids and translates them to and from names through one
 * process-wide bimap, which the named setters and getters and the Lua conversion look up on each
 * call. The bimap has to be set first: without it, named writes are dropped and named reads come
 * back empty or 0. A Lua table is read into a copy that replaces the message only once the whole
 * read has succeeded. Two free functions at the end pack a hair or head style code into a float
 * and unpack it again.
 */
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include <boost/regex.hpp>

#include "platform/luaplus/LuaCheckedInteger.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/msg/MsgLog.h"

namespace MESSAGE {

namespace {

// Built on the first call, so it is ready even for code that runs during static initialization. It
// starts out holding null, which callers of GetBimap have to test for.
std::unique_ptr<AvatarBiMap>& BimapSlot()
{
    static std::unique_ptr<AvatarBiMap> bimap;
    return bimap;
}

// The largest number the style rule gives: Hair-ZZ-99.
constexpr std::uint32_t kLargestStyleNumber = (25 * 26 + 25) * 2600 + 99;

} // namespace

AvatarBiMap::AvatarBiMap(const NameToId& avatarTypes, const NameToId& activities, const NameToId& attributes)
    : avatarTypeNames(Invert(avatarTypes))
    , avatarTypeIds(avatarTypes)
    , activityNames(Invert(activities))
    , activityIds(activities)
    , attributeNames(Invert(attributes))
    , attributeIds(attributes)
{
}

// Id 0 doubles as the not-found answer, so an entry whose real id is 0 looks like a missing one.
// The named attribute setters below treat 0 as an unknown name.
std::uint32_t AvatarBiMap::Find(const NameToId& map, const std::string& name)
{
    const auto it = map.find(name);
    return it == map.end() ? 0 : it->second;
}

std::string AvatarBiMap::Find(const IdToName& map, std::uint32_t id)
{
    const auto it = map.find(id);
    return it == map.end() ? std::string() : it->second;
}

// Walks the names in sorted order, and emplace keeps the first entry for an id. With A and B both
// mapped to 5, id 5 reads back as A while both names still resolve to 5.
AvatarBiMap::IdToName AvatarBiMap::Invert(const NameToId& map)
{
    IdToName inverted;
    for (const auto& entry : map)
        inverted.emplace(entry.second, entry.first);
    return inverted;
}

AvatarCharacteristicsMessage::AvatarCharacteristicsMessage(std::uint32_t avatarId_)
    : avatarId(avatarId_)
{
}

AvatarCharacteristicsMessage::~AvatarCharacteristicsMessage() = default;

void AvatarCharacteristicsMessage::SetBimap(std::unique_ptr<AvatarBiMap> bimap)
{
    // The previous bimap is destroyed here, so a pointer taken from GetBimap earlier must not be
    // used afterwards. ClearBimap ends it the same way.
    BimapSlot() = std::move(bimap);
}

const AvatarBiMap* AvatarCharacteristicsMessage::GetBimap()
{
    return BimapSlot().get();
}

void AvatarCharacteristicsMessage::ClearBimap()
{
    BimapSlot().reset();
}

// An unknown name returns false without a log entry, while a missing bimap is logged as an error.
// A value already stored for the attribute is overwritten.
bool AvatarCharacteristicsMessage::SetAttributeValue(const std::string& attributeName, float value)
{
    const AvatarBiMap* const bimap = GetBimap();
    if (!bimap) {
        SYS_LOG_ERROR(GetLogger(), "AvatarCharacteristicsMessage", "No avatar bimap set, attribute %s will not be set",
                      attributeName.c_str());
        return false;
    }
    const std::uint32_t id = bimap->GetAttributeId(attributeName);
    if (id == 0)
        return false;
    attributes[id] = value;
    return true;
}

float AvatarCharacteristicsMessage::GetAttributeValue(const std::string& attributeName) const
{
    const AvatarBiMap* const bimap = GetBimap();
    if (!bimap)
        return 0;
    // An unknown name searches for id 0, which the named setter never stores. An absent attribute
    // reads as 0, the same as one that was set to 0.
    const auto it = attributes.find(bimap->GetAttributeId(attributeName));
    return it == attributes.end() ? 0 : it->second;
}

// Bypasses the bimap, so it works before one is set, takes the id unchecked and returns true in
// every case.
bool AvatarCharacteristicsMessage::SetAttributeValueById(std::uint32_t id, float value)
{
    attributes[id] = value;
    return true;
}

bool AvatarCharacteristicsMessage::SetStringAttributeValue(const std::string& attributeName, const std::string& value)
{
    const AvatarBiMap* const bimap = GetBimap();
    if (!bimap)
        return false;
    const std::uint32_t id = bimap->GetAttributeId(attributeName);
    if (id == 0)
        return false;
    stringAttributes[id] = value;
    return true;
}

bool AvatarCharacteristicsMessage::HasStringAttribute(const std::string& attributeName) const
{
    const AvatarBiMap* const bimap = GetBimap();
    return bimap && stringAttributes.count(bimap->GetAttributeId(attributeName)) != 0;
}

std::string AvatarCharacteristicsMessage::GetStringAttributeValue(const std::string& attributeName) const
{
    const AvatarBiMap* const bimap = GetBimap();
    if (!bimap)
        return std::string();
    const auto it = stringAttributes.find(bimap->GetAttributeId(attributeName));
    return it == stringAttributes.end() ? std::string() : it->second;
}

// The result is sorted by name, so ToLua writes the attributes in a stable order although they are
// stored unordered.
std::map<std::string, float> AvatarCharacteristicsMessage::GetAttributes() const
{
    std::map<std::string, float> named;
    if (const AvatarBiMap* const bimap = GetBimap()) {
        for (const auto& entry : attributes) {
            const std::string attributeName = bimap->GetAttributeName(entry.first);
            if (!attributeName.empty())
                named[attributeName] = entry.second;
        }
    }
    return named;
}

std::map<std::string, std::string> AvatarCharacteristicsMessage::GetStringAttributes() const
{
    std::map<std::string, std::string> named;
    if (const AvatarBiMap* const bimap = GetBimap()) {
        for (const auto& entry : stringAttributes) {
            const std::string attributeName = bimap->GetAttributeName(entry.first);
            if (!attributeName.empty())
                named[attributeName] = entry.second;
        }
    }
    return named;
}

// An unknown type name stores 0 over the previous type; without a bimap the previous type stays.
void AvatarCharacteristicsMessage::SetAvatarType(const std::string& typeName)
{
    if (const AvatarBiMap* const bimap = GetBimap())
        avatarType = static_cast<std::int32_t>(bimap->GetAvatarTypeId(typeName));
}

std::string AvatarCharacteristicsMessage::GetAvatarTypeName() const
{
    const AvatarBiMap* const bimap = GetBimap();
    return bimap ? bimap->GetAvatarTypeName(static_cast<std::uint32_t>(avatarType)) : std::string();
}

void AvatarCharacteristicsMessage::SetGender(bool isMale)
{
    genderSet = true;
    male = isMale;
}

std::string AvatarCharacteristicsMessage::GetGenderString() const
{
    if (!genderSet)
        return std::string();
    return male ? "M" : "F";
}

void AvatarCharacteristicsMessage::ToLua(LuaPlus::LuaObject& table) const
{
    // Passing the length keeps text with embedded zero bytes whole.
    table.SetString("name", name.data(), static_cast<int>(name.size()));
    table.SetNumber("id", avatarId);
    // An unset gender is written as M, so a reader of the table cannot tell it from a male avatar.
    const std::string gender = genderSet ? GetGenderString() : std::string("M");
    table.SetString("gender", gender.c_str());
    table.SetNumber("level", level);
    table.SetNumber("progression", levelProgression);
    LuaPlus::LuaObject numbers = table.CreateTable("attributes");
    for (const auto& entry : GetAttributes())
        numbers.SetNumber(entry.first.c_str(), entry.second);
    // Written after the loop, so these fields win over an attribute stored under the same name.
    // The same values follow at the top level under lower-case keys, which take precedence in
    // ReadLuaFields.
    numbers.SetNumber("Height", height);
    numbers.SetNumber("Build", build);
    numbers.SetNumber("Weight", weight);
    LuaPlus::LuaObject texts = table.CreateTable("stringAttributes");
    for (const auto& entry : GetStringAttributes())
        texts.SetString(entry.first.c_str(), entry.second.data(), static_cast<int>(entry.second.size()));
    table.SetString("head", head.data(), static_cast<int>(head.size()));
    table.SetString("hair", hair.data(), static_cast<int>(hair.size()));
    table.SetNumber("height", height);
    table.SetNumber("build", build);
    table.SetNumber("weight", weight);
}

void AvatarCharacteristicsMessage::FromLua(const LuaPlus::LuaObject& table)
{
    // CheckedInteger can throw halfway through the table, so the read runs on a copy and this
    // message is replaced only after it succeeds. Starting from a copy also lets keys absent from
    // the table keep their current values, gender excepted.
    AvatarCharacteristicsMessage read(*this);
    read.ReadLuaFields(table);
    *this = std::move(read);
}

// Reads the nested tables first and the lower-case top-level fields last, so the latter win:
// attributes.Height = 180 with height = 175 ends as 175. Fields of the wrong type are skipped
// without a report. An exception leaves this object partly filled, so call it on a copy as FromLua
// does.
void AvatarCharacteristicsMessage::ReadLuaFields(const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject id = table["id"];
    if (id.IsNumber()) {
        avatarId = LuaPlus::CheckedInteger<std::uint32_t>(id.GetNumber(), "id");
        // The inventory id follows the avatar id whenever one is read.
        inventoryId = avatarId;
    }
    const LuaPlus::LuaObject nameField = table["name"];
    if (nameField.IsString())
        name.assign(nameField.GetString(), nameField.StrLen());
    const LuaPlus::LuaObject gender = table["gender"];
    // Only a string starting with an upper-case F gives female. A missing field, a number or "f"
    // gives male, and the gender counts as known from then on.
    SetGender(!(gender.IsString() && gender.GetString()[0] == 'F'));

    const LuaPlus::LuaObject numbers = table["attributes"];
    if (numbers.IsTable()) {
        for (LuaPlus::LuaTableIterator it(numbers); it; it.Next()) {
            if (!it.GetKey().IsString() || !it.GetValue().IsNumber())
                continue;
            const std::string key = it.GetKey().GetString();
            const double value = it.GetValue().GetNumber();
            // These three names go to the message's own fields, not into the attribute map. Any
            // other name goes through the bimap and is dropped if the bimap does not know it.
            if (key == "Height")
                height = LuaPlus::CheckedInteger<std::uint32_t>(value, "Height");
            else if (key == "Weight")
                weight = LuaPlus::CheckedInteger<std::uint32_t>(value, "Weight");
            else if (key == "Build")
                build = static_cast<float>(value);
            else
                SetAttributeValue(key, static_cast<float>(value));
        }
    }
    const LuaPlus::LuaObject texts = table["stringAttributes"];
    if (texts.IsTable()) {
        for (LuaPlus::LuaTableIterator it(texts); it; it.Next()) {
            if (!it.GetKey().IsString() || !it.GetValue().IsString())
                continue;
            const std::string key = it.GetKey().GetString();
            const std::string value(it.GetValue().GetString(), it.GetValue().StrLen());
            if (key == "Head")
                head = value;
            else if (key == "Hair")
                hair = value;
            else
                SetStringAttributeValue(key, value);
        }
    }
    const LuaPlus::LuaObject headField = table["head"];
    if (headField.IsString())
        head.assign(headField.GetString(), headField.StrLen());
    const LuaPlus::LuaObject hairField = table["hair"];
    if (hairField.IsString())
        hair.assign(hairField.GetString(), hairField.StrLen());
    const LuaPlus::LuaObject heightField = table["height"];
    if (heightField.IsNumber())
        height = LuaPlus::CheckedInteger<std::uint32_t>(heightField.GetNumber(), "height");
    const LuaPlus::LuaObject buildField = table["build"];
    if (buildField.IsNumber())
        build = static_cast<float>(buildField.GetNumber());
    const LuaPlus::LuaObject weightField = table["weight"];
    if (weightField.IsNumber())
        weight = LuaPlus::CheckedInteger<std::uint32_t>(weightField.GetNumber(), "weight");
}

void AvatarCharacteristicsMessage::ExtractHairAndHead()
{
    // Has to return before the clear below: without a bimap the two texts cannot be looked up, and
    // clearing would lose them.
    if (!GetBimap())
        return;
    if (HasStringAttribute("Hair"))
        hair = GetStringAttributeValue("Hair");
    if (HasStringAttribute("Head"))
        head = GetStringAttributeValue("Head");
    // Empties all text attributes, not just the two taken out, so anything else that is needed
    // must be read before this call.
    stringAttributes.clear();
}

// Stores both texts even when they are empty. Each is silently dropped if the bimap is missing or
// does not list its name.
void AvatarCharacteristicsMessage::StoreHairAndHead()
{
    SetStringAttributeValue("Hair", hair);
    SetStringAttributeValue("Head", head);
}

bool StringAttributeToReal(const std::string& value, const std::string& key, float& out)
{
    if (key != "Hair" && key != "Head") {
        SYS_LOG_WARN(GetLogger(), "AvatarCharacteristicsMessage", "StringAttributeToReal : unsupported key : %s",
                     key.c_str());
        return false;
    }
    // The key is one of two plain words by now, so it needs no escaping in the pattern. A match
    // guarantees letters A to Z and digits 0 to 9, which the arithmetic below relies on.
    const boost::regex pattern("^" + key + "-([A-Z]{2})-([0-9]{2})$");
    boost::smatch match;
    if (!boost::regex_match(value, match, pattern)) {
        SYS_LOG_WARN(GetLogger(), "AvatarCharacteristicsMessage", "Cannot convert '%s' to real", value.c_str());
        return false;
    }
    const std::string letters = match[1];
    const std::string digits = match[2];
    // The letters form a base-26 number that is scaled by 2600 before the digits are added.
    // Hair-AB-12 gives (0 * 26 + 1) * 2600 + 12 = 2612. The largest result, 1755099, is below
    // 2^24, so a float holds each one exactly.
    const std::uint32_t number = static_cast<std::uint32_t>(((letters[0] - 'A') * 26 + (letters[1] - 'A')) * 2600
                                                            + (digits[0] - '0') * 10 + (digits[1] - '0'));
    out = static_cast<float>(number);
    return true;
}

bool RealToStringAttribute(const std::string& key, float value, std::string& out)
{
    if (key != "Hair" && key != "Head")
        return false;
    // NaN fails both comparisons.
    if (!(value >= 0.0f && value <= static_cast<float>(kLargestStyleNumber)))
        return false;
    // The range check has to come first, since converting a negative or oversized float to an
    // unsigned integer is undefined. Any fraction is cut off here.
    const std::uint32_t n = static_cast<std::uint32_t>(value);
    char text[16];
    // One step of the first letter is 26 * 2600 = 67600. For 2612, 2612 / 67600 = 0 gives A, 26 %
    // 676 / 26 = 1 gives B and 2612 % 100 gives 12, so AB-12 comes back. The upper bound on the
    // value keeps the first letter from passing Z.
    std::snprintf(text, sizeof text, "-%c%c-%02u", static_cast<char>('A' + n / 67600),
                  static_cast<char>('A' + ((n / 100) % 676) / 26), n % 100);
    out = key + text;
    return true;
}

} // namespace MESSAGE
