#pragma once

#include <cstdint>
#include <string>

namespace Exchange {

struct ExchangeMsg
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & otherAvatarId & text;
    }
    std::uint32_t otherAvatarId = 0;
    std::string text;
};

struct AckMsg
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & otherAvatarId;
    }
    std::uint32_t otherAvatarId = 0;
};

struct FailedMsg
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & replyCode;
    }
    std::int32_t replyCode = 0;
};

struct MoneyMsg
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & otherAvatarId & money;
    }
    std::uint32_t otherAvatarId = 0;
    std::uint32_t money = 0;
};

struct ItemMsg
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & otherAvatarId & id & typeId & quality & quantity & posX & posY;
    }
    std::uint32_t otherAvatarId = 0;
    std::uint32_t id = 0;
    std::uint32_t typeId = 0;
    std::uint32_t quality = 0;
    std::uint32_t quantity = 0;
    std::uint16_t posX = 0;
    std::uint16_t posY = 0;
};

struct CancelMsg
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId;
    }
    std::uint32_t avatarId = 0;
};

} // namespace Exchange
