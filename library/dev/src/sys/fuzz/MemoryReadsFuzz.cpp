// Lines and length-prefixed strings read out of data files and streams.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/Stream.h"

namespace {

// Presents the fuzzer's bytes as a memory file without copying or owning them, so it must not
// outlive the input. An empty block is stored as null.
class BlockFile : public SYS_MemFile
{
public:
    BlockFile(const char* data, unsigned size) : data(size ? data : nullptr), size(size) { position = 0; }
    unsigned GetSize() override { return size; }
    const char* GetData() override { return data; }
    // Null at the end of the data is what stops both read loops below.
    const char* GetCurrentData() override { return position < size ? data + position : nullptr; }
    const char* GetDataEnd() override { return data + size; }

private:
    const char* data;
    unsigned size;
};

// Forwards reads to the file and keeps no position of its own, so `file.Tell()` shows exactly how
// much a stream read consumed.
class BlockStream : public SYS_Stream_ABC
{
public:
    using SYS_Stream_ABC::Read;
    using SYS_Stream_ABC::Write;
    explicit BlockStream(SYS_MemFile& file) : file(file) {}
    unsigned Read(void* buffer, unsigned n) override { return file.Read(buffer, n); }
    unsigned Write(const void*, unsigned) override { return 0; }
    unsigned GetRemaining() const override { return 0; }
    bool IsGood() const override { return true; }

private:
    SYS_MemFile& file;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const unsigned length = static_cast<unsigned>(size);

    BlockFile lines(bytes, length);
    // Kept short so that ordinary inputs hold lines that do not fit. At most 15 characters and the
    // terminator may be written.
    char line[16];
    unsigned guard = 0;
    while (lines.GetCurrentData()) {
        const unsigned n = lines.ReadLine(line);
        // `guard` proves progress: if each call consumes at least one byte, a block of `length`
        // bytes needs no more than `length` calls.
        if (n >= sizeof line || line[n] != '\0' || ++guard > length)
            __builtin_trap();
    }

    BlockFile file(bytes, length);
    BlockStream stream(file);
    char text[256];
    while (file.GetCurrentData()) {
        const unsigned before = file.Tell();
        const unsigned n = stream.ReadString(text);
        // A non-zero result must equal the distance the file moved. Zero is exempt and ends the
        // loop below, since the position might not advance any more.
        if (std::strlen(text) > 255 || (n && file.Tell() - before != n))
            __builtin_trap();
        if (!n)
            break;
    }
    return 0;
}
