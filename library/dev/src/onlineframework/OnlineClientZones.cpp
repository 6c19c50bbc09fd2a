/*
 * Loads CityZone.cfg into a map from zone name to id, a set of instance selection limits and the
 * visibility perimeter of the zone client. The file lists zones the other way round, with the id
 * as key and the name as value, so ReadCityZone turns each entry about. GetZoneId and GetZoneName
 * only look at that map and never load the file themselves. A section must be selected with
 * SetSection before its keys are listed or read.
 */
#include <cstdlib>
#include <map>
#include <set>

#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/ValuelessKeysSkipped.h"

namespace OnlineFramework {

namespace {

// Strict: digits only, within 32 bits; the reason otherwise.
bool ParseZoneId(const std::string& text, std::uint32_t& out, std::string& error)
{
    // Without this test an empty text would pass the loop untouched and count as zone 0.
    if (text.empty()) {
        error = "empty zone id";
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            error = "not an unsigned decimal number";
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit value cannot wrap however long the text is:
        // "4294967295" passes, "4294967296" stops here.
        if (value > 0xFFFFFFFFull) {
            error = "out of range";
            return false;
        }
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

std::map<std::string, std::string> ReadSectionTexts(SYS_Option& options)
{
    std::set<std::string> keys;
    options.ListKeys(keys);
    std::map<std::string, std::string> values;
    for (const std::string& key : keys)
        values[key] = options.GetString(key, std::string());
    return values;
}

// The decimal value of the text as atoi reads it, cut to 16 bits; a missing
// key or a text without a number gives 0.
std::uint16_t Limit(const std::map<std::string, std::string>& values, const char* key)
{
    const auto found = values.find(key);
    if (found == values.end())
        return 0;
    // "70000" gives 4464 (70000 - 65536), "-1" gives 65535 and "12abc" gives 12.
    const long long value = std::strtoll(found->second.c_str(), nullptr, 10);
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value));
}

} // namespace

void OnlineClient::ReadCityZoneConfig()
{
    SYS_Option options;
    {
        // A zone without a name adds nothing: the rest of the file still counts.
        const SYS::ValuelessKeysSkipped skipped;
        // When loading fails, the names, limits and perimeter keep their earlier values.
        if (!options.Load("CityZone.cfg"))
            return;
    }
    if (options.SetSection("Zone")) {
        std::set<std::string> keys;
        options.ListKeys(keys);
        for (const std::string& key : keys)
            ReadCityZone(key, options);
    }
    if (options.SetSection("InstanceSelection")) {
        const std::map<std::string, std::string> values = ReadSectionTexts(options);
        // Once the section exists all its limits are overwritten, and a key left out sets 0;
        // without the section they stay as they are.
        instanceSelection._sizeOfLastInstancePopulationList = Limit(values, "SizeOfLastInstancePopulationList");
        instanceSelection._groupListSizeLimit = Limit(values, "GroupListSizeLimit");
        instanceSelection._friendListSizeLimit = Limit(values, "FriendListSizeLimit");
        instanceSelection._clubListSizeLimit = Limit(values, "ClubListSizeLimit");
        instanceSelection._teamListSizeLimit = Limit(values, "TeamListSizeLimit");
        instanceSelection._numberOfChatterToReturn = Limit(values, "NumberOfChatterToReturn");
        instanceSelection._blockedListSizeLimit = Limit(values, "BlockedListSizeLimit");
    }
    if (options.SetSection("ExtendedVisibility")) {
        const std::map<std::string, std::string> values = ReadSectionTexts(options);
        const auto found = values.find("VisibilityPerimeterSize");
        const long long perimeter = found == values.end() ? 0 : std::strtoll(found->second.c_str(), nullptr, 10);
        zoneClient.SetVisibilityPerimeterSize(static_cast<std::uint32_t>(static_cast<std::uint64_t>(perimeter)));
    }
}

void OnlineClient::ReadCityZone(const std::string& key, SYS_Option& options)
{
    const std::string name = options.GetString(key, std::string("none"));
    // Tested before the id is parsed, so an unnamed entry with a bad id is not logged.
    if (name.empty() || name == "none")
        return;
    std::uint32_t id = 0;
    std::string error;
    if (!ParseZoneId(key, id, error)) {
        SYS_LOG_ERROR(GetLogger(), "OnlineClient", "Bad zone id '%s' (%s)", key.c_str(), error.c_str());
        return;
    }
    // If two ids share a name, the last one read wins. Keys come in text order, "10" before "9",
    // so 9 would stay.
    zoneNames[name] = id;
}

std::uint32_t OnlineClient::GetZoneId(const std::string& name) const
{
    // An unknown name gives 0, which a caller cannot tell from a zone listed under id 0.
    const auto found = zoneNames.find(name);
    return found == zoneNames.end() ? 0 : found->second;
}

std::string OnlineClient::GetZoneName(std::uint32_t id) const
{
    // Walks the whole map in name order; if two names carry the same id, the alphabetically first
    // is returned.
    for (const auto& [name, zoneId] : zoneNames)
        if (zoneId == id)
            return name;
    return std::string();
}

} // namespace OnlineFramework
