#pragma once

// The archive form of ghosts: include only where ghosts are written or read.
// Strings, bodies, the magic's count and the message count are 32-bit, as
// the file format fixes them whatever the library's own widths; their loaders
// refuse a length beyond the input before allocating: a ghost file may come
// from another player.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/throw_exception.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/version.hpp>

#include "library/dev/src/ghostandreplay/Ghost.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayLog.h"
#include "library/dev/src/ghostandreplay/GhostHeader.h"
#include "library/dev/src/net/Data.h"

BOOST_CLASS_VERSION(GhostAndReplay::GhostHeader, 3)
BOOST_CLASS_VERSION(GhostAndReplay::Ghost, 2)

namespace GhostAndReplay {

// The input a ghost is being read from, on this thread, so that stored
// lengths can be checked against the bytes left. Without one, lengths are
// not checked (the input's size is unknown).
class GhostInputLimit
{
public:
    GhostInputLimit(std::streambuf& buffer, std::uint64_t size);
    ~GhostInputLimit();
    GhostInputLimit(const GhostInputLimit&) = delete;
    GhostInputLimit& operator=(const GhostInputLimit&) = delete;

    // Throws std::length_error when `count` items of at least `itemSize`
    // bytes each cannot fit in what is left.
    static void Check(std::uint64_t count, std::uint64_t itemSize = 1);

private:
    std::streambuf& buffer;
    std::uint64_t end;
    const GhostInputLimit* previous;
};

template <class Archive>
void SaveCount(Archive& archive, std::size_t count)
{
    if (count > 0xFFFFFFFFu)
        throw std::length_error("a ghost count or length beyond 32 bits");
    const std::uint32_t stored = static_cast<std::uint32_t>(count);
    archive.save_binary(&stored, sizeof stored);
}

template <class Archive>
std::uint32_t LoadCount(Archive& archive)
{
    std::uint32_t count = 0;
    archive.load_binary(&count, sizeof count);
    return count;
}

template <class Archive>
void SaveBytes(Archive& archive, const char* bytes, std::size_t length)
{
    SaveCount(archive, length);
    if (length)
        archive.save_binary(bytes, length);
}

template <class Archive>
std::size_t LoadLength(Archive& archive)
{
    const std::uint32_t length = LoadCount(archive);
    GhostInputLimit::Check(length);
    return length;
}

template <class Archive>
void SaveText(Archive& archive, const std::string& text)
{
    SaveBytes(archive, text.data(), text.size());
}

template <class Archive>
void LoadText(Archive& archive, std::string& text)
{
    const std::size_t length = LoadLength(archive);
    text.resize(length);
    if (length)
        archive.load_binary(&text[0], length);
}

inline void ThrowArchiveError(boost::archive::archive_exception::exception_code code)
{
    boost::serialization::throw_exception(boost::archive::archive_exception(code));
}

// After the format level is read or written: a class version below this
// client's or above the ghost's own format level is refused.
inline void CheckGhostVersions(unsigned int version, std::uint32_t compilationVersion)
{
    SYS_LOG_INFO(GetLogger(), "Ghost", "Compilation Version %u", compilationVersion);
    if (version < Ghost::kClassVersion || version > compilationVersion)
        ThrowArchiveError(boost::archive::archive_exception::unsupported_version);
}

template <class Archive>
void GhostHeader::serialize(Archive& archive, unsigned int version)
{
    SYS_LOG_INFO(GetLogger(), "Ghost", "Serialization Version %u", version);
    SYS_LOG_INFO(GetLogger(), "Ghost", "Compilation Version %u", kClassVersion);
    if (version != kClassVersion)
        ThrowArchiveError(boost::archive::archive_exception::unsupported_version);
    std::string* const texts[] = {&sport, &ghostName, &author, &recordDate, &gameMap, &gameType};
    for (std::string* const text : texts) {
        if constexpr (Archive::is_saving::value)
            SaveText(archive, *text);
        else
            LoadText(archive, *text);
    }
    archive & performanceInMs;
    if constexpr (Archive::is_saving::value)
        SaveText(archive, additionalInfos);
    else
        LoadText(archive, additionalInfos);
}

template <class Archive>
void Ghost::save(Archive& archive, unsigned int version) const
{
    SYS_LOG_INFO(GetLogger(), "Ghost", "Serialization Version %u", version);
    archive << compilationVersion;
    CheckGhostVersions(version, compilationVersion);
    SaveCount(archive, kMagicSize);
    archive.save_binary(kMagic, kMagicSize);
    archive << startLoadMessage;
    archive << startDate;
    archive << messages;
}

template <class Archive>
void Ghost::load(Archive& archive, unsigned int version)
{
    SYS_LOG_INFO(GetLogger(), "Ghost", "Serialization Version %u", version);
    archive >> compilationVersion;
    CheckGhostVersions(version, compilationVersion);
    // A shorter stored array only overwrites the start of the expected magic.
    char magic[kMagicSize];
    std::memcpy(magic, kMagic, kMagicSize);
    const std::uint32_t stored = LoadCount(archive);
    if (stored > kMagicSize)
        ThrowArchiveError(boost::archive::archive_exception::array_size_too_short);
    if (stored)
        archive.load_binary(magic, stored);
    if (std::strncmp(magic, kMagic, kMagicSize) != 0)
        ThrowArchiveError(boost::archive::archive_exception::invalid_signature);
    archive >> startLoadMessage;
    archive >> startDate;
    archive >> messages;
}

template <class Archive>
void Ghost::serialize(Archive& archive, unsigned int version)
{
    boost::serialization::split_member(archive, *this, version);
}

} // namespace GhostAndReplay

