#include "library/dev/src/net/Serializer.h"

#include <cstring>
#include <limits>

#include <ace/Message_Block.h>

namespace NET {
namespace Serializer {

Exception::Exception(std::string message_)
    : message(std::move(message_))
{
}

const char* Exception::what() const noexcept
{
    return message.c_str();
}

void Fail(const char* text)
{
    throw Exception(text);
}

namespace {

// Each thread's first output block, all zero whenever no stream uses it.
alignas(16) thread_local char threadBlock[ACE_CDR::DEFAULT_BUFSIZE];
thread_local bool threadBlockInUse = false;

} // namespace

char* Detail::OutputBlock::FirstBytes(char* spare)
{
    if (!threadBlockInUse) {
        threadBlockInUse = true;
        return threadBlock;
    }
    std::memset(spare, 0, ACE_CDR::DEFAULT_BUFSIZE);
    return spare;
}

Detail::InputBlock::InputBlock(const Data& data)
    : body(data)
    , block(body.GetSize(), ACE_Message_Block::MB_DATA, body.GetBytes() ? body.GetBytes() : kNoBytes, nullptr,
            nullptr, ACE_Message_Block::DONT_DELETE, nullptr)
{
}

OArchive::~OArchive()
{
    if (!onThreadBlock)
        return;
    // Only the written part of the thread's block is dirty; the whole of it
    // should ACE ever have given the stream another first block.
    const ACE_Message_Block* const first = begin();
    const bool ours = first->base() == bytes && first->wr_ptr() >= bytes && first->wr_ptr() <= bytes + sizeof spare;
    const std::size_t dirty = ours ? static_cast<std::size_t>(first->wr_ptr() - bytes) : sizeof spare;
    // Most bodies are short: a fixed 64 bytes is a few stores in place of a
    // call (the block is all zero beyond what was written anyway).
    static_assert(sizeof spare >= 64, "the block holds the short form");
    if (dirty <= 64)
        std::memset(bytes, 0, 64);
    else
        std::memset(bytes, 0, dirty);
    threadBlockInUse = false;
}

IArchive::IArchive(const Data& data)
    : InputBlock(data)
    , ACE_InputCDR(&block, ACE_Message_Block::DONT_DELETE, 0, body.GetSize(), Detail::kByteOrder,
                   Detail::kMajorVersion, Detail::kMinorVersion)
{
}

void FailVersion(bool writing)
{
    Fail(writing ? "Write Failed: Version can't be written" : "Read Failed: Version not found");
}

OArchive& WriteData(const Data& value, OArchive& ar)
{
    const ACE_CDR::ULong size = value.GetSize();
    if (!ar.write_ulong(size))
        Fail("Write Failed: NET:Data");
    if (!ar.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>(value.GetBytes()), size))
        Fail("Write Failed: NET::Data");
    return ar;
}

IArchive& ReadData(Data& value, IArchive& ar)
{
    ACE_CDR::ULong size;
    if (!ar.read_ulong(size))
        Fail("Read Failed: NET::Data (size)");
    if (size > ar.GetBytesLeft())
        Fail("Read Failed: NET::Data (wrong size)");
    Data nested = Data::Allocate(size);
    if (size && !ar.read_octet_array(reinterpret_cast<ACE_CDR::Octet*>(nested.GetWritableBytes()), size))
        Fail("Read Failed: NET::Data (data)");
    value = std::move(nested);
    return ar;
}

Data GetData(OArchive& ar)
{
    Data data;
    GetData(ar, data);
    return data;
}

void GetData(OArchive& ar, Data& data)
{
    // Most bodies fit the first block: its length is the whole.
    const ACE_Message_Block* const first = ar.begin();
    const std::size_t total = first->cont() ? ar.total_length() : first->length();
    if (total > std::numeric_limits<unsigned int>::max())
        Fail("Write Failed: NET::Data");
    data = Data::Allocate(static_cast<unsigned int>(total));
    char* out = data.GetWritableBytes();
    for (const ACE_Message_Block* block = ar.begin(); block; block = block->cont()) {
        const std::size_t length = block->length();
        if (length) {
            std::memcpy(out, block->rd_ptr(), length);
            out += length;
        }
    }
}

} // namespace Serializer
} // namespace NET
