// MP3 files come from data folders and volumes: the audio bounds, the ID3v1
// tag and frame decoding through the decoder library take any bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/snd/SoundFormats.h"

namespace {

SND::Mp3FormatHandler* handler = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    handler = new SND::Mp3FormatHandler;
    if (!handler->IsAvailable())
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    const unsigned char* const file = bytes.empty() ? nullptr : bytes.data();
    SND::ID3Tag tag;
    SND::ReadID3v1(file, size, tag);
    const SND::Mp3Audio audio = SND::FindMp3Audio(file, size);
    if (audio.length == 0)
        return 0;
    SND::Mp3Decoder decoder(handler->GetFunctions());
    if (!decoder.InitDecoder(file + audio.start, audio.length))
        return 0;
    decoder.Reset();
    SYS::PointerFreeVector<int16_t> samples;
    std::size_t consumed = 0;
    for (int calls = 0; calls < 100000 && !decoder.IsEof(); ++calls) {
        if (consumed >= audio.length)
            decoder.SetEof();
        const int used = decoder.DecodeChunk(file + audio.start + consumed, audio.length - consumed, samples);
        if (used < 0)
            break;
        consumed = std::min(audio.length, consumed + static_cast<std::size_t>(used));
    }
    // The stream's way: a seek point, then chunks into a PCM buffer.
    decoder.Reset();
    const std::size_t offset =
        std::min<std::size_t>(audio.length, static_cast<std::size_t>(std::max(0, decoder.GetSeekPoint(50.0f))));
    std::vector<char> pcm(65536);
    std::size_t used = 0;
    decoder.DecodeNextChunk(file + audio.start + offset, audio.length - offset, pcm.data(),
                            static_cast<unsigned>(pcm.size()), used);
    return 0;
}
