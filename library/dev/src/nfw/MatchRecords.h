#pragma once

#include <cstdint>

namespace LuaPlus {
class LuaObject;
}

namespace NFW {
namespace Common {

// A record a sport sends as a match action; its kind travels as the first
// byte of the Action message body, each sport numbering its own kinds.
class ActionBase
{
public:
    using Type = std::uint8_t;

    virtual ~ActionBase();
};

// The game result of one avatar; a derived record writes the avatar id as
// its first field after the version word.
class ResultBase
{
public:
    explicit ResultBase(std::uint32_t avatarId) : avatarId(avatarId) {}
    virtual ~ResultBase();

    std::uint32_t GetAvatarId() const { return avatarId; }

protected:
    std::uint32_t avatarId;
};

// The server's order to load the match.
class StartLoadBase
{
public:
    virtual ~StartLoadBase();
    // Writes the record's fields into the table.
    virtual void ToLua(LuaPlus::LuaObject& table) const = 0;
};

// A status of the running match.
class AbstractIngameStatus
{
public:
    virtual ~AbstractIngameStatus();
    virtual void ToLua(LuaPlus::LuaObject& table) const = 0;
};

} // namespace Common
} // namespace NFW
