#pragma once

// Ghost files as another writer could make them: another class version or
// format level, another magic, a cut file. Header only, for the tests and
// for writing the fuzz seeds.
#include <cstdint>
#include <sstream>
#include <string>

#include <boost/archive/binary_oarchive.hpp>
#include <boost/mpl/int.hpp>

#include "library/dev/src/ghostandreplay/Ghost.h"
#include "library/dev/src/ghostandreplay/GhostSerialization.h"

namespace GHOSTTEST {

// A message collection that claims `count` messages and holds none.
struct ClaimedMessages
{
    std::uint32_t count = 0;

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive.save_binary(&count, sizeof count);
        const std::uint32_t itemVersion = 0;
        archive.save_binary(&itemVersion, sizeof itemVersion);
    }
};

// The messages as the library's generic collection form writes them: every
// element through the per-object path.
struct GenericMessages
{
    const std::vector<GhostAndReplay::GhostMessage>* messages = nullptr;

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        const std::uint32_t count = static_cast<std::uint32_t>(messages->size());
        archive.save_binary(&count, sizeof count);
        const std::uint32_t itemVersion = 0;
        archive.save_binary(&itemVersion, sizeof itemVersion);
        for (const GhostAndReplay::GhostMessage& message : *messages)
            archive << message;
    }
};

// The ghost body as saved under class version V, with the given format level
// and magic bytes (their count is the array's element count).
template <unsigned V>
struct ForgedGhostBody
{
    const GhostAndReplay::Ghost* ghost = nullptr;
    std::uint32_t compilationVersion = 2;
    std::string magic{GhostAndReplay::Ghost::kMagic, GhostAndReplay::Ghost::kMagicSize};
    // When set, only a message count of that value, no messages.
    std::uint32_t claimedMessages = 0;

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive << compilationVersion;
        const std::uint32_t count = static_cast<std::uint32_t>(magic.size());
        archive.save_binary(&count, sizeof count);
        if (!magic.empty())
            archive.save_binary(magic.data(), magic.size());
        archive << ghost->startLoadMessage;
        archive << ghost->startDate;
        if (claimedMessages) {
            ClaimedMessages claimed;
            claimed.count = claimedMessages;
            const ClaimedMessages& saved = claimed;
            archive << saved;
        } else {
            GenericMessages generic;
            generic.messages = &ghost->messages;
            const GenericMessages& saved = generic;
            archive << saved;
        }
    }
};

template <unsigned V>
std::string ForgeGhostFile(const GhostAndReplay::Ghost& ghost, std::uint32_t compilationVersion,
                           const std::string& magic = std::string(GhostAndReplay::Ghost::kMagic,
                                                                  GhostAndReplay::Ghost::kMagicSize),
                           std::uint32_t claimedMessages = 0)
{
    std::ostringstream out;
    {
        boost::archive::binary_oarchive archive(out, 0);
        const GhostAndReplay::GhostHeader& header = ghost.header;
        archive << header;
        ForgedGhostBody<V> body;
        body.ghost = &ghost;
        body.compilationVersion = compilationVersion;
        body.magic = magic;
        body.claimedMessages = claimedMessages;
        const ForgedGhostBody<V>& saved = body;
        archive << saved;
    }
    return out.str();
}

inline std::string WrittenGhost(const GhostAndReplay::Ghost& ghost)
{
    std::ostringstream out;
    GhostAndReplay::WriteGhost(out, ghost);
    return out.str();
}

// The bytes up to the end of the header: a file cut there.
inline std::string HeaderOnly(const GhostAndReplay::Ghost& ghost)
{
    std::ostringstream out;
    {
        boost::archive::binary_oarchive archive(out, 0);
        const GhostAndReplay::GhostHeader& header = ghost.header;
        archive << header;
    }
    return out.str();
}

// A small ghost with every field set.
inline GhostAndReplay::Ghost SampleGhost()
{
    GhostAndReplay::Ghost ghost;
    ghost.header.sport = "Sledra";
    ghost.header.ghostName = "Fast run";
    ghost.header.author = "Ada";
    ghost.header.recordDate = "yesterday";
    ghost.header.gameMap = "Track01";
    ghost.header.gameType = "TimeTrial";
    ghost.header.performanceInMs = 61234;
    ghost.header.additionalInfos = "wet";
    ghost.startLoadMessage = NET::Data(5, "\x01\x00\x02\xff\x7f");
    ghost.startDate = 0x0123456789ABCDEFull;
    ghost.AddMessage(1000, 65, NET::Data(3, "abc"));
    ghost.AddMessage(1016, 69, NET::Data());
    ghost.AddMessage(1016, 219, NET::Data(4, "\x00\x01\x02\x03"));
    return ghost;
}

} // namespace GHOSTTEST

namespace boost {
namespace serialization {

template <unsigned V>
struct version<GHOSTTEST::ForgedGhostBody<V>>
{
    typedef mpl::int_<V> type;
    typedef mpl::integral_c_tag tag;
    BOOST_STATIC_CONSTANT(int, value = version::type::value);
};

} // namespace serialization
} // namespace boost
