/*
 * Stores recorded matches as Boost binary archives and reads them back with a bound on every
 * length that GhostInputLimit::Check is asked about. The header goes first, so ReadGhostHeader can
 * stop before the messages. Each read installs a GhostInputLimit for its thread before the archive
 * is opened, and the limit stays in force until the read returns or throws.
 */
#include "library/dev/src/ghostandreplay/Ghost.h"

#include <cstring>
#include <ios>
#include <istream>
#include <ostream>
#include <stdexcept>

#include <boost/archive/basic_archive.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/stream.hpp>

#include "library/dev/src/ghostandreplay/GhostSerialization.h"

namespace GhostAndReplay {

// The array has exactly kMagicSize places, so a longer literal does not compile.
const char Ghost::kMagic[Ghost::kMagicSize] = "LumenfieldPark";

void Ghost::AddMessage(std::uint64_t time, std::uint8_t code, const NET::Data& body)
{
    // Where char is signed, code 208 is kept as -48; readers cast back to std::uint8_t to recover
    // 208.
    messages.emplace_back(time, std::make_pair(static_cast<char>(code), body));
}

namespace {

// Innermost limit of this thread; null outside a read.
thread_local const GhostInputLimit* currentInputLimit = nullptr;

std::uint64_t PositionOf(std::streambuf& buffer)
{
    const std::streamoff position = buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

} // namespace

// The end is fixed from the position at construction. Limits nest, so they must be destroyed in
// reverse order.
GhostInputLimit::GhostInputLimit(std::streambuf& buffer, std::uint64_t size)
    : buffer(buffer), end(PositionOf(buffer) + size), previous(currentInputLimit)
{
    currentInputLimit = this;
}

GhostInputLimit::~GhostInputLimit()
{
    currentInputLimit = previous;
}

void GhostInputLimit::Check(std::uint64_t count, std::uint64_t itemSize)
{
    const GhostInputLimit* const limit = currentInputLimit;
    if (!limit)
        return;
    const std::uint64_t position = PositionOf(limit->buffer);
    const std::uint64_t left = position < limit->end ? limit->end - position : 0;
    // Dividing avoids the overflow of count * itemSize: with 100 bytes left and 8-byte items, 12
    // pass and 13 throw.
    if (itemSize && count > left / itemSize)
        throw std::length_error("stored length beyond the end of the input");
}

namespace {

// The library reads its own signature with an unchecked length: refuse one
// that is not the signature's before the library allocates it.
void CheckArchiveSignatureLength(std::istream& in)
{
    std::size_t length = 0;
    if (!in.read(reinterpret_cast<char*>(&length), sizeof length))
        boost::serialization::throw_exception(
            boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
    // Step back so that the archive reads the same length itself.
    in.seekg(-static_cast<std::streamoff>(sizeof length), std::ios_base::cur);
    if (length != std::strlen(boost::archive::BOOST_ARCHIVE_SIGNATURE()))
        boost::serialization::throw_exception(
            boost::archive::archive_exception(boost::archive::archive_exception::invalid_signature));
}

} // namespace

void WriteGhost(std::ostream& out, const Ghost& ghost)
{
    boost::archive::binary_oarchive archive(out, 0);
    const GhostHeader& header = ghost.header;
    archive << header;
    archive << ghost;
}

void ReadGhost(std::istream& in, std::uint64_t size, Ghost& ghost)
{
    const GhostInputLimit limit(*in.rdbuf(), size);
    CheckArchiveSignatureLength(in);
    boost::archive::binary_iarchive archive(in, 0);
    archive >> ghost.header;
    archive >> ghost;
}

void ReadGhostHeader(std::istream& in, std::uint64_t size, GhostHeader& header)
{
    const GhostInputLimit limit(*in.rdbuf(), size);
    CheckArchiveSignatureLength(in);
    boost::archive::binary_iarchive archive(in, 0);
    archive >> header;
}

void ReadGhost(const char* bytes, std::size_t size, Ghost& ghost)
{
    // The stream reads the caller's bytes in place, without a copy.
    boost::iostreams::stream<boost::iostreams::array_source> in(bytes, size);
    ReadGhost(in, size, ghost);
}

} // namespace GhostAndReplay
