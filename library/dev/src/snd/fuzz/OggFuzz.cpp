// Ogg files come from data folders and volumes: an Ogg stream read through
// the virtual-file callbacks takes any bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/snd/AbstractSound.h"
#include "library/dev/src/snd/SoundFormats.h"
#include "library/dev/src/sys/MemFile.h"

namespace {

// Feeds arbitrary bytes to the Ogg functions of one shared handler, which is made at start-up and
// must be available before the first input. Each input is copied, wrapped in an in-memory file and
// opened through the callbacks, then queried for totals and comments, read, rewound and read once
// more.
SND::OggFormatHandler* handler = nullptr;

// The fuzzer's input as a file of the virtual file system.
class InputFile : public SYS_MemFile
{
public:
    InputFile(const char* data, std::size_t size) : data(data), size(size) { position = 0; }
    unsigned GetSize() override { return static_cast<unsigned>(size); }
    const char* GetData() override { return size ? data : nullptr; }
    // Null at the end as well as past it, so no caller gets a pointer with zero bytes behind it.
    const char* GetCurrentData() override { return Tell() < GetSize() ? data + Tell() : nullptr; }
    const char* GetDataEnd() override { return size ? data + size : nullptr; }

private:
    const char* data;
    std::size_t size;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    handler = new SND::OggFormatHandler;
    if (!handler->IsAvailable())
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const SND::OggFunctions& ogg = handler->GetFunctions();
    const std::vector<char> bytes(data, data + size);
    OggVorbis_File state;
    SYS_File* const file = new InputFile(bytes.data(), size);
    if (ogg.ov_open_callbacks(file, &state, nullptr, 0, SND::VirtualFileCallbacks()) != 0) {
        // libvorbisfile does not call the close callback when opening fails, so the file is
        // released by hand on this path.
        delete file;
        return 0;
    }
    ogg.ov_pcm_total(&state, -1);
    ogg.ov_info(&state, -1);
    SND::SoundInfos infos;
    SND::ReadOggComments(ogg.ov_comment(&state, -1), infos);
    std::vector<char> pcm(32768);
    int bitstream = 0;
    // Zero means the end and a negative result an error; the cap of 4096 reads bounds the time one
    // input can take.
    for (int reads = 0; reads < 4096; ++reads)
        if (ogg.ov_read(&state, pcm.data(), static_cast<int>(pcm.size()), 0, 2, 1, &bitstream) <= 0)
            break;
    ogg.ov_time_seek(&state, 0.0);
    ogg.ov_read(&state, pcm.data(), static_cast<int>(pcm.size()), 0, 2, 1, &bitstream);
    ogg.ov_clear(&state);
    return 0;
}
