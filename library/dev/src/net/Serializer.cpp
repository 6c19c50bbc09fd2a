#include "net/Serializer.h"

#include <cstring>
#include <limits>

#include <ace/Message_Block.h>

namespace NET {
namespace Serializer {

namespace {

const int kByteOrder = 1; // little-endian
const ACE_CDR::Octet kMajorVersion = 1;
const ACE_CDR::Octet kMinorVersion = 2;
const std::size_t kMemcpyTradeoff = 256;

// Given to an empty body's stream, which must not allocate a buffer of its own.
const char kNoBytes[8] = {};

} // namespace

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

Detail::OutputBlock::OutputBlock()
    : bytes{}
    , block(sizeof bytes, ACE_Message_Block::MB_DATA, bytes, nullptr, nullptr, ACE_Message_Block::DONT_DELETE,
            nullptr)
{
}

Detail::InputBlock::InputBlock(const Data& data)
    : body(data)
    , block(body.GetSize(), ACE_Message_Block::MB_DATA, body.GetBytes() ? body.GetBytes() : kNoBytes, nullptr,
            nullptr, ACE_Message_Block::DONT_DELETE, nullptr)
{
}

OArchive::OArchive()
    : ACE_OutputCDR(&block, kByteOrder, nullptr, kMemcpyTradeoff, kMajorVersion, kMinorVersion)
{
}

IArchive::IArchive(const Data& data)
    : InputBlock(data)
    , ACE_InputCDR(&block, ACE_Message_Block::DONT_DELETE, 0, body.GetSize(), kByteOrder, kMajorVersion,
                   kMinorVersion)
{
}

OArchive& WriteVersion(const unsigned int& version, OArchive& ar)
{
    ar.version = version;
    if (!ar.write_ulong(version))
        Fail("Write Failed: Version can't be written");
    return ar;
}

IArchive& ReadVersion(IArchive& ar)
{
    ACE_CDR::ULong version;
    if (!ar.read_ulong(version))
        Fail("Read Failed: Version not found");
    ar.version = version;
    return ar;
}

OArchive& WriteString(const std::string& value, OArchive& ar)
{
    if (value.size() > std::numeric_limits<ACE_CDR::ULong>::max())
        Fail("Write Failed: std::string");
    const ACE_CDR::ULong length = static_cast<ACE_CDR::ULong>(value.size());
    if (!ar.write_ulong(length)
        || !ar.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>(value.data()), length))
        Fail("Write Failed: std::string");
    return ar;
}

IArchive& ReadString(std::string& value, IArchive& ar)
{
    ACE_CDR::ULong length;
    if (!ar.read_ulong(length))
        Fail("Read Failed: std::string");
    if (length > ar.GetBytesLeft())
        Fail("Read Failed: std::string (wrong size)");
    value.resize(length);
    if (length && !ar.read_octet_array(reinterpret_cast<ACE_CDR::Octet*>(&value[0]), length))
        Fail("Read Failed: std::string");
    return ar;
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

OArchive& WriteCount(std::size_t count, OArchive& ar)
{
    if (count > std::numeric_limits<ACE_CDR::ULong>::max())
        Fail("Write Failed: U32");
    if (!ar.write_ulong(static_cast<ACE_CDR::ULong>(count)))
        Fail("Write Failed: U32");
    return ar;
}

std::uint32_t ReadCount(IArchive& ar, const char* failure)
{
    ACE_CDR::ULong count;
    if (!ar.read_ulong(count))
        Fail(failure);
    return count;
}

Data GetData(OArchive& ar)
{
    const std::size_t total = ar.total_length();
    if (total > std::numeric_limits<unsigned int>::max())
        Fail("Write Failed: NET::Data");
    Data data = Data::Allocate(static_cast<unsigned int>(total));
    char* out = data.GetWritableBytes();
    for (const ACE_Message_Block* block = ar.begin(); block; block = block->cont()) {
        const std::size_t length = block->length();
        if (length) {
            std::memcpy(out, block->rd_ptr(), length);
            out += length;
        }
    }
    return data;
}

} // namespace Serializer
} // namespace NET