namespace boost {
namespace serialization {

template <class Archive>
void save(Archive& archive, const NET::Data& data, unsigned int)
{
    GhostAndReplay::SaveBytes(archive, data.GetBytes(), data.GetSize());
}

template <class Archive>
NET::Data LoadBody(Archive& archive)
{
    const std::size_t length = GhostAndReplay::LoadLength(archive);
    if (!length)
        return NET::Data();
    NET::Data body = NET::Data::Allocate(static_cast<unsigned int>(length));
    archive.load_binary(body.GetWritableBytes(), length);
    return body;
}

template <class Archive>
void load(Archive& archive, NET::Data& data, unsigned int)
{
    data = LoadBody(archive);
}

template <class Archive>
void serialize(Archive& archive, NET::Data& data, unsigned int version)
{
    split_free(archive, data, version);
}

// The library's collection form (count, item version, items), with the
// count checked against the input before anything is reserved. Once an
// untracked class has had its first instance (and its class information),
// the library writes nothing more before each object's data: the messages
// after the first go field by field, the same bytes without the library's
// per-object dispatch, which would cost more than the fields themselves.
template <class Archive>
void save(Archive& archive, const std::vector<GhostAndReplay::GhostMessage>& messages, unsigned int)
{
    GhostAndReplay::SaveCount(archive, messages.size());
    const std::uint32_t itemVersion = 0;
    archive.save_binary(&itemVersion, sizeof itemVersion);
    if (messages.empty())
        return;
    archive << messages.front();
    for (std::size_t i = 1; i < messages.size(); ++i) {
        const GhostAndReplay::GhostMessage& message = messages[i];
        archive << message.first;
        archive << message.second.first;
        const NET::Data& body = message.second.second;
        GhostAndReplay::SaveBytes(archive, body.GetBytes(), body.GetSize());
    }
}

template <class Archive>
void load(Archive& archive, std::vector<GhostAndReplay::GhostMessage>& messages, unsigned int)
{
    const std::uint32_t count = GhostAndReplay::LoadCount(archive);
    if (boost::archive::library_version_type(3) < archive.get_library_version())
        GhostAndReplay::LoadCount(archive); // the item version
    // Time, code and a body's length at least.
    GhostAndReplay::GhostInputLimit::Check(count, sizeof(std::uint64_t) + 1 + sizeof(std::uint32_t));
    std::vector<GhostAndReplay::GhostMessage> read;
    read.reserve(count);
    if (count) {
        read.emplace_back();
        archive >> read.back();
    }
    for (std::uint32_t i = 1; i < count; ++i) {
        std::uint64_t time = 0;
        char code = 0;
        archive >> time;
        archive >> code;
        read.emplace_back(time, std::make_pair(code, LoadBody(archive)));
    }
    messages.swap(read);
}

template <class Archive>
void serialize(Archive& archive, std::vector<GhostAndReplay::GhostMessage>& messages, unsigned int version)
{
    split_free(archive, messages, version);
}

} // namespace serialization
} // namespace boost
