// WAV files come from data folders and volumes: the header walk and the
// stream reads over multimedia I/O in memory, and the bounding of the chunk
// sizes and the sample conversion before the decoded sound's loader, take any bytes without crashing
// or reading outside them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <log4cxx/logger.h>

#include "platform/mmio/Mmio.h"
#include "library/dev/src/snd/SoundFormats.h"
#include "library/dev/src/snd/StreamedSounds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that reads past it are caught.
    const std::vector<char> bytes(data, data + size);
    SYS::ByteBuffer image;
    if (SND::BoundWavImage(bytes.empty() ? nullptr : bytes.data(), size, image)) {
        // Every chunk now ends within the image.
        std::size_t at = 12;
        while (at + 8 <= image.size()) {
            const std::size_t claimed = std::size_t(image[at + 4]) | std::size_t(image[at + 5]) << 8 |
                                        std::size_t(image[at + 6]) << 16 | std::size_t(image[at + 7]) << 24;
            if (claimed > image.size() - at - 8)
                __builtin_trap();
            at += 8 + claimed + (claimed & 1);
        }
        // Depths and channel counts converted for the loader.
        SND::NormalizeWavImage(image, "fuzz.wav");
    }
    SND::WavStream stream;
    stream.handle = mmioOpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(size));
    if (!stream.handle || !stream.ReadHeader())
        return 0;
    std::vector<char> pcm(4096);
    for (const float start : {0.0f, 0.01f, 1000.0f}) {
        stream.Seek(start);
        unsigned read = 0;
        for (int pass = 0; pass < 256 && !stream.IsEOF(); ++pass) {
            stream.ReadBuffer(pcm.data(), static_cast<unsigned>(pcm.size()), &read);
            if (read == 0)
                break;
            const SND::WavFormat format = stream.GetFormat();
            if (format.IsSupported())
                SND::ConvertWavFrames(reinterpret_cast<uint8_t*>(pcm.data()), read / format.blockAlign, format, 1);
        }
    }
    stream.GetLength();
    return 0;
}
