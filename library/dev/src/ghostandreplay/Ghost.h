#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

#include "library/dev/src/ghostandreplay/GhostHeader.h"
#include "library/dev/src/net/Data.h"

namespace GhostAndReplay {

// (synchronised time in ms, (message code, body as it travelled)).
using GhostMessage = std::pair<std::uint64_t, std::pair<char, NET::Data>>;

// One recorded match: header, start-load body, start date and the match
// messages in recording order. Archive form: ghostandreplay/GhostSerialization.h.
class Ghost
{
public:
    static constexpr unsigned int kClassVersion = 2;
    static constexpr std::uint32_t kCompilationVersion = 2;
    // The product magic with its zero byte: 15 characters in the file.
    static constexpr std::size_t kMagicSize = 15;
    static const char kMagic[kMagicSize];

    Ghost() = default;
    virtual ~Ghost() = default;

    // Appends one message; the body is shared, not copied.
    void AddMessage(std::uint64_t time, std::uint8_t code, const NET::Data& body);
    // The replay starts again at the first message.
    void Rewind() { replayPosition = 0; }

    // A loaded ghost holds the value read from its file.
    std::uint32_t compilationVersion = kCompilationVersion;
    NET::Data startLoadMessage;
    std::uint64_t startDate = 0;
    std::vector<GhostMessage> messages;
    GhostHeader header;
    // Next message to replay; not stored.
    std::size_t replayPosition = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& archive, unsigned int version) const;
    template <class Archive>
    void load(Archive& archive, unsigned int version);
    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// The file form: a binary archive (flags 0) of the header, then the ghost.
// Every failure throws (the archive library's exceptions, or std::exception
// for a length beyond the input).
void WriteGhost(std::ostream& out, const Ghost& ghost);
// `size` is the number of bytes the stream holds from its current position:
// no stored length may claim more.
void ReadGhost(std::istream& in, std::uint64_t size, Ghost& ghost);
void ReadGhostHeader(std::istream& in, std::uint64_t size, GhostHeader& header);
// The whole of a file's bytes.
void ReadGhost(const char* bytes, std::size_t size, Ghost& ghost);

} // namespace GhostAndReplay
