#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/luaplus/LuaObject.h"

namespace LuaPlus {
class LuaState;
}

namespace OnlineFramework {

namespace implementation {

// Missing fields read as 0, false or empty.
struct SerializedChatMessage
{
    std::int32_t channelId = 0;
    std::uint32_t avatarId = 0;
    std::uint32_t townId = 0;
    std::string name;
    std::string message;
    std::int64_t timeStamp = 0;
    std::string color;
    bool isLocal = false;
    bool isFriend = false;
    bool gamemaster = false;
};

struct SerializedChatTabInfo
{
    std::uint32_t defaultChannelId = 0;
    std::vector<std::uint32_t> usedChannelsHistory;
    std::string name;
    std::string displayedName;
    std::vector<std::int32_t> displayedChannels;
    std::map<std::string, bool> blinkTabOnReceive;
    bool hasCloseButton = false;
    bool isCustomTab = false;
    std::int32_t maxHistorySize = 0;
};

struct SerializedWhisperData
{
    std::uint32_t avatarId = 0;
    std::string panelName;
    std::string recipientName;
    bool wasTabCreated = false;
};

struct SerializedGMCityData
{
    std::uint32_t townId = 0;
    std::string name;
};

} // namespace implementation

// The city's chat window state kept natively while another module runs:
// built from the scripts' table before the switch, handed back as a new
// table of the same layout afterwards.
class ChatManagerSerializer
{
public:
    // A second build resets first; slider positions and the tab name stay.
    void BuildFromLua(const LuaPlus::LuaObject& table);
    // Empty until something was built; the stack is left as found.
    LuaPlus::LuaObject BuildLuaTable(LuaPlus::LuaState* state) const;
    void Reset();
    bool IsStored() const { return stored; }

    const std::map<std::string, std::vector<std::uint32_t>>& GetTabHistories() const { return tabHistories; }
    const std::map<std::string, float>& GetSliderPositions() const { return sliderPositions; }
    const std::list<implementation::SerializedWhisperData>& GetWhisperDataList() const { return whisperDataList; }
    const std::list<implementation::SerializedChatMessage>& GetChatMessages() const { return chatMessages; }
    const std::list<implementation::SerializedChatTabInfo>& GetChatTabInfos() const { return chatTabInfos; }
    const std::list<implementation::SerializedGMCityData>& GetGMCityData() const { return gmCityData; }

private:
    void BuildMessageHistory(const LuaPlus::LuaObject& table);
    void BuildTabHistories(const LuaPlus::LuaObject& table);
    void BuildSliderPositions(const LuaPlus::LuaObject& table);
    void BuildChatTabInfos(const LuaPlus::LuaObject& table);
    void BuildWhisperDataManager(const LuaPlus::LuaObject& table);
    void BuildCityDataSourceForGM(const LuaPlus::LuaObject& table);

    std::map<std::string, std::vector<std::uint32_t>> tabHistories;
    std::map<std::string, float> sliderPositions;
    std::list<implementation::SerializedWhisperData> whisperDataList;
    std::list<implementation::SerializedChatMessage> chatMessages;
    std::list<implementation::SerializedChatTabInfo> chatTabInfos;
    std::list<implementation::SerializedGMCityData> gmCityData;
    bool enableWhisper = false;
    bool enableEmotes = false;
    bool hasGroup = false;
    bool stored = false;
    std::uint32_t clubId = 0;
    std::uint32_t townId = 0;
    std::uint32_t gmTownId = 0;
    std::uint32_t whisperDataCount = 0;
    std::string currentTabName;
};

} // namespace OnlineFramework
