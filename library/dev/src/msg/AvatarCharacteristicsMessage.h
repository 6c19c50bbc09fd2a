#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "library/dev/src/msg/RequestMessage.h"

namespace LuaPlus {
class LuaObject;
}

namespace MESSAGE {

// Names and ids of the avatar types, activities and attributes, from the
// bimap file's three sections. Absent names give id 0, absent ids "".
class AvatarBiMap
{
public:
    using NameToId = std::map<std::string, std::uint32_t>;

    AvatarBiMap(const NameToId& avatarTypes, const NameToId& activities, const NameToId& attributes);

    std::uint32_t GetAvatarTypeId(const std::string& name) const { return Find(avatarTypeIds, name); }
    std::string GetAvatarTypeName(std::uint32_t id) const { return Find(avatarTypeNames, id); }
    std::uint32_t GetActivityId(const std::string& name) const { return Find(activityIds, name); }
    std::string GetActivityName(std::uint32_t id) const { return Find(activityNames, id); }
    std::uint32_t GetAttributeId(const std::string& name) const { return Find(attributeIds, name); }
    std::string GetAttributeName(std::uint32_t id) const { return Find(attributeNames, id); }

private:
    using IdToName = std::map<std::uint32_t, std::string>;

    static std::uint32_t Find(const NameToId& map, const std::string& name);
    static std::string Find(const IdToName& map, std::uint32_t id);
    static IdToName Invert(const NameToId& map);

    IdToName avatarTypeNames;
    NameToId avatarTypeIds;
    IdToName activityNames;
    NameToId activityIds;
    IdToName attributeNames;
    NameToId attributeIds;
};

// One avatar: identity, looks, attributes by id and the later additions.
// The record takes the version of the body that carries it.
class AvatarCharacteristicsMessage : public RequestMessage
{
public:
    using Attributes = std::unordered_map<std::uint32_t, float>;
    using StringAttributes = std::unordered_map<std::uint32_t, std::string>;

    explicit AvatarCharacteristicsMessage(std::uint32_t avatarId = 0);
    ~AvatarCharacteristicsMessage() override;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & avatarId & name & attributes & flag & secondNumber & stringAttributes & inventoryId & avatarType
            & genderSet & male & faction & level & rankingPoints & vehicleId & defaultArea & levelProgression & hair
            & head & height & weight & build & thirdNumber & fourthNumber & numberPairs & jailDuration;
        if (version >= 8)
            ar & titleCode;
        if (version >= 9)
            ar & timeToRegenerate;
        if (version >= 12)
            ar & nationality & nationalityVisible;
    }

    // The process-wide bimap, owned here.
    static void SetBimap(std::unique_ptr<AvatarBiMap> bimap);
    static const AvatarBiMap* GetBimap();
    static void ClearBimap();

    bool SetAttributeValue(const std::string& attributeName, float value);
    float GetAttributeValue(const std::string& attributeName) const;
    bool SetAttributeValueById(std::uint32_t id, float value);
    bool SetStringAttributeValue(const std::string& attributeName, const std::string& value);
    bool HasStringAttribute(const std::string& attributeName) const;
    std::string GetStringAttributeValue(const std::string& attributeName) const;
    // By name; ids without a name are left out.
    std::map<std::string, float> GetAttributes() const;
    std::map<std::string, std::string> GetStringAttributes() const;
    void SetAvatarType(const std::string& typeName);
    std::string GetAvatarTypeName() const;

    void SetGender(bool isMale);
    // "M", "F", or "" when no gender is known.
    std::string GetGenderString() const;

    void ToLua(LuaPlus::LuaObject& table) const;
    // A number a field cannot hold (a negative height, NaN) throws
    // LuaPlus::LuaException "<key>: number out of range" and changes nothing.
    void FromLua(const LuaPlus::LuaObject& table);
    // The "Hair" and "Head" text attributes into hair and head; the text
    // attributes are emptied. Nothing without a bimap.
    void ExtractHairAndHead();
    void StoreHairAndHead();

    std::uint32_t avatarId;
    std::uint32_t secondNumber = 0;
    std::string name;
    std::int32_t avatarType = 0;
    bool genderSet = false;
    bool male = false;
    std::string faction;
    Attributes attributes;
    StringAttributes stringAttributes;
    std::uint32_t inventoryId = 0;
    bool flag = false;
    std::uint32_t level = 1;
    std::uint32_t levelProgression = 0;
    std::uint32_t rankingPoints = 0;
    std::uint32_t vehicleId = 0;
    std::string defaultArea;
    std::string hair;
    std::string head;
    std::uint32_t height = 0;
    std::uint32_t weight = 0;
    float build = 0;
    std::uint32_t thirdNumber = 0;
    std::uint32_t fourthNumber = 0;
    std::map<std::int32_t, std::int32_t> numberPairs;
    std::int32_t jailDuration = 0;
    std::string titleCode;
    std::uint32_t timeToRegenerate = 0;
    std::string nationality;
    bool nationalityVisible = false;

private:
    void ReadLuaFields(const LuaPlus::LuaObject& table);
};

// "Hair-AB-12" (key "Hair") or "Head-..." to its number; a WARN and false
// for any other key or a value that does not match.
bool StringAttributeToReal(const std::string& value, const std::string& key, float& out);
// The inverse; false for another key or a value outside 0 ... 1755099.
bool RealToStringAttribute(const std::string& key, float value, std::string& out);

} // namespace MESSAGE

NET_SERIALIZER_VERSION(MESSAGE::AvatarCharacteristicsMessage, 13)
