/*
 * Copies the scripts' chat window state from a Lua table into native containers and writes it back
 * as a new table. BuildFromLua drops an earlier state, fills one container per sub-table and then
 * reads the single fields; BuildLuaTable does the reverse once the stored flag is set. Reading is
 * tolerant: a sub-table that is missing or of the wrong type is skipped, in some cases with an
 * error in the log, and the rest is still read. Field names and number conversions must agree on
 * both sides, because a table written here may be read here again.
 */
#include "library/dev/src/onlineframework/ChatManagerSerializer.h"

#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

namespace {

constexpr char kSerializerSource[] = "ChatManagerSerializer";

using implementation::SerializedChatMessage;
using implementation::SerializedChatTabInfo;
using implementation::SerializedGMCityData;
using implementation::SerializedWhisperData;

// table[index]; a failing "__index" of the script is reported and gives nil.
LuaPlus::LuaObject SerializedElement(const LuaPlus::LuaObject& table, int index)
{
    try {
        return table.GetByIndex(index);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
    return LuaPlus::LuaObject();
}

// Takes the length from the Lua string, so a key with NUL bytes is kept whole. The callers test
// IsString first.
std::string SerializedKey(const LuaPlus::LuaObject& key)
{
    return std::string(key.GetString(), key.StrLen());
}

// Every pair of the table in its iteration order; a failing walk ends it.
template <class Visit>
void ForEachSerializedPair(const LuaPlus::LuaObject& table, Visit visit)
{
    // The visitor runs inside the try as well, so a LuaException thrown by it also ends the walk;
    // what was collected from earlier pairs stays.
    try {
        for (LuaPlus::LuaTableIterator it(table); it; it.Next())
            visit(it.GetKey(), it.GetValue());
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

// Elements 1, 2, ... up to the first nil.
template <class Visit>
void ForEachSerializedElement(const LuaPlus::LuaObject& table, Visit visit)
{
    // Counts from 1 like a Lua array. A hole ends the list: {a, nil, c} gives a alone, and so does
    // an element whose read failed, as that comes back as nil.
    for (int index = 1;; ++index) {
        const LuaPlus::LuaObject element = SerializedElement(table, index);
        if (element.IsNil())
            return;
        visit(element);
    }
}

// Every number value of the table, in iteration order.
template <class T>
std::vector<T> SerializedNumbers(const LuaPlus::LuaObject& table)
{
    std::vector<T> numbers;
    // Anything but a table gives an empty vector. Values of other types are passed over without
    // ending the walk: {5, "x", 7} gives 5 and 7.
    if (table.IsTable()) {
        ForEachSerializedPair(table, [&](const LuaPlus::LuaObject&, const LuaPlus::LuaObject& value) {
            if (value.IsNumber())
                numbers.push_back(LuaPlus::NumberTo<T>(value.GetNumber()));
        });
    }
    return numbers;
}

// A bad element is logged and gives a default record, which BuildMessageHistory still appends, so
// the messages after it keep their positions.
SerializedChatMessage ChatMessageFromLua(const LuaPlus::LuaObject& value)
{
    SerializedChatMessage record;
    if (!value.IsTable()) {
        SYS_LOG_ERROR(GetLogger(), kSerializerSource,
                      "Trying to create a ChatManagerSerializer::ChatMessage struct from a bad LuaObject : not a table");
        return record;
    }
    LUA::GetTableField(record.avatarId, "avatarId", value);
    LUA::GetTableField(record.channelId, "channelId", value);
    LUA::GetTableField(record.townId, "townId", value);
    LUA::GetTableField(record.message, "message", value);
    LUA::GetTableField(record.name, "name", value);
    // Written back as an unsigned 64-bit number: read the same way, so that a
    // table handed back keeps its value.
    double timeStamp = 0;
    LUA::GetTableField(timeStamp, "timeStamp", value);
    record.timeStamp = static_cast<std::int64_t>(LuaPlus::TruncateToUInt64(timeStamp));
    LUA::GetTableField(record.color, "color", value);
    LUA::GetTableField(record.isLocal, "isLocal", value);
    LUA::GetTableField(record.isFriend, "isFriend", value);
    LUA::GetTableField(record.gamemaster, "gamemaster", value);
    return record;
}

// Has no table test of its own: BuildChatTabInfos passes in tables only.
SerializedChatTabInfo ChatTabInfoFromLua(const LuaPlus::LuaObject& value)
{
    SerializedChatTabInfo record;
    LUA::GetTableField(record.defaultChannelId, "defaultChannelId", value);
    LUA::GetTableField(record.displayedName, "displayedName", value);
    LUA::GetTableField(record.name, "name", value);
    LUA::GetTableField(record.hasCloseButton, "hasCloseButton", value);
    LUA::GetTableField(record.isCustomTab, "isCustomTab", value);
    LUA::GetTableField(record.maxHistorySize, "maxHistorySize", value);
    record.displayedChannels = SerializedNumbers<std::int32_t>(GetLuaField(value, "displayedChannels"));
    const LuaPlus::LuaObject blink = GetLuaField(value, "blinkTabOnReceive");
    if (blink.IsTable()) {
        ForEachSerializedPair(blink, [&](const LuaPlus::LuaObject& key, const LuaPlus::LuaObject& flag) {
            // Pairs of other types are dropped; a "blinkTabOnReceive" that is no table leaves the
            // map empty.
            if (key.IsString() && flag.IsBoolean())
                record.blinkTabOnReceive[SerializedKey(key)] = flag.GetBoolean();
        });
    }
    // The table written back names it without the "s": a table handed back a
    // second time keeps its history.
    LuaPlus::LuaObject history = GetLuaField(value, "usedChannelsHistory");
    // The second name is tried only when the first is nil. If both are present the one with the
    // "s" wins, and a first value that is neither nil nor a table gives an empty history.
    if (history.IsNil())
        history = GetLuaField(value, "usedChannelHistory");
    record.usedChannelsHistory = SerializedNumbers<std::uint32_t>(history);
    return record;
}

// Like ChatMessageFromLua, a bad element is logged and still yields a default record for the list.
SerializedWhisperData WhisperDataFromLua(const LuaPlus::LuaObject& value)
{
    SerializedWhisperData record;
    if (!value.IsTable()) {
        SYS_LOG_ERROR(GetLogger(), kSerializerSource,
                      "Trying to create a ChatManagerSerializer::WhisperData struct from a bad LuaObject : not a table");
        return record;
    }
    LUA::GetTableField(record.avatarId, "avatarId", value);
    LUA::GetTableField(record.panelName, "panelName", value);
    LUA::GetTableField(record.recipientName, "recipientName", value);
    LUA::GetTableField(record.wasTabCreated, "wasTabCreated", value);
    return record;
}

// A bad element gives a default record without a log entry.
SerializedGMCityData GMCityDataFromLua(const LuaPlus::LuaObject& value)
{
    SerializedGMCityData record;
    if (value.IsTable()) {
        LUA::GetTableField(record.townId, "townId", value);
        LUA::GetTableField(record.name, "name", value);
    }
    return record;
}

// A Lua string of any bytes, NULs included.
LuaPlus::LuaObject SerializedText(LuaPlus::LuaState* state, const std::string& text)
{
    lua_State* L = state->GetCState();
    lua_pushlstring(L, text.data(), text.size());
    // The object must be made before the pop, since it takes its value from the top of the stack.
    // The pop then restores the stack height, which BuildLuaTable relies on to leave the stack as
    // found.
    LuaPlus::LuaObject object(state, -1);
    lua_pop(L, 1);
    return object;
}

// Wraps the number as an object, because SetObject with an object as key wants an object as value
// too; SerializedBoolean does the same for flags.
LuaPlus::LuaObject SerializedNumber(LuaPlus::LuaState* state, double value)
{
    LuaPlus::LuaObject object;
    object.AssignNumber(state, value);
    return object;
}

LuaPlus::LuaObject SerializedBoolean(LuaPlus::LuaState* state, bool value)
{
    LuaPlus::LuaObject object;
    object.AssignBoolean(state, value);
    return object;
}

// Passes the length along, so text with NUL bytes is written whole.
void SetSerializedText(LuaPlus::LuaObject& table, const char* key, const std::string& text)
{
    table.SetString(key, text.data(), static_cast<int>(text.size()));
}

// Writes the values under 1, 2, ... in vector order: {7, 9} becomes [1] = 7, [2] = 9. The table is
// created for an empty vector too, so the scripts find an empty table and not nil.
template <class T>
void WriteSerializedArray(LuaPlus::LuaObject& parent, const char* key, const std::vector<T>& values)
{
    LuaPlus::LuaObject array = parent.CreateTable(key, static_cast<int>(values.size()));
    int index = 0;
    for (const T value : values)
        array.SetNumber(++index, static_cast<double>(value));
}

// Counterpart of ChatMessageFromLua; a field added to one needs the same key in the other.
void WriteChatMessage(LuaPlus::LuaObject& table, const SerializedChatMessage& record)
{
    table.SetNumber("avatarId", record.avatarId);
    table.SetNumber("channelId", record.channelId);
    table.SetNumber("townId", record.townId);
    SetSerializedText(table, "message", record.message);
    // An empty name is left out, so the scripts see nil; reading that back gives the empty name
    // again.
    if (!record.name.empty())
        SetSerializedText(table, "name", record.name);
    // Goes through the unsigned type just as the reader does. Changing one side alone would alter
    // negative values on the way there and back.
    table.SetNumber("timeStamp", LuaPlus::ToLuaNumber(static_cast<std::uint64_t>(record.timeStamp)));
    SetSerializedText(table, "color", record.color);
    table.SetBoolean("isLocal", record.isLocal);
    table.SetBoolean("isFriend", record.isFriend);
    table.SetBoolean("gamemaster", record.gamemaster);
}

// Counterpart of ChatTabInfoFromLua. It needs the state because the blink flags are stored under
// string objects, which keep keys of any bytes whole.
void WriteChatTabInfo(LuaPlus::LuaState* state, LuaPlus::LuaObject& table, const SerializedChatTabInfo& record)
{
    table.SetNumber("defaultChannelId", record.defaultChannelId);
    table.SetNumber("maxHistorySize", record.maxHistorySize);
    SetSerializedText(table, "name", record.name);
    SetSerializedText(table, "displayedName", record.displayedName);
    table.SetBoolean("hasCloseButton", record.hasCloseButton);
    table.SetBoolean("isCustomTab", record.isCustomTab);
    WriteSerializedArray(table, "displayedChannels", record.displayedChannels);
    WriteSerializedArray(table, "usedChannelHistory", record.usedChannelsHistory);
    LuaPlus::LuaObject blink = table.CreateTable("blinkTabOnReceive");
    for (const auto& entry : record.blinkTabOnReceive)
        blink.SetObject(SerializedText(state, entry.first), SerializedBoolean(state, entry.second));
}

} // namespace

void ChatManagerSerializer::BuildFromLua(const LuaPlus::LuaObject& table)
{
    // The list builders append, so without this a second build would hold the entries of both
    // tables.
    if (stored)
        Reset();
    BuildMessageHistory(table);
    BuildTabHistories(table);
    BuildSliderPositions(table);
    BuildChatTabInfos(table);
    BuildWhisperDataManager(table);
    BuildCityDataSourceForGM(table);
    LUA::GetTableField(enableWhisper, "enableWhisper", table);
    LUA::GetTableField(enableEmotes, "enableEmotes", table);
    LUA::GetTableField(hasGroup, "hasGroup", table);
    LUA::GetTableField(currentTabName, "currentTabName", table);
    LUA::GetTableField(clubId, "clubId", table);
    LUA::GetTableField(townId, "townId", table);
    LUA::GetTableField(gmTownId, "GMTownId", table);
    // Set last and regardless of missing sub-tables: after a build from an incomplete table
    // BuildLuaTable still writes the layout, with empty tables in the gaps.
    stored = true;
}

// Without the table the error is logged, the list stays empty and the build goes on with the other
// parts.
void ChatManagerSerializer::BuildMessageHistory(const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject messages = GetLuaField(table, "chatMessages");
    if (!messages.IsTable()) {
        SYS_LOG_ERROR(GetLogger(), kSerializerSource, "No chatMessages table found in serialized data!");
        return;
    }
    ForEachSerializedElement(messages,
                             [&](const LuaPlus::LuaObject& element) { chatMessages.push_back(ChatMessageFromLua(element)); });
}

void ChatManagerSerializer::BuildTabHistories(const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject histories = GetLuaField(table, "tabHistories");
    if (!histories.IsTable()) {
        SYS_LOG_ERROR(GetLogger(), kSerializerSource, "No tabHistory table found in serialized data!");
        return;
    }
    ForEachSerializedPair(histories, [&](const LuaPlus::LuaObject& key, const LuaPlus::LuaObject& value) {
        // Entries without a string key or a table value are skipped, and the walk goes on with the
        // next pair.
        if (!key.IsString() || !value.IsTable())
            return;
        std::vector<std::uint32_t> history;
        for (int index = 1;; ++index) {
            const LuaPlus::LuaObject element = SerializedElement(value, index);
            // Stops at the first element that is no number, unlike SerializedNumbers, which passes
            // over it: {4, 5, "x", 6} gives 4 and 5.
            if (!element.IsNumber())
                break;
            history.push_back(LuaPlus::NumberTo<std::uint32_t>(element.GetNumber()));
        }
        tabHistories[SerializedKey(key)] = std::move(history);
    });
}

// Merges into the positions that Reset leaves in place: a key found again gets the new value, a
// key that is absent now keeps its old one.
void ChatManagerSerializer::BuildSliderPositions(const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject sliders = GetLuaField(table, "scrollValuesList");
    if (!sliders.IsTable()) {
        SYS_LOG_ERROR(GetLogger(), kSerializerSource, "No scrollValuesList table found in serialized data!");
        return;
    }
    ForEachSerializedPair(sliders, [&](const LuaPlus::LuaObject& key, const LuaPlus::LuaObject& value) {
        if (key.IsString() && value.IsNumber())
            sliderPositions[SerializedKey(key)] = value.GetFloat();
    });
}

// The table is optional, so its absence is not logged. Elements that are no tables are dropped and
// later tabs move up: of {tab, 5, tab} two records remain, written back as 1 and 2.
void ChatManagerSerializer::BuildChatTabInfos(const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject infos = GetLuaField(table, "chatTabInfos");
    if (!infos.IsTable())
        return;
    ForEachSerializedElement(infos, [&](const LuaPlus::LuaObject& element) {
        if (element.IsTable())
            chatTabInfos.push_back(ChatTabInfoFromLua(element));
    });
}

void ChatManagerSerializer::BuildWhisperDataManager(const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject manager = GetLuaField(table, "whisperDataManager");
    const LuaPlus::LuaObject list = GetLuaField(manager, "whisperDataList");
    // Covers a missing manager as well as a missing list. The return also skips the count, which
    // then stays 0.
    if (!list.IsTable()) {
        SYS_LOG_ERROR(GetLogger(), kSerializerSource, "No whisperDataManager table found in serialized data!");
        return;
    }
    ForEachSerializedElement(list,
                             [&](const LuaPlus::LuaObject& element) { whisperDataList.push_back(WhisperDataFromLua(element)); });
    // The count is the scripts' own number, carried along as it is and not derived from the length
    // of the list.
    LUA::GetTableField(whisperDataCount, "whisperDataCount", manager);
}

// An optional table, so its absence is not logged. Elements that are no tables still become
// default records.
void ChatManagerSerializer::BuildCityDataSourceForGM(const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject cities = GetLuaField(table, "cityDataSourceForGM");
    if (!cities.IsTable())
        return;
    ForEachSerializedElement(cities,
                             [&](const LuaPlus::LuaObject& element) { gmCityData.push_back(GMCityDataFromLua(element)); });
}

// Without a state the result is an object with no table in it. The stored data is only read, so
// repeated calls each give a separate new table.
LuaPlus::LuaObject ChatManagerSerializer::BuildLuaTable(LuaPlus::LuaState* state) const
{
    LuaPlus::LuaObject table;
    if (!state)
        return table;
    table.AssignNewTable(state);
    if (!stored)
        return table;

    table.SetBoolean("enableWhisper", enableWhisper);
    table.SetBoolean("enableEmotes", enableEmotes);
    table.SetBoolean("hasGroup", hasGroup);
    SetSerializedText(table, "currentTabName", currentTabName);
    table.SetNumber("clubId", clubId);
    table.SetNumber("townId", townId);
    table.SetNumber("GMTownId", gmTownId);

    LuaPlus::LuaObject histories = table.CreateTable("tabHistories");
    for (const auto& entry : tabHistories) {
        LuaPlus::LuaObject array;
        array.AssignNewTable(state, static_cast<int>(entry.second.size()));
        int index = 0;
        for (const std::uint32_t value : entry.second)
            array.SetNumber(++index, value);
        // The array is built on its own and then set under a string object, so that tab names of
        // any bytes survive as keys.
        histories.SetObject(SerializedText(state, entry.first), array);
    }

    LuaPlus::LuaObject manager = table.CreateTable("whisperDataManager");
    LuaPlus::LuaObject whispers = manager.CreateTable("whisperDataList", static_cast<int>(whisperDataList.size()));
    int index = 0;
    for (const SerializedWhisperData& record : whisperDataList) {
        LuaPlus::LuaObject whisper = whispers.CreateTable(++index);
        whisper.SetNumber("avatarId", record.avatarId);
        SetSerializedText(whisper, "panelName", record.panelName);
        SetSerializedText(whisper, "recipientName", record.recipientName);
        whisper.SetBoolean("wasTabCreated", record.wasTabCreated);
    }
    manager.SetNumber("whisperDataCount", whisperDataCount);

    LuaPlus::LuaObject sliders = table.CreateTable("scrollValuesList");
    // The positions are floats, and widening them to double changes no value.
    for (const auto& entry : sliderPositions)
        sliders.SetObject(SerializedText(state, entry.first), SerializedNumber(state, entry.second));

    LuaPlus::LuaObject messages = table.CreateTable("chatMessages", static_cast<int>(chatMessages.size()));
    // The counter is shared by the lists and must restart for each. After three whispers the first
    // message would otherwise land at 4, and a later read, which starts at 1 and stops at nil,
    // would find no messages.
    index = 0;
    for (const SerializedChatMessage& record : chatMessages) {
        LuaPlus::LuaObject message = messages.CreateTable(++index);
        WriteChatMessage(message, record);
    }

    LuaPlus::LuaObject infos = table.CreateTable("chatTabInfos", static_cast<int>(chatTabInfos.size()));
    index = 0;
    for (const SerializedChatTabInfo& record : chatTabInfos) {
        LuaPlus::LuaObject info = infos.CreateTable(++index);
        WriteChatTabInfo(state, info, record);
    }

    // Written only when there are cities; otherwise the key stays nil, which
    // BuildCityDataSourceForGM accepts as no data.
    if (!gmCityData.empty()) {
        LuaPlus::LuaObject cities = table.CreateTable("cityDataSourceForGM", static_cast<int>(gmCityData.size()));
        index = 0;
        for (const SerializedGMCityData& record : gmCityData) {
            LuaPlus::LuaObject city = cities.CreateTable(++index);
            city.SetNumber("townId", record.townId);
            SetSerializedText(city, "name", record.name);
        }
    }
    return table;
}

// Clearing the stored flag also hides the slider positions and tab name that are kept: until the
// next build BuildLuaTable returns an empty table.
void ChatManagerSerializer::Reset()
{
    tabHistories.clear();
    chatMessages.clear();
    whisperDataList.clear();
    chatTabInfos.clear();
    gmCityData.clear();
    enableWhisper = false;
    enableEmotes = false;
    hasGroup = false;
    stored = false;
    clubId = 0;
    townId = 0;
    gmTownId = 0;
    whisperDataCount = 0;
}

} // namespace OnlineFramework
