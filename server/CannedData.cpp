/*
 * Builds the server's tables of settings, avatars, accounts, zones, inventories, quests, lobby and
 * tennis match from a folder of JSON files. Small field readers check one value each and throw a
 * FieldError naming the key; entry readers combine them into one record, and the Parse functions
 * run those inside ParseGuarded, assigning their result as the last step. Checks across files run
 * after parsing, so LoadCannedData must take the files in order: settings, avatars and accounts
 * come before the zones and inventories that are checked against them. The Find methods then look
 * records up in the finished tables and return pointers into them.
 */
#include "server/CannedData.h"
#include "server/StartLoadWriters.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <type_traits>

#include <cryptopp/hex.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include "library/dev/src/msg/ChannelKind.h"
#include "server/JsonReading.h"

namespace BriskServer {

namespace {

// JSON numbers are read as signed 64-bit; only whole numbers in range pass.
std::uint64_t ReadUnsigned(const Poco::JSON::Object& object, const std::string& key, std::uint64_t maximum)
{
    // Poco gives an empty value for an absent key and for a JSON null alike, so both are reported
    // as missing.
    const Poco::Dynamic::Var value = object.get(key);
    if (value.isEmpty())
        throw FieldError{key + ": missing"};
    // Poco counts a bool among the integer types, so true and false have to be ruled out by name;
    // otherwise true would pass as 1.
    if (!value.isInteger() || value.isString() || value.isBoolean())
        throw FieldError{key + ": not a whole number"};
    // The sign is tested before the conversion to unsigned, so a negative number gets its own
    // reason instead of a general conversion failure.
    if (value.isSigned() && value.convert<std::int64_t>() < 0)
        throw FieldError{key + ": negative"};
    const std::uint64_t number = value.convert<std::uint64_t>();
    // This bound is what lets callers narrow the result with a plain cast: a zone id read with
    // maximum 65535 fits its 16 bits, and 65536 stops here.
    if (number > maximum)
        throw FieldError{key + ": more than " + std::to_string(maximum)};
    return number;
}

// The default applies only when the key is absent. A key that is present with null still goes
// through the required form and is refused as missing. The default itself is not compared with the
// maximum.
std::uint64_t ReadUnsigned(const Poco::JSON::Object& object, const std::string& key, std::uint64_t maximum,
                           std::uint64_t defaultValue)
{
    return object.has(key) ? ReadUnsigned(object, key, maximum) : defaultValue;
}

// Text must be written as a JSON string; a number or bool is refused rather than turned into text.
std::string ReadString(const Poco::JSON::Object& object, const std::string& key)
{
    const Poco::Dynamic::Var value = object.get(key);
    if (value.isEmpty())
        throw FieldError{key + ": missing"};
    if (!value.isString())
        throw FieldError{key + ": not a string"};
    return value.convert<std::string>();
}

// Exactly three letters from 'A' to 'Z': "INV" passes, while "Inv" and "INVX" do not.
bool IsServiceCode(const std::string& code)
{
    if (code.size() != 3)
        return false;
    for (const char c : code)
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

std::map<std::string, std::uint32_t> ReadVersions(const Poco::JSON::Object& object, const std::string& key)
{
    const Poco::JSON::Object::Ptr versions = object.getObject(key);
    // A null pointer comes back both for an absent key and for a value of another type; has()
    // tells the two apart for the message. An empty object is accepted and gives an empty map.
    if (!versions)
        throw FieldError{key + ": " + (object.has(key) ? "not an object" : "missing")};
    std::map<std::string, std::uint32_t> out;
    for (const std::string& code : versions->getNames()) {
        if (!IsServiceCode(code))
            throw FieldError{key + ": \"" + code + "\" is not a service code of three capital letters"};
        out[code] = static_cast<std::uint32_t>(
            ReadUnsigned(*versions, code, std::numeric_limits<std::uint32_t>::max()));
    }
    return out;
}

// An absent key gives the default unchecked; a present null is refused as not a whole number. The
// maximum must not be negative, because it is cast to unsigned below.
std::int64_t ReadSigned(const Poco::JSON::Object& object, const std::string& key, std::int64_t minimum,
                        std::int64_t maximum, std::int64_t defaultValue)
{
    if (!object.has(key))
        return defaultValue;
    const Poco::Dynamic::Var value = object.get(key);
    if (!value.isInteger() || value.isString() || value.isBoolean())
        throw FieldError{key + ": not a whole number"};
    // A number held as unsigned may lie beyond the signed 64-bit range, so it is compared while
    // still unsigned. Converting first would fail without naming the key.
    if (!value.isSigned() && value.convert<std::uint64_t>() > static_cast<std::uint64_t>(maximum))
        throw FieldError{key + ": more than " + std::to_string(maximum)};
    const std::int64_t number = value.convert<std::int64_t>();
    if (number < minimum || number > maximum)
        throw FieldError{key + ": out of range"};
    return number;
}

bool ReadBool(const Poco::JSON::Object& object, const std::string& key, bool defaultValue)
{
    if (!object.has(key))
        return defaultValue;
    const Poco::Dynamic::Var value = object.get(key);
    if (!value.isBoolean())
        throw FieldError{key + ": not true or false"};
    return value.convert<bool>();
}

float ReadFloat(const Poco::Dynamic::Var& value, const std::string& key)
{
    if (!value.isNumeric() || value.isString() || value.isBoolean())
        throw FieldError{key + ": not a number"};
    return static_cast<float>(value.convert<double>());
}

std::string ReadString(const Poco::JSON::Object& object, const std::string& key, const std::string& defaultValue)
{
    return object.has(key) ? ReadString(object, key) : defaultValue;
}

// Reads an id that is the name of a JSON member, which is why it arrives as text. Signs, spaces
// and decimal points are refused, while leading zeros pass: "007" is id 7.
std::uint32_t ReadId(const std::string& text, const std::string& key)
{
    // Ten digits at most keep std::stoull from overflowing, since 9999999999 fits easily in 64
    // bits. The 32-bit limit needs the second test: "4294967296" has ten digits and passes here,
    // but is refused below.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        throw FieldError{key + ": \"" + text + "\" is not an id"};
    const std::uint64_t id = std::stoull(text);
    if (id > std::numeric_limits<std::uint32_t>::max())
        throw FieldError{key + ": \"" + text + "\" is not an id"};
    return static_cast<std::uint32_t>(id);
}

// An inner object or array; an empty one when it is absent and not required.
template <class T>
typename T::Ptr ReadInner(const Poco::JSON::Object& object, const std::string& key, bool required)
{
    // Giving an empty container for an absent optional key means that callers never get null and
    // can loop over the result without a test.
    if (!object.has(key)) {
        if (required)
            throw FieldError{key + ": missing"};
        return new T();
    }
    typename T::Ptr inner;
    const Poco::Dynamic::Var value = object.get(key);
    // The stored type must match exactly. A null or a value of another kind leaves `inner` null
    // and is refused below, even when the key is optional: optional means that it may be absent,
    // not that it may be malformed.
    if (value.type() == typeid(typename T::Ptr))
        inner = value.extract<typename T::Ptr>();
    if (!inner)
        throw FieldError{key + (std::is_same<T, Poco::JSON::Array>::value ? ": not an array" : ": not an object")};
    return inner;
}

Poco::JSON::Object::Ptr ReadObject(const Poco::JSON::Object& object, const std::string& key, bool required)
{
    return ReadInner<Poco::JSON::Object>(object, key, required);
}

Poco::JSON::Array::Ptr ReadArray(const Poco::JSON::Object& object, const std::string& key, bool required)
{
    return ReadInner<Poco::JSON::Array>(object, key, required);
}

// An absent list is an empty one. Order and repeated ids are kept as written; callers that need
// unique ids check that themselves, as CheckOwnership does.
std::vector<std::uint32_t> ReadIds(const Poco::JSON::Object& object, const std::string& key)
{
    std::vector<std::uint32_t> ids;
    const Poco::JSON::Array::Ptr array = ReadArray(object, key, false);
    for (std::size_t i = 0; i < array->size(); ++i) {
        const Poco::Dynamic::Var value = array->get(static_cast<unsigned int>(i));
        // The tests depend on their order: the kind is settled first, then the sign, and only a
        // number that is not negative reaches the unsigned conversion. Entry numbers in the
        // message count from 0.
        if (!value.isInteger() || value.isString() || value.isBoolean() || (value.isSigned() && value.convert<std::int64_t>() < 0) ||
            value.convert<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
            throw FieldError{key + ": entry " + std::to_string(i) + " is not an id"};
        ids.push_back(value.convert<std::uint32_t>());
    }
    return ids;
}

// Hexadecimal text of whole bytes, nothing else.
std::string ReadHex(const Poco::JSON::Object& object, const std::string& key)
{
    const std::string text = ReadString(object, key);
    // The decoder skips characters that are not hexadecimal digits, so bad text has to be caught
    // before it. Two digits make a byte: "0aFF" gives the two bytes 0x0A and 0xFF, and an odd
    // count is refused.
    if (text.empty() || text.size() % 2 != 0 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw FieldError{key + ": not hexadecimal bytes"};
    std::string bytes;
    // With `true` the source pumps the whole text through in its constructor, so `bytes` is
    // complete on the next line. The source owns the decoder and the decoder owns the sink, so
    // nothing has to be deleted here.
    CryptoPP::StringSource source(text, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));
    return bytes;
}

// The returned reference points at the object that `holder` shares, so the caller declares the
// holder next to it and keeps it for as long as the reference is used.
const Poco::JSON::Object& EntryObject(const Poco::JSON::Array& array, std::size_t index, const std::string& key,
                                      Poco::JSON::Object::Ptr& holder)
{
    holder = array.getObject(static_cast<unsigned int>(index));
    if (!holder)
        throw FieldError{key + ": entry " + std::to_string(index) + " is not an object"};
    return *holder;
}

Account ReadAccount(const Poco::JSON::Object& entry)
{
    Account account;
    // The login is normalized before it becomes the key in ParseAccounts. Two spellings that
    // normalize to the same text therefore count as a repeated account, and lookups have to use
    // the normalized form.
    account.login = MESSAGE::NormalizeNameCase(ReadString(entry, "login"));
    if (account.login.empty())
        throw FieldError{"login: empty"};
    account.salt = ReadHex(entry, "salt");
    // Together with the zero test below this allows 1 to 10000000 iterations.
    account.iterations = static_cast<std::uint32_t>(ReadUnsigned(entry, "iterations", 10000000));
    if (account.iterations == 0)
        throw FieldError{"iterations: 0"};
    account.hash = ReadHex(entry, "hash");
    // Only the form of the ids is checked here. Whether the avatars exist and have a single owner
    // needs the other tables and is left to CheckOwnership.
    account.avatars = ReadIds(entry, "avatars");
    account.friends = ReadIds(entry, "friends");
    return account;
}

// Only "id" and "name" are required of an avatar, and "slot" of each equipment entry; what else is
// absent falls back to the default given with its key. Numbers are read with the limits of their
// field's type, so the casts lose nothing.
CannedAvatar ReadAvatar(const Poco::JSON::Object& entry)
{
    const std::uint64_t u32 = std::numeric_limits<std::uint32_t>::max();
    const std::int64_t s32min = std::numeric_limits<std::int32_t>::min();
    const std::int64_t s32max = std::numeric_limits<std::int32_t>::max();
    const std::int64_t s64min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t s64max = std::numeric_limits<std::int64_t>::max();
    CannedAvatar avatar;
    MESSAGE::AvatarCharacteristicsMessage& c = avatar.characteristics;
    c.avatarId = static_cast<std::uint32_t>(ReadUnsigned(entry, "id", u32));
    c.name = ReadString(entry, "name");
    const Poco::JSON::Object::Ptr attributes = ReadObject(entry, "attributes", false);
    // Attributes are a JSON object whose member names are ids, for example {"12": 1.5}, because
    // JSON has no numeric keys. ReadId checks the name and ReadFloat the value; the two maps below
    // work alike.
    for (const std::string& id : attributes->getNames())
        c.attributes[ReadId(id, "attributes")] = ReadFloat(attributes->get(id), "attributes." + id);
    const Poco::JSON::Object::Ptr texts = ReadObject(entry, "stringAttributes", false);
    for (const std::string& id : texts->getNames())
        c.stringAttributes[ReadId(id, "stringAttributes")] = ReadString(*texts, id);
    const Poco::JSON::Object::Ptr pairs = ReadObject(entry, "numberPairs", false);
    for (const std::string& id : pairs->getNames())
        c.numberPairs[static_cast<std::int32_t>(ReadId(id, "numberPairs"))] =
            static_cast<std::int32_t>(ReadSigned(*pairs, id, s32min, s32max, 0));
    c.flag = ReadBool(entry, "flag", false);
    c.secondNumber = static_cast<std::uint32_t>(ReadUnsigned(entry, "secondNumber", u32, 0));
    c.inventoryId = static_cast<std::uint32_t>(ReadUnsigned(entry, "inventoryId", u32, 0));
    c.avatarType = static_cast<std::int32_t>(ReadSigned(entry, "avatarType", s32min, s32max, 0));
    c.genderSet = ReadBool(entry, "genderSet", false);
    c.male = ReadBool(entry, "male", false);
    c.faction = ReadString(entry, "faction", "");
    // A level left out is 1, unlike the other numbers here, which start at 0.
    c.level = static_cast<std::uint32_t>(ReadUnsigned(entry, "level", u32, 1));
    c.rankingPoints = static_cast<std::uint32_t>(ReadUnsigned(entry, "rankingPoints", u32, 0));
    c.vehicleId = static_cast<std::uint32_t>(ReadUnsigned(entry, "vehicleId", u32, 0));
    c.defaultArea = ReadString(entry, "defaultArea", "");
    c.levelProgression = static_cast<std::uint32_t>(ReadUnsigned(entry, "levelProgression", u32, 0));
    c.hair = ReadString(entry, "hair", "");
    c.head = ReadString(entry, "head", "");
    c.height = static_cast<std::uint32_t>(ReadUnsigned(entry, "height", u32, 0));
    c.weight = static_cast<std::uint32_t>(ReadUnsigned(entry, "weight", u32, 0));
    c.build = entry.has("build") ? ReadFloat(entry.get("build"), "build") : 0.0f;
    c.thirdNumber = static_cast<std::uint32_t>(ReadUnsigned(entry, "thirdNumber", u32, 0));
    c.fourthNumber = static_cast<std::uint32_t>(ReadUnsigned(entry, "fourthNumber", u32, 0));
    c.jailDuration = static_cast<std::int32_t>(ReadSigned(entry, "jailDuration", s32min, s32max, 0));
    c.titleCode = ReadString(entry, "titleCode", "");
    c.timeToRegenerate = static_cast<std::uint32_t>(ReadUnsigned(entry, "timeToRegenerate", u32, 0));
    c.nationality = ReadString(entry, "nationality", "");
    c.nationalityVisible = ReadBool(entry, "nationalityVisible", false);

    // The minimum of 0 refuses negative balances, although the fields are signed.
    avatar.gold = static_cast<std::int32_t>(ReadSigned(entry, "money", 0, s32max, 0));
    avatar.credit = static_cast<std::int32_t>(ReadSigned(entry, "credit", 0, s32max, 0));

    // Name, level and jail duration are taken over from the characteristics instead of being read
    // again, so the two messages cannot disagree about them. This has to stay below the lines that
    // fill `c`.
    MESSAGE::LoginService::AvatarInformations& info = avatar.informations;
    info.name = c.name;
    // The level is unsigned there and signed here, so it is capped before the cast: 3000000000
    // becomes 2147483647 instead of turning negative.
    info.level = static_cast<std::int32_t>(std::min<std::uint32_t>(c.level, s32max));
    info.jailDuration = c.jailDuration;
    info.banDate = ReadSigned(entry, "banDate", s64min, s64max, 0);
    info.jailPeriodNumber = static_cast<std::int32_t>(ReadSigned(entry, "jailPeriodNumber", s32min, s32max, 0));
    info.title = ReadString(entry, "title", "");
    info.currentZone = ReadSigned(entry, "currentZone", s64min, s64max, 0);
    info.lastConnectionDate = ReadSigned(entry, "lastConnectionDate", s64min, s64max, 0);
    const Poco::JSON::Array::Ptr equipment = ReadArray(entry, "equipment", false);
    for (std::size_t i = 0; i < equipment->size(); ++i) {
        Poco::JSON::Object::Ptr holder;
        const Poco::JSON::Object& item = EntryObject(*equipment, i, "equipment", holder);
        EquippedItem equipped;
        const std::uint32_t slot = static_cast<std::uint32_t>(ReadUnsigned(item, "slot", u32));
        equipped.id = static_cast<std::int32_t>(ReadSigned(item, "id", s32min, s32max, 0));
        equipped.typeId = static_cast<std::uint32_t>(ReadUnsigned(item, "typeId", u32, 0));
        equipped.durability = ReadSigned(item, "durability", s64min, s64max, 0);
        // emplace does not overwrite, so a second item for the same slot shows up as a failed
        // insertion and refuses the avatar instead of silently replacing the first.
        if (!avatar.equipment.emplace(slot, equipped).second)
            throw FieldError{"equipment: slot " + std::to_string(slot) + " twice"};
    }
    return avatar;
}

// An absent or empty array leaves `out` as the caller set it, so the defaults of the record stand.
// Otherwise exactly three numbers are needed; a partial vector is refused before anything is
// written.
void ReadTriple(const Poco::JSON::Object& object, const std::string& key, float (&out)[3])
{
    const Poco::JSON::Array::Ptr array = ReadArray(object, key, false);
    if (array->size() == 0)
        return;
    if (array->size() != 3)
        throw FieldError{key + ": not three numbers"};
    for (unsigned int i = 0; i < 3; ++i)
        out[i] = ReadFloat(array->get(i), key);
}

// Only the avatar id is required. That it names a usable avatar is checked later by CheckZones,
// once the avatars and accounts are known.
Resident ReadResident(const Poco::JSON::Object& entry)
{
    Resident resident;
    resident.avatarId = static_cast<std::uint32_t>(ReadUnsigned(entry, "avatar", std::numeric_limits<std::uint32_t>::max()));
    ReadTriple(entry, "position", resident.position);
    ReadTriple(entry, "direction", resident.direction);
    resident.moveFlags = static_cast<std::uint8_t>(ReadUnsigned(entry, "moveFlags", 255, 0));
    resident.echo = ReadBool(entry, "echo", false);
    return resident;
}

SpawnPoint ReadSpawnPoint(const Poco::JSON::Object& entry)
{
    SpawnPoint point;
    // ReadTriple treats an absent key as "keep the default", so a required position has to be
    // tested for here.
    if (!entry.has("position"))
        throw FieldError{"position: missing"};
    ReadTriple(entry, "position", point.position);
    ReadTriple(entry, "direction", point.direction);
    return point;
}

ZoneInstance ReadInstance(const Poco::JSON::Object& entry)
{
    ZoneInstance instance;
    instance.id = ReadUnsigned(entry, "id", std::numeric_limits<std::uint64_t>::max());
    instance.code = ReadString(entry, "code");
    // The flag starts from the length and can only turn false in the loop. The test below stops at
    // a false flag, so code[0] is read only when there are three characters. The range 0x21 to
    // 0x7E leaves out the space and control characters.
    bool printable = instance.code.size() == 3;
    for (const char c : instance.code)
        printable = printable && c >= 0x21 && c <= 0x7E;
    // 'Z' opens the zone codes.
    if (!printable || instance.code[0] == 'Z')
        throw FieldError{"code: \"" + instance.code + "\" is not three printable characters other than a zone code"};
    // Required, and 0 is allowed; such an instance can have no spawn points, because the test
    // below compares their number with this capacity.
    instance.capacity = static_cast<std::uint32_t>(ReadUnsigned(entry, "capacity", 65535));
    const Poco::JSON::Array::Ptr residents = ReadArray(entry, "residents", false);
    for (std::size_t i = 0; i < residents->size(); ++i) {
        Poco::JSON::Object::Ptr holder;
        instance.residents.push_back(ReadResident(EntryObject(*residents, i, "residents", holder)));
    }
    const Poco::JSON::Array::Ptr spawns = ReadArray(entry, "spawns", false);
    // A spawn point a session: more than the capacity would never be taken.
    if (spawns->size() > instance.capacity)
        throw FieldError{"spawns: more points than the capacity"};
    for (std::size_t i = 0; i < spawns->size(); ++i) {
        Poco::JSON::Object::Ptr holder;
        instance.spawns.push_back(ReadSpawnPoint(EntryObject(*spawns, i, "spawns", holder)));
    }
    return instance;
}

Zone ReadZone(const Poco::JSON::Object& entry)
{
    Zone zone;
    zone.id = static_cast<std::uint16_t>(ReadUnsigned(entry, "id", 65535));
    zone.name = ReadString(entry, "name");
    // The list must be present but may be empty. Ids and codes are not compared here, since they
    // have to be unique over all zones, which CheckZones can see.
    const Poco::JSON::Array::Ptr instances = ReadArray(entry, "instances", true);
    for (std::size_t i = 0; i < instances->size(); ++i) {
        Poco::JSON::Object::Ptr holder;
        zone.instances.push_back(ReadInstance(EntryObject(*instances, i, "instances", holder)));
    }
    return zone;
}

// Instance ids and codes are unique across zones, no code is a served
// service's, and every resident is a canned avatar of no account.
bool CheckZones(const CannedData& data, std::string& reason)
{
    // These sets live outside the zone loop, so an id or code is refused whether it repeats within
    // one zone or in another.
    std::set<std::uint64_t> ids;
    std::set<std::string> codes;
    // Gathered up front from all accounts, so that each resident needs one lookup instead of a
    // walk through the accounts.
    std::set<std::uint32_t> owned;
    for (const auto& account : data.accounts)
        owned.insert(account.second.avatars.begin(), account.second.avatars.end());
    for (const auto& entry : data.zones) {
        const std::string zone = "zone " + std::to_string(entry.first);
        for (const ZoneInstance& instance : entry.second.instances) {
            if (!ids.insert(instance.id).second || !codes.insert(instance.code).second) {
                reason = zone + ": instance " + std::to_string(instance.id) + " repeats an earlier id or code";
                return false;
            }
            // The served codes come from the settings, so those must be loaded before this runs.
            // The four codes written out here are refused even when the settings give no version
            // for them.
            if (data.server.serviceVersions.count(instance.code) || instance.code == "MEW" || instance.code == "INV" ||
                instance.code == "VEH" || instance.code == "JPX") {
                reason = zone + ": instance code " + instance.code + " is a service code";
                return false;
            }
            for (const Resident& resident : instance.residents) {
                // Both conditions are needed: the avatar must exist, and no account may own it.
                // This relies on the avatars and accounts being loaded already.
                if (!data.FindAvatar(resident.avatarId) || owned.count(resident.avatarId)) {
                    reason = zone + ": resident " + std::to_string(resident.avatarId) +
                             " is not an avatar of avatars.json outside the accounts";
                    return false;
                }
            }
        }
    }
    return true;
}

// Every avatar of an account exists, and belongs to that account alone.
bool CheckOwnership(const CannedData& data, std::string& reason)
{
    // Maps each avatar id to the login that claimed it first, so that the message can name both
    // accounts.
    std::map<std::uint32_t, std::string> owners;
    for (const auto& entry : data.accounts) {
        for (const std::uint32_t id : entry.second.avatars) {
            if (!data.FindAvatar(id)) {
                reason = entry.first + ": avatar " + std::to_string(id) + " is not in avatars.json";
                return false;
            }
            // A failed emplace leaves the earlier login in place, which is what owners[id] then
            // reads. An id listed twice in one account fails here too, with the same login named
            // on both sides.
            if (!owners.emplace(id, entry.first).second) {
                reason = entry.first + ": avatar " + std::to_string(id) + " belongs to " + owners[id] + " too";
                return false;
            }
        }
    }
    return true;
}

// Back-end records: signed values in the range of their wire type.
std::int32_t ReadS32(const Poco::JSON::Object& object, const std::string& key, std::int32_t defaultValue = 0)
{
    // The limits passed to ReadSigned make the cast exact; the default of 0 suits most record
    // fields, and a caller can give another, such as 1 for a quantity.
    return static_cast<std::int32_t>(ReadSigned(object, key, std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max(), defaultValue));
}

std::int64_t ReadS64(const Poco::JSON::Object& object, const std::string& key)
{
    return ReadSigned(object, key, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 0);
}

// A required id of a back-end record.
std::int32_t ReadRecordId(const Poco::JSON::Object& object, const std::string& key)
{
    // ReadS32 would quietly turn an absent id into 0, so presence is tested first. An id of 0 that
    // is written out is accepted.
    if (!object.has(key))
        throw FieldError{key + ": missing"};
    return ReadS32(object, key);
}

JavaNET::InventoryService::Item ReadItem(const Poco::JSON::Object& entry)
{
    JavaNET::InventoryService::Item item;
    // Needed for the same reason as in ReadRecordId: ReadS64 gives 0 for an absent key, and ids
    // must be stated because slots refer to items by them.
    if (!entry.has("id"))
        throw FieldError{"id: missing"};
    item.id = ReadS64(entry, "id");
    item.typeId = ReadS64(entry, "typeId");
    item.kind = static_cast<JavaNET::InventoryService::ItemKind>(ReadS32(entry, "kind"));
    item.quantity = ReadS32(entry, "quantity", 1);
    item.installed = ReadBool(entry, "installed", false);
    item.durability = ReadS32(entry, "durability");
    item.quality = ReadS32(entry, "quality");
    item.acquisitionDateInS = ReadS64(entry, "acquisitionDateInS");
    item.expirationDateInS = ReadS64(entry, "expirationDateInS");
    const Poco::JSON::Object::Ptr bonuses = ReadObject(entry, "bonuses", false);
    for (const std::string& id : bonuses->getNames())
        item.bonuses[static_cast<std::int32_t>(ReadId(id, "bonuses"))] = ReadS32(*bonuses, id);
    item.isSellable = ReadBool(entry, "isSellable", false);
    item.isBound = ReadBool(entry, "isBound", false);
    // Read as a number and limited to 0 to 2 before the cast, so that no other value enters the
    // enum. An absent key means 2.
    const std::int32_t binding = ReadS32(entry, "bindingBehaviour", 2);
    if (binding < 0 || binding > 2)
        throw FieldError{"bindingBehaviour: not 0, 1 or 2"};
    item.bindingBehaviour = static_cast<JavaNET::InventoryService::BindingBehaviour>(binding);
    return item;
}

CannedInventory ReadInventory(const Poco::JSON::Object& entry)
{
    CannedInventory inventory;
    // The owner is stored unsigned but limited to the signed 32-bit range: 2147483647 is the
    // highest id accepted.
    inventory.owner = static_cast<std::uint32_t>(ReadUnsigned(entry, "owner", std::numeric_limits<std::int32_t>::max()));
    const Poco::JSON::Array::Ptr items = ReadArray(entry, "items", false);
    // Holds positions in `items`, not pointers, because the vector may move its elements as it
    // grows. The same map finds repeated item ids.
    std::map<std::int64_t, std::size_t> byId;
    for (std::size_t i = 0; i < items->size(); ++i) {
        Poco::JSON::Object::Ptr holder;
        inventory.items.push_back(ReadItem(EntryObject(*items, i, "items", holder)));
        if (!byId.emplace(inventory.items.back().id, i).second)
            throw FieldError{"items: item " + std::to_string(inventory.items.back().id) + " twice"};
    }
    // Slots are read after the items, because a slot names its item by id and the lookup below
    // needs the full index.
    const Poco::JSON::Array::Ptr slots = ReadArray(entry, "slots", false);
    std::set<std::int32_t> slotIds;
    for (std::size_t i = 0; i < slots->size(); ++i) {
        Poco::JSON::Object::Ptr holder;
        const Poco::JSON::Object& object = EntryObject(*slots, i, "slots", holder);
        CannedSlot canned;
        JavaNET::InventoryService::Slot& slot = canned.slot;
        slot.id = ReadRecordId(object, "id");
        if (!slotIds.insert(slot.id).second)
            throw FieldError{"slots: slot " + std::to_string(slot.id) + " twice"};
        slot.typeId = ReadS32(object, "typeId");
        slot.type = ReadString(object, "type", "");
        slot.flag = ReadBool(object, "flag", false);
        slot.extra1 = ReadS32(object, "extra1");
        slot.extra2 = ReadS32(object, "extra2");
        canned.activity = ReadString(object, "activity", "");
        const std::int64_t item = ReadS64(object, "item");
        // Item 0, or no "item" key at all, means an empty slot. An item whose id is 0 can
        // therefore be listed but not put in a slot.
        if (item != 0) {
            const auto found = byId.find(item);
            // Any other id has to belong to this same owner; an item of another inventory is
            // refused, as is an unknown one.
            if (found == byId.end())
                throw FieldError{"slots: item " + std::to_string(item) + " of slot " + std::to_string(slot.id) +
                                 " is not an item of the owner"};
            slot.equippedItem = inventory.items[found->second];
        }
        inventory.slots.push_back(canned);
    }
    return inventory;
}

// An absent key gives 0. The value stays a double, unlike in ReadFloat, so no precision is lost on
// the way to a quest detail.
double ReadDouble(const Poco::JSON::Object& object, const std::string& key)
{
    if (!object.has(key))
        return 0;
    const Poco::Dynamic::Var value = object.get(key);
    if (!value.isNumeric() || value.isString() || value.isBoolean())
        throw FieldError{key + ": not a number"};
    return value.convert<double>();
}

// Only the quest's own id is required. Details, objectives and rewards may be absent and are then
// empty; when present they keep the order of the file.
CannedQuest ReadQuest(const Poco::JSON::Object& entry)
{
    CannedQuest canned;
    canned.quest.id = ReadRecordId(entry, "id");
    const Poco::JSON::Array::Ptr details = ReadArray(entry, "details", false);
    for (std::size_t i = 0; i < details->size(); ++i) {
        Poco::JSON::Object::Ptr holder;
        const Poco::JSON::Object& object = EntryObject(*details, i, "details", holder);
        JavaNET::QuestService::QuestDetail detail;
        detail.id = ReadS32(object, "id");
        detail.type = static_cast<JavaNET::QuestService::QuestDetailType>(ReadS32(object, "type"));
        detail.number = ReadS32(object, "number");
        detail.value = ReadDouble(object, "value");
        detail.text = ReadString(object, "text", "");
        canned.quest.details.push_back(detail);
    }
    for (const std::uint32_t objective : ReadIds(entry, "objectives")) {
        // ReadIds allows the full unsigned range, but objectives are stored signed. 2147483647 is
        // the last one accepted; 2147483648 would turn negative in the cast.
        if (objective > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
            throw FieldError{"objectives: " + std::to_string(objective) + " is out of range"};
        canned.objectives.push_back(static_cast<std::int32_t>(objective));
    }
    const Poco::JSON::Array::Ptr rewards = ReadArray(entry, "rewards", false);
    for (std::size_t i = 0; i < rewards->size(); ++i) {
        Poco::JSON::Object::Ptr holder;
        const Poco::JSON::Object& object = EntryObject(*rewards, i, "rewards", holder);
        JavaNET::QuestService::UnifiedReward reward;
        reward.Icon = ReadString(object, "icon", "");
        reward.Quantity = ReadS32(object, "quantity");
        const std::int32_t type = ReadS32(object, "type");
        // The range is checked while the value is still a plain number, so the cast below yields
        // only types 0 to 16.
        if (type < 0 || type > 16)
            throw FieldError{"rewards: type " + std::to_string(type) + " is not 0 to 16"};
        reward.Type = static_cast<JavaNET::QuestService::UnifiedRewardType>(type);
        reward.TranslationKey = ReadString(object, "translationKey", "");
        reward.typeId = ReadS64(object, "typeId");
        canned.rewards.push_back(reward);
    }
    return canned;
}

// Every owner of items.json is an avatar of avatars.json.
bool CheckInventories(const CannedData& data, std::string& reason)
{
    // The map is walked in id order, so with several unknown owners the lowest id is the one
    // reported.
    for (const auto& entry : data.inventories)
        if (!data.FindAvatar(entry.first)) {
            reason = "owner " + std::to_string(entry.first) + " is not an avatar of avatars.json";
            return false;
        }
    return true;
}

// Joins reading and parsing for any parser of the form (text, target, reason). The parser does not
// run when the file could not be read, so `reason` keeps the message of the step that failed.
template <class Parse, class Target>
bool LoadFile(const std::string& path, Parse parse, Target& target, std::string& reason)
{
    std::string text;
    return ReadFile(path, text, reason) && parse(text, target, reason);
}

} // namespace

bool ParseServerSettings(const std::string& text, ServerSettings& out, std::string& reason)
{
    return ParseGuarded(reason, [&] {
        const Poco::JSON::Object::Ptr root = ParseObject(text);
        ServerSettings settings;
        settings.partitionBase = static_cast<std::uint32_t>(
            ReadUnsigned(*root, "partitionBase", std::numeric_limits<std::uint32_t>::max()));
        settings.connectionTicket = ReadString(*root, "connectionTicket");
        // The date is unsigned but kept within the signed 64-bit range, so it can also be handled
        // as a signed number.
        settings.serverDate = ReadUnsigned(*root, "serverDate", std::numeric_limits<std::int64_t>::max());
        // From 1 to 65535 sessions, 64 when absent. ReadUnsigned checks only the upper end, hence
        // the separate test for 0.
        settings.sessionLimit = static_cast<std::uint32_t>(ReadUnsigned(*root, "sessionLimit", 65535, 64));
        if (settings.sessionLimit == 0)
            throw FieldError{"sessionLimit: 0 would refuse every stream"};
        // In milliseconds: 5 seconds when absent, one hour at most.
        settings.loginDeadlineMs = static_cast<std::uint32_t>(ReadUnsigned(*root, "loginDeadlineMs", 3600000, 5000));
        settings.serviceVersions = ReadVersions(*root, "serviceVersions");
        settings.basePath = ReadString(*root, "basePath", "/services");
        // An empty path is allowed, and testing for it first keeps the reads of the first and last
        // character valid. "/services" passes; "/services/" and a lone "/" fail because of the
        // trailing slash.
        if (!settings.basePath.empty()
            && (settings.basePath[0] != '/' || settings.basePath.back() == '/'
                || settings.basePath.find_first_of(" ?#%\\\"") != std::string::npos))
            throw FieldError{"basePath: a path from \"/\" without a trailing \"/\", spaces, \"?\" or \"#\""};
        // Assigned only after the last check, so a refused text leaves the caller's settings as
        // they were. The other parsers end in the same way.
        out = settings;
    });
}

// The shared shape of the files that hold one list: `readEntry` turns an object into a record and
// `keyOf` takes the map key from that record. The key comes from the finished record, so a changed
// value such as a normalized login is what gets compared.
template <class Entry, class Key, class ReadEntry, class KeyOf>
bool ParseEntries(const std::string& text, const std::string& listKey, std::map<Key, Entry>& out,
                  std::string& reason, ReadEntry readEntry, KeyOf keyOf)
{
    return ParseGuarded(reason, [&] {
        const Poco::JSON::Object::Ptr root = ParseObject(text);
        const Poco::JSON::Array::Ptr list = ReadArray(*root, listKey, true);
        // Entries gather in a local map and reach `out` only when the whole list is good; one bad
        // entry refuses the file.
        std::map<Key, Entry> entries;
        for (std::size_t i = 0; i < list->size(); ++i) {
            Poco::JSON::Object::Ptr holder;
            const Entry entry = readEntry(EntryObject(*list, i, listKey, holder));
            if (!entries.emplace(keyOf(entry), entry).second)
                throw FieldError{listKey + ": entry " + std::to_string(i) + " repeats an earlier one"};
        }
        out = entries;
    });
}

bool ParseZones(const std::string& text, std::map<std::uint16_t, Zone>& out, std::string& reason)
{
    return ParseEntries(text, "zones", out, reason, ReadZone, [](const Zone& z) { return z.id; });
}

bool ParseAccounts(const std::string& text, std::map<std::string, Account>& out, std::string& reason)
{
    return ParseEntries(text, "accounts", out, reason, ReadAccount, [](const Account& a) { return a.login; });
}

bool ParseAvatars(const std::string& text, std::map<std::uint32_t, CannedAvatar>& out, std::string& reason)
{
    return ParseEntries(text, "avatars", out, reason, ReadAvatar,
                        [](const CannedAvatar& a) { return a.characteristics.avatarId; });
}

// One entry holds the complete inventory of an owner. A second entry for the same owner is
// refused, not merged with the first.
bool ParseItems(const std::string& text, std::map<std::uint32_t, CannedInventory>& out, std::string& reason)
{
    return ParseEntries(text, "owners", out, reason, ReadInventory, [](const CannedInventory& i) { return i.owner; });
}

bool ParseQuests(const std::string& text, std::map<std::int32_t, CannedQuest>& out, std::string& reason)
{
    return ParseEntries(text, "quests", out, reason, ReadQuest, [](const CannedQuest& q) { return q.quest.id; });
}

// The login is compared exactly with the normalized keys. As with the other Find methods, the
// result is null when nothing matches, and otherwise points into the table, so it must not be kept
// after the table is replaced.
const Account* CannedData::FindAccount(const std::string& login) const
{
    const auto found = accounts.find(login);
    return found == accounts.end() ? nullptr : &found->second;
}

const CannedAvatar* CannedData::FindAvatar(std::uint32_t id) const
{
    const auto found = avatars.find(id);
    return found == avatars.end() ? nullptr : &found->second;
}

const Zone* CannedData::FindZone(std::uint16_t id) const
{
    const auto found = zones.find(id);
    return found == zones.end() ? nullptr : &found->second;
}

const CannedInventory* CannedData::FindInventory(std::uint32_t owner) const
{
    const auto found = inventories.find(owner);
    return found == inventories.end() ? nullptr : &found->second;
}

const CannedQuest* CannedData::FindQuest(std::int32_t id) const
{
    const auto found = quests.find(id);
    return found == quests.end() ? nullptr : &found->second;
}

// Zones are keyed by id, so a code has to be searched for through their instances. After
// CheckZones a code occurs once, which makes the first match the only one. When nothing matches,
// `zone` and `instance` are left untouched.
bool CannedData::FindInstance(const std::string& code, const Zone*& zone, const ZoneInstance*& instance) const
{
    for (const auto& entry : zones)
        for (const ZoneInstance& candidate : entry.second.instances)
            if (candidate.code == code) {
                zone = &entry.second;
                instance = &candidate;
                return true;
            }
    return false;
}

namespace {

// With 'S' this accepts "SSa" to "SSz", with 'M' "MSa" to "MSz". The small last letter keeps lobby
// codes apart from the service codes, which IsServiceCode limits to capitals.
bool IsLobbyCode(const std::string& code, char first)
{
    return code.size() == 3 && code[0] == first && code[1] == 'S' && code[2] >= 'a' && code[2] <= 'z';
}

} // namespace

const LobbySport* LobbySettings::FindByCode(const std::string& code) const
{
    const auto found = sports.find(code);
    return found == sports.end() ? nullptr : &found->second;
}

// The map is keyed by the sport's own code, so the match code needs a walk through the entries.
// ParseLobby uses this as its test for repeated match codes.
const LobbySport* LobbySettings::FindByMatchCode(const std::string& code) const
{
    for (const auto& entry : sports)
        if (entry.second.matchCode == code)
            return &entry.second;
    return nullptr;
}

bool ParseLobby(const std::string& text, LobbySettings& out, std::string& reason)
{
    return ParseGuarded(reason, [&] {
        const Poco::JSON::Object::Ptr root = ParseObject(text);
        LobbySettings lobby;
        const Poco::JSON::Array::Ptr list = ReadArray(*root, "sports", true);
        for (std::size_t i = 0; i < list->size(); ++i) {
            Poco::JSON::Object::Ptr holder;
            const Poco::JSON::Object& entry = EntryObject(*list, i, "sports", holder);
            LobbySport sport;
            sport.name = ReadString(entry, "name");
            sport.code = ReadString(entry, "code");
            sport.matchCode = ReadString(entry, "match");
            sport.writer = ReadString(entry, "writer", "");
            if (!IsLobbyCode(sport.code, 'S') || !IsLobbyCode(sport.matchCode, 'M'))
                throw FieldError{"sports: entry " + std::to_string(i) + ": codes are \"SS\" and \"MS\" and a letter"};
            // An empty writer name is allowed. A name that is given must be known to
            // FindStartLoadWriter, so a misspelt one fails while loading and not when a match
            // starts.
            if (!sport.writer.empty() && !FindStartLoadWriter(sport.writer))
                throw FieldError{"sports: entry " + std::to_string(i) + ": no start-load writer \"" + sport.writer + "\""};
            // The match code is looked up among the sports already added, then emplace catches a
            // repeated sport code. The two kinds cannot clash with each other, because their first
            // letters differ.
            if (lobby.FindByMatchCode(sport.matchCode) || !lobby.sports.emplace(sport.code, sport).second)
                throw FieldError{"sports: entry " + std::to_string(i) + " repeats a code"};
        }
        lobby.roomsPerSport = static_cast<std::uint32_t>(ReadUnsigned(*root, "roomsPerSport", 1024, 32));
        lobby.roomsPerSession = static_cast<std::uint32_t>(ReadUnsigned(*root, "roomsPerSession", 16, 1));
        lobby.startDelayMs = static_cast<std::uint32_t>(ReadUnsigned(*root, "startDelayMs", 600000, 3000));
        lobby.startingStatusMarginMs =
            static_cast<std::uint32_t>(ReadUnsigned(*root, "startingStatusMarginMs", 600000, 10000));
        lobby.keepAlivePeriodMs = static_cast<std::uint32_t>(ReadUnsigned(*root, "keepAlivePeriodMs", 60000, 1000));
        // ReadUnsigned limits only the upper end, so the lower one is tested here; together they
        // allow 10 to 60000 ms.
        if (lobby.keepAlivePeriodMs < 10)
            throw FieldError{"keepAlivePeriodMs: 10 at least"};
        // ReadObject gives an empty object for an absent optional key, so this block runs in
        // either case. Each default is the value `lobby` already holds, so absent keys change
        // nothing.
        if (const Poco::JSON::Object::Ptr lag = ReadObject(*root, "lagManager", false)) {
            lobby.maxAuthorizedPingMs =
                static_cast<std::uint32_t>(ReadUnsigned(*lag, "maxAuthorizedPingMs", 60000, lobby.maxAuthorizedPingMs));
            lobby.lagReportPeriodMs =
                static_cast<std::uint32_t>(ReadUnsigned(*lag, "reportPeriodMs", 600000, lobby.lagReportPeriodMs));
            lobby.finishMarginMs =
                static_cast<std::uint32_t>(ReadUnsigned(*lag, "finishMarginMs", 60000, lobby.finishMarginMs));
        }
        out = lobby;
    });
}

bool ParseTennisMatch(const std::string& text, TennisMatchData& out, std::string& reason)
{
    return ParseGuarded(reason, [&] {
        const std::uint64_t u32 = std::numeric_limits<std::uint32_t>::max();
        const std::int64_t s32min = std::numeric_limits<std::int32_t>::min();
        const std::int64_t s32max = std::numeric_limits<std::int32_t>::max();
        const Poco::JSON::Object::Ptr root = ParseObject(text);
        TennisMatchData match;
        // The object must be there but may be empty, as every rule in it has a default.
        const Poco::JSON::Object::Ptr rules = ReadObject(*root, "rules", true);
        Racqel::GameRules& r = match.rules;
        // Each default is read back from the freshly built rules, so the file overrides just the
        // rules it names and the defaults stay in one place, GameRules.
        r.SetGameType(static_cast<std::int32_t>(ReadSigned(*rules, "gameType", s32min, s32max, r.GetGameType())));
        r.SetWinningGames(static_cast<std::uint32_t>(ReadUnsigned(*rules, "winningGames", u32, r.GetWinningGames())));
        r.SetWinningSets(static_cast<std::uint32_t>(ReadUnsigned(*rules, "winningSets", u32, r.GetWinningSets())));
        r.SetUseTwoGameDifference(ReadBool(*rules, "useTwoGameDifference", r.UsesTwoGameDifference()));
        r.SetUseTieBreak(ReadBool(*rules, "useTieBreak", r.UsesTieBreak()));
        r.SetTieBreakPoints(static_cast<std::uint32_t>(ReadUnsigned(*rules, "tieBreakPoints", u32, r.GetTieBreakPoints())));
        r.SetAILevel(static_cast<std::uint32_t>(ReadUnsigned(*rules, "aiLevel", u32, r.GetAILevel())));
        r.SetMissionId(static_cast<std::uint32_t>(ReadUnsigned(*rules, "missionId", u32, r.GetMissionId())));
        r.SetTimeLimit(static_cast<std::uint32_t>(ReadUnsigned(*rules, "timeLimit", u32, r.GetTimeLimit())));
        r.SetGroundType(static_cast<std::int32_t>(ReadSigned(*rules, "groundType", s32min, s32max, r.GetGroundType())));
        match.dictionaryVersion = static_cast<std::uint32_t>(ReadUnsigned(*root, "dictionaryVersion", u32, 1));
        const Poco::JSON::Object::Ptr ai = ReadObject(*root, "aiList", false);
        // Member names are ids again, as in the avatar attributes. The values have no default, so
        // a null one is refused.
        for (const std::string& key : ai->getNames())
            match.aiList[ReadId(key, "aiList")] = static_cast<std::uint32_t>(ReadUnsigned(*ai, key, u32));
        const Poco::JSON::Array::Ptr steps = ReadArray(*root, "healthSteps", false);
        for (std::size_t i = 0; i < steps->size(); ++i) {
            Poco::JSON::Object::Ptr holder;
            const Poco::JSON::Object& entry = EntryObject(*steps, i, "healthSteps", holder);
            NFW::Common::HealthStateStep step;
            // ReadSigned limits the state to 0 to 16 before the cast to the enum. The steps are
            // stored in file order and not sorted by their upper limit.
            step.state = static_cast<NFW::Common::HealthState>(ReadSigned(entry, "state", 0, 16, 0));
            step.upperStep = entry.has("upperStep") ? ReadFloat(entry.get("upperStep"), "upperStep") : 0.0f;
            step.extra = entry.has("extra") ? ReadFloat(entry.get("extra"), "extra") : 0.0f;
            match.healthSteps.push_back(step);
        }
        out = match;
    });
}

// Settings, avatars and accounts must load; the other files may be absent. On failure `file` names
// the file at fault and `reason` says why, while `out` keeps its former content.
bool LoadCannedData(const std::string& folder, CannedData& out, std::string& file, std::string& reason)
{
    CannedData data;
    // Set before each attempt, so that it already names the right file when a step returns false.
    file = folder + "/server.json";
    if (!LoadFile(file, ParseServerSettings, data.server, reason))
        return false;
    // Avatars come before accounts, zones and inventories, since the checks on those three look
    // avatars up in `data`.
    file = folder + "/avatars.json";
    if (!LoadFile(file, ParseAvatars, data.avatars, reason))
        return false;
    file = folder + "/accounts.json";
    if (!LoadFile(file, ParseAccounts, data.accounts, reason) || !CheckOwnership(data, reason))
        return false;
    file = folder + "/zones.json";
    // A file that cannot be opened counts as absent: its table stays at its default and loading
    // goes on. One that opens but does not parse or pass its check still fails the load.
    // CheckZones needs the settings, avatars and accounts read above.
    if (std::ifstream(file).good() && (!LoadFile(file, ParseZones, data.zones, reason) || !CheckZones(data, reason)))
        return false;
    file = folder + "/items.json";
    if (std::ifstream(file).good() &&
        (!LoadFile(file, ParseItems, data.inventories, reason) || !CheckInventories(data, reason)))
        return false;
    file = folder + "/quests.json";
    if (std::ifstream(file).good() && !LoadFile(file, ParseQuests, data.quests, reason))
        return false;
    file = folder + "/lobby.json";
    if (std::ifstream(file).good() && !LoadFile(file, ParseLobby, data.lobby, reason))
        return false;
    file = folder + "/match/tennis.json";
    if (std::ifstream(file).good() && !LoadFile(file, ParseTennisMatch, data.tennis, reason))
        return false;
    // Everything was gathered in a local object, so the caller sees either the complete new data
    // or none of it.
    out = data;
    return true;
}

} // namespace BriskServer
