/*
 * Plays sounds that are decoded piece by piece into a small set of OpenAL buffers instead of being
 * loaded whole. A StreamBuffer keeps one WavStream, OggStream or Mp3Stream for each attached
 * emitter: attaching opens the file and queues the first buffers, playing hands the pair to the
 * StreamManager, and updates refill the buffers the source has finished with. FillBuffer decodes
 * through ReadBuffer and uploads the result, returning 0 when nothing was left. Loading, seeking,
 * reading and closing take the stream's streamLock, which is recursive because LoadFile calls
 * Close and Seek while holding it.
 */
#include "library/dev/src/snd/StreamedSounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <AL/al.h>

#include "library/dev/src/snd/DecodedSounds.h"
#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/SndLog.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundFormats.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace SND {

namespace {

const FOURCC kRiff = MMIO_MAKEFOURCC('R', 'I', 'F', 'F');
const FOURCC kWave = MMIO_MAKEFOURCC('W', 'A', 'V', 'E');
const FOURCC kFmt = MMIO_MAKEFOURCC('f', 'm', 't', ' ');
const FOURCC kData = MMIO_MAKEFOURCC('d', 'a', 't', 'a');

// Null when no sound manager exists; the callers then skip the stream thread's bookkeeping.
StreamManager* Streams()
{
    SoundManager* const manager = SoundManager::PeekInstance();
    return manager ? &manager->GetStreamManager() : nullptr;
}

// Assembles the value byte by byte, so neither alignment nor the machine's byte order matters:
// 0x44 0xAC gives 0xAC44, which is 44100.
uint16_t Le16(const unsigned char* bytes)
{
    return uint16_t(bytes[0] | bytes[1] << 8);
}

uint32_t Le32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

// ---------------------------------------------------------------- parameters

void StreamParameters::ReadInfos(SoundInfos& infos)
{
    infos.length = GetLength();
    infos.channels = static_cast<int>(GetNumChannels());
}

// The generation is compared first: after a change of device, alIsBuffer could accept an old
// number that now belongs to some other sound.
bool StreamParameters::HasBuffers() const
{
    if (buffersGeneration != SoundManager::GetDeviceGeneration())
        return false;
    for (const unsigned buffer : buffers)
        if (buffer == kNoBuffer || !alIsBuffer(buffer))
            return false;
    return true;
}

// Does nothing when the buffers are usable. On failure neither the names nor the generation are
// stored, so HasBuffers stays false and the stream is never queued.
void StreamParameters::CreateBuffers()
{
    if (HasBuffers())
        return;
    // Drops any error left by earlier calls, so that the check below concerns alGenBuffers alone.
    alGetError();
    ALuint names[kBufferCount] = {};
    alGenBuffers(kBufferCount, names);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        SYS_LOG_ERROR(logger, "StreamParameters", "Can not create stream audio buffers (error %X)", error);
        return;
    }
    std::copy(names, names + kBufferCount, buffers);
    buffersGeneration = SoundManager::GetDeviceGeneration();
}

// The emitter may be null when its source must not be touched. Otherwise its queue is emptied
// first, because OpenAL refuses to delete a buffer that is still queued on a source.
void StreamParameters::Release(Emitter* emitter)
{
    if (emitter)
        emitter->ClearQueue();
    // Buffers of a closed device are forgotten, never deleted.
    if (HasBuffers())
        alDeleteBuffers(kBufferCount, buffers);
    std::fill(buffers, buffers + kBufferCount, kNoBuffer);
}

// Decodes one buffer's worth and hands it to OpenAL. The result is the number of bytes decoded,
// even if the upload then failed; with a null logLine such an error is cleared without a message.
unsigned StreamParameters::Upload(unsigned buffer, int format, int rate, const char* logLine)
{
    pcm.resize(kBufferBytes);
    unsigned bytes = 0;
    ReadBuffer(reinterpret_cast<char*>(pcm.data()), kBufferBytes, &bytes);
    if (bytes == 0)
        return 0;
    alGetError();
    alBufferData(buffer, format, pcm.data(), static_cast<ALsizei>(bytes), rate);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR && logLine)
        SYS_LOG_ERROR(logger, "StreamParameters", logLine, error);
    return bytes;
}

// ---------------------------------------------------------------------- WAV

WavStream::~WavStream()
{
    Close();
}

// The handle is closed before the memory is deleted, since a handle from mmioOpenMemory reads
// straight from that block. Both pointers end up null, so closing twice does no harm.
void WavStream::Close()
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    if (handle)
        mmioClose(handle);
    handle = nullptr;
    delete memory;
    memory = nullptr;
}

// Walks the RIFF structure: the WAVE form, then its fmt chunk, whose first 16 bytes hold the
// fields read below at fixed offsets. Leaves riffChunk filled in, which Seek needs to find the
// data chunk, and fails on anything cut short.
bool WavStream::ReadHeader()
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    if (!handle)
        return false;
    riffChunk = MMCKINFO{};
    if (mmioDescend(handle, &riffChunk, nullptr, 0) != MMSYSERR_NOERROR || riffChunk.ckid != kRiff ||
        riffChunk.fccType != kWave)
        return false;
    MMCKINFO format{};
    format.ckid = kFmt;
    if (mmioDescend(handle, &format, &riffChunk, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || format.cksize < 16)
        return false;
    unsigned char block[16];
    if (mmioRead(handle, reinterpret_cast<char*>(block), 16) != 16)
        return false;
    formatTag = Le16(block);
    channels = Le16(block + 2);
    sampleRate = Le32(block + 4);
    averageBytesPerSecond = Le32(block + 8);
    blockAlign = Le16(block + 12);
    bitsPerSample = Le16(block + 14);
    sampleTag = formatTag;
    // Formats other than plain PCM carry a 16-bit size and that many extra bytes. For an
    // extensible header the first 22 of them name the real sample format, which goes to sampleTag
    // while formatTag keeps the value from the file. With an extra size of 24, 22 bytes are read
    // and 2 skipped.
    if (formatTag != WavFormat::kPcm) {
        unsigned char extra[2];
        if (mmioRead(handle, reinterpret_cast<char*>(extra), 2) != 2)
            return false;
        uint16_t extraSize = Le16(extra);
        unsigned char extensible[22];
        if (formatTag == WavFormat::kExtensible && extraSize >= sizeof extensible) {
            if (mmioRead(handle, reinterpret_cast<char*>(extensible), sizeof extensible) != sizeof extensible)
                return false;
            sampleTag = WavEffectiveTag(formatTag, extensible, sizeof extensible);
            extraSize = uint16_t(extraSize - sizeof extensible);
        }
        if (extraSize && mmioSeek(handle, extraSize, SEEK_CUR) < 0)
            return false;
    }
    // Moves to the end of the fmt chunk whatever part of it was read, so a longer chunk than
    // expected is no obstacle.
    if (mmioAscend(handle, &format, 0) != MMSYSERR_NOERROR)
        return false;
    // Measures the file by seeking to its end, then returns to where it was. Seek uses the size to
    // limit what the data chunk may claim.
    const int32_t here = mmioSeek(handle, 0, SEEK_CUR);
    const int32_t end = mmioSeek(handle, 0, SEEK_END);
    fileSize = end > 0 ? uint32_t(end) : 0;
    return here >= 0 && mmioSeek(handle, here, SEEK_SET) == here;
}

WavFormat WavStream::GetFormat() const
{
    WavFormat format;
    // The effective tag, not the one in the header, so an extensible file is judged by the samples
    // it holds.
    format.tag = sampleTag;
    format.channels = channels;
    format.blockAlign = blockAlign;
    format.bits = bitsPerSample;
    return format;
}

// Files on disk are opened by path; others are read into memory, which has to outlive the handle.
// If opening, the header or the format check fails, both are dropped and the stream stays without
// a handle, so ReadBuffer gives nothing.
void WavStream::LoadFile(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    Close();
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    if (files.IsDiskFile(path)) {
        handle = mmioOpenFile(files.FindFile(path).c_str(), MMIO_ALLOCBUF | MMIO_READ);
    } else {
        memory = files.OpenReadOnlyMem(path);
        if (memory && memory->GetData())
            handle = mmioOpenMemory(memory->GetData(), memory->GetSize());
    }
    if (handle) {
        const bool read = ReadHeader();
        // Uploaded as it is, such a file would play as loud noise of the wrong length.
        if (read && !GetFormat().IsSupported())
            SYS_LOG_ERROR(logger, "WavStream", "Unsupported wav %s in %s", GetFormat().Describe().c_str(),
                          path.c_str());
        if (!read || !GetFormat().IsSupported()) {
            mmioClose(handle);
            handle = nullptr;
        }
    }
    if (!handle) {
        delete memory;
        memory = nullptr;
    }
    Seek(0.0f);
}

// Finds the data chunk anew and leaves dataChunk.cksize as the number of bytes still to play from
// the asked time. ReadBuffer counts it down and IsEOF tests it for 0. Negative times count as 0.
void WavStream::Seek(float seconds)
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    StreamParameters::Seek(seconds);
    if (!handle)
        return;
    dataChunk = MMCKINFO{};
    dataSize = 0;
    // The RIFF data begins with the four-byte form type, so the first inner chunk lies 4 bytes
    // further: at 12 when the RIFF chunk opens the file. Searching from there finds the data chunk
    // wherever the last read stopped.
    if (mmioSeek(handle, static_cast<int32_t>(riffChunk.dwDataOffset + 4), SEEK_SET) < 0)
        return;
    dataChunk.ckid = kData;
    if (mmioDescend(handle, &dataChunk, &riffChunk, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
        dataChunk.cksize = 0;
        return;
    }
    // A header that claims more data than the file holds (a cut download)
    // would give the stream a length it never plays.
    if (fileSize > dataChunk.dwDataOffset)
        dataChunk.cksize = std::min(dataChunk.cksize, fileSize - dataChunk.dwDataOffset);
    else
        dataChunk.cksize = 0;
    // Keeps the full size for GetLength and IsEmpty, before the skip below shortens cksize. For
    // data starting at byte 44 of a 1000-byte file, a claimed 5000 has become 956 here.
    dataSize = dataChunk.cksize;
    // The remainder below would divide by zero.
    if (blockAlign == 0)
        return;
    // Rounded to bytes, limited to the data, then cut down to a whole frame, since starting inside
    // a frame would mix up channels and sample bytes. At 176400 bytes per second with blocks of 4,
    // 0.3333 s gives 58794, which becomes 58792.
    const double wanted = std::round(double(std::max(0.0f, seconds)) * averageBytesPerSecond);
    uint32_t skip = wanted >= double(dataChunk.cksize) ? dataChunk.cksize : static_cast<uint32_t>(wanted);
    skip -= skip % blockAlign;
    // A seek beyond the data stops at its end.
    if (skip == 0)
        return;
    const int32_t before = mmioSeek(handle, 0, SEEK_CUR);
    const int32_t after = mmioSeek(handle, static_cast<int32_t>(skip), SEEK_CUR);
    // With the position unknown the stream counts as finished rather than playing from a wrong
    // place.
    if (after < 0) {
        dataChunk.cksize = 0;
        return;
    }
    dataChunk.cksize -= static_cast<uint32_t>(after - before);
}

// Copies straight out of the mmio buffer, at most up to the end of the data chunk, so that chunks
// behind it are not played as sound. The count is 0 until the copy has succeeded.
void WavStream::ReadBuffer(char* destination, unsigned capacity, unsigned* bytesRead)
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    *bytesRead = 0;
    if (!handle)
        return;
    MMIOINFO io{};
    mmioGetInfo(handle, &io, 0);
    const unsigned wanted = std::min<unsigned>(capacity, dataChunk.cksize);
    unsigned copied = 0;
    while (copied < wanted) {
        // The mmio buffer is used up; mmioAdvance refills it from the file. No new bytes after a
        // successful call mean the end of the file.
        if (io.pchNext == io.pchEndRead) {
            if (mmioAdvance(handle, &io, MMIO_READ) != MMSYSERR_NOERROR)
                return;
            // The data chunk claims more than the file holds: its end is here.
            if (io.pchNext == io.pchEndRead) {
                dataChunk.cksize = 0;
                break;
            }
        }
        const unsigned piece = std::min<unsigned>(wanted - copied, unsigned(io.pchEndRead - io.pchNext));
        std::memcpy(destination + copied, io.pchNext, piece);
        io.pchNext += piece;
        copied += piece;
    }
    // Hands the advanced read pointer back, or the next read would return the same bytes again.
    mmioSetInfo(handle, &io, 0);
    // Limited because cksize may just have been set to 0 above while copied is not; a plain
    // subtraction would wrap round to a huge remainder.
    dataChunk.cksize -= std::min(dataChunk.cksize, copied);
    *bytesRead = copied;
}

// Reads whole frames, converts them in place to a layout OpenAL takes and uploads them. It returns
// the bytes read from the file, not the converted size; the callers here only compare it with 0.
unsigned WavStream::FillBuffer(unsigned buffer)
{
    const WavFormat format = GetFormat();
    if (!format.IsSupported())
        return 0;
    // Whole frames only: OpenAL refuses a size that cuts one.
    pcm.resize(kBufferBytes);
    unsigned bytes = 0;
    ReadBuffer(reinterpret_cast<char*>(pcm.data()), kBufferBytes - kBufferBytes % blockAlign, &bytes);
    // A last frame that was cut short is left out by the division: 10 bytes with blocks of 4 make
    // 2 frames.
    const std::size_t frames = bytes / blockAlign;
    if (frames == 0)
        return 0;
    // More than two channels go as mono, as the Ogg stream's do.
    const std::size_t size = ConvertWavFrames(pcm.data(), frames, format, 1);
    const bool sixteen = format.OutputBits() == 16;
    const int alFormat = format.OutputChannels(1) == 2 ? (sixteen ? AL_FORMAT_STEREO16 : AL_FORMAT_STEREO8)
                                                       : (sixteen ? AL_FORMAT_MONO16 : AL_FORMAT_MONO8);
    alGetError();
    alBufferData(buffer, alFormat, pcm.data(), static_cast<ALsizei>(size), static_cast<ALsizei>(sampleRate));
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        SYS_LOG_ERROR(logger, "WavStream", "Error %X filling wav stream buffer", error);
    return bytes;
}

bool WavStream::IsEOF()
{
    return dataChunk.cksize == 0;
}

bool WavStream::IsEmpty()
{
    return dataSize == 0;
}

// At least 1, even before a file is loaded.
unsigned WavStream::GetNumChannels()
{
    // What is uploaded: more than two channels are mixed down to one.
    const unsigned uploaded = GetFormat().OutputChannels(1);
    return uploaded ? uploaded : 1;
}

// The whole data size over the byte rate, wherever the stream stands: 352800 bytes at 176400 per
// second last 2 s. A zero rate gives 0.
float WavStream::GetLength()
{
    return averageBytesPerSecond ? float(dataSize) / float(averageBytesPerSecond) : 0.0f;
}

void WavStream::Release(Emitter* emitter)
{
    StreamParameters::Release(emitter);
    Close();
}

// ---------------------------------------------------------------------- Ogg

OggStream::OggStream() : functions(FindOggFunctions())
{
    if (!functions)
        SYS_LOG_ERROR(logger, "OggStream", "Trying to instanciate a ogg sound without ogg format handler");
}

OggStream::~OggStream()
{
    Close();
}

// ov_clear is called only for a stream that opened; after a failed open the state is just freed.
// Setting position and total to -1 makes IsEOF and IsEmpty true.
void OggStream::Close()
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    if (open && functions)
        functions->ov_clear(state);
    if (state)
        SYS::GarbageCollector::Free(state);
    state = nullptr;
    open = false;
    info = nullptr;
    position = total = -1;
}

void OggStream::LoadFile(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    Close();
    if (!functions)
        return;
    state = static_cast<OggVorbis_File*>(SYS::GarbageCollector::AllocatePointerFree(sizeof(OggVorbis_File)));
    if (!state)
        return;
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    bool opened = false;
    if (files.IsDiskFile(path)) {
        opened = functions->ov_fopen(files.FindFile(path).c_str(), state) == 0;
    } else if (SYS_File* const file = files.Open(path, SYS_File::eRead)) {
        opened = functions->ov_open_callbacks(file, state, nullptr, 0, VirtualFileCallbacks()) == 0;
        // When the open fails vorbisfile does not call the close callback, so the file still has
        // to be deleted here.
        if (!opened)
            delete file;
    }
    if (!opened) {
        Close();
        return;
    }
    total = functions->ov_pcm_total(state, -1);
    info = functions->ov_info(state, -1);
    open = true;
    Seek(0.0f);
}

// Fills the destination with 16-bit samples. ov_read may return far less than asked, so it is
// called until the room is full or GoesOn says stop. Up to two channels are decoded straight into
// the destination; more go through the wide buffer first.
void OggStream::ReadBuffer(char* destination, unsigned capacity, unsigned* bytesRead)
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    *bytesRead = 0;
    if (!open)
        return;
    unsigned read = 0;
    const int sourceChannels = info ? info->channels : 1;
    if (sourceChannels > 2) {
        // Mixed down to mono: decode a whole number of frames of every channel.
        wide.resize(std::size_t(capacity / 2) * std::size_t(sourceChannels));
        const unsigned room = static_cast<unsigned>(wide.size());
        while (read < room) {
            const long got = functions->ov_read(state, reinterpret_cast<char*>(wide.data()) + read,
                                                static_cast<int>(room - read), 0, 2, 1, &bitstream);
            if (!GoesOn(got))
                break;
            // A hole comes back as a negative number and GoesOn lets it pass, so it must add 0
            // here instead of moving the write position back.
            read += static_cast<unsigned>(std::max(0L, got));
        }
        // The count is in bytes: 12288 bytes of 6 channels are 1024 frames of 12 bytes, which
        // leave as 2048 bytes of mono.
        const std::size_t frames = read / (2 * std::size_t(sourceChannels));
        MixDown(reinterpret_cast<const int16_t*>(wide.data()), frames, sourceChannels, 1,
                reinterpret_cast<int16_t*>(destination));
        read = static_cast<unsigned>(frames * 2);
    } else {
        while (read < capacity) {
            const long got = functions->ov_read(state, destination + read, static_cast<int>(capacity - read), 0, 2, 1,
                                                &bitstream);
            if (!GoesOn(got))
                break;
            read += static_cast<unsigned>(std::max(0L, got));
            // A chained Ogg file may change its format from one section to the next, so the
            // description follows the section just decoded.
            info = functions->ov_info(state, bitstream);
        }
    }
    position = functions->ov_pcm_tell(state);
    *bytesRead = read;
}

// Tells the read loops whether to call ov_read again, and records the end of the stream in ended,
// which stays set until the next Seek.
bool OggStream::GoesOn(long read)
{
    // A hole (a lost or damaged page) is skipped; the end or any other
    // error ends the stream even when the granule positions promised more.
    if (read == OV_HOLE)
        return true;
    if (read <= 0)
        ended = true;
    return read > 0;
}

void OggStream::Seek(float seconds)
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    StreamParameters::Seek(seconds);
    // Cleared before anything else, or a looping sound would still be reported at its end after
    // being rewound.
    ended = false;
    if (!open)
        return;
    functions->ov_time_seek(state, seconds);
    position = functions->ov_pcm_tell(state);
}

// With no file open the rate is 0, but Upload then decodes nothing and returns before it reaches
// OpenAL.
unsigned OggStream::FillBuffer(unsigned buffer)
{
    // Only two channels stay as they are: more were mixed down to mono.
    const int format = GetNumChannels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    return Upload(buffer, format, info ? static_cast<int>(info->rate) : 0, nullptr);
}

// True when nothing is loaded, when decoding has stopped, or when the position has reached the
// total.
bool OggStream::IsEOF()
{
    return ended || position == -1 || total == -1 || position == total;
}

bool OggStream::IsEmpty()
{
    return total == -1 || total == 0;
}

unsigned OggStream::GetNumChannels()
{
    // What is uploaded: more than two channels are mixed down to mono.
    return info && info->channels <= 2 ? static_cast<unsigned>(std::max(1, info->channels)) : 1;
}

// Samples per channel over the rate, divided as doubles because a float cannot hold large sample
// counts exactly: 441000 at 44100 give 10 s.
float OggStream::GetLength()
{
    if (!info || info->rate == 0)
        return 0.0f;
    return float(double(total) / double(info->rate));
}

void OggStream::ReadInfos(SoundInfos& infos)
{
    StreamParameters::ReadInfos(infos);
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    if (open)
        ReadOggComments(functions->ov_comment(state, -1), infos);
}

void OggStream::Release(Emitter* emitter)
{
    StreamParameters::Release(emitter);
    Close();
}

// ---------------------------------------------------------------------- MP3

Mp3Stream::Mp3Stream() : functions(FindMp3Functions())
{
    if (!functions)
        SYS_LOG_ERROR(logger, "Mp3Stream", "Trying to instanciate a mp3 sound without mp3 format handler");
}

Mp3Stream::~Mp3Stream()
{
    Close();
}

// The read pointers point into the file's memory, so they are cleared together with it, after the
// decoder has gone.
void Mp3Stream::Close()
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    decoder.reset();
    audioStart = readPointer = nullptr;
    audioLength = 0;
    channels = sampleRate = durationMs = 0;
    delete file;
    file = nullptr;
}

// The file is held in memory for as long as the stream is open. If no audio is found or the
// decoder rejects it, the file stays but there is no decoder, which makes the stream empty and its
// reads return nothing.
void Mp3Stream::LoadFile(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    if (!functions) {
        SYS_LOG_ERROR(logger, "Mp3Stream", "Mp3 handling functions not found, we shouldn't load an mp3 file");
        return;
    }
    Close();
    file = SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path);
    if (!file || !file->GetData()) {
        SYS_LOG_ERROR(logger, "Mp3Stream", "Could not read file %s", path.c_str());
        delete file;
        file = nullptr;
        return;
    }
    const unsigned char* const data = reinterpret_cast<const unsigned char*>(file->GetData());
    const Mp3Audio audio = FindMp3Audio(data, file->GetSize());
    if (audio.length > 0) {
        decoder.reset(new Mp3Decoder(*functions));
        if (decoder->InitDecoder(data + audio.start, audio.length)) {
            channels = decoder->GetInfo().channels;
            sampleRate = decoder->GetInfo().sampleRate;
            durationMs = decoder->GetInfo().durationMs;
            audioStart = data + audio.start;
            audioLength = audio.length;
        } else {
            decoder.reset();
        }
    }
    Seek(0.0f);
}

// Feeds the decoder from readPointer until it reports its end or returns a negative value; what
// was written before that is kept. A result of 0 goes on, since input can be taken without giving
// samples yet.
void Mp3Stream::ReadBuffer(char* destination, unsigned capacity, unsigned* bytesRead)
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    *bytesRead = 0;
    if (!decoder || !audioStart)
        return;
    const unsigned char* const end = audioStart + audioLength;
    unsigned written = 0;
    while (!decoder->IsEof()) {
        // The decoder is told that no input remains but is still called once more, so that samples
        // it holds can come out.
        if (readPointer >= end)
            decoder->SetEof();
        std::size_t consumed = 0;
        const int bytes = decoder->DecodeNextChunk(readPointer, std::size_t(end - readPointer), destination + written,
                                                   capacity - written, consumed);
        // Kept from passing the end, because the size of the remaining input is computed from this
        // pointer.
        readPointer = std::min(end, readPointer + consumed);
        if (bytes < 0)
            break;
        written += static_cast<unsigned>(bytes);
    }
    *bytesRead = written;
}

// Turns the time into a percentage of the whole and asks the decoder for the matching byte offset.
// With 441000 samples at 44100 the total is 10 s, so 2.5 s becomes 25 percent. Without a sample
// count GetLength supplies the total, and an unknown length starts from the beginning.
void Mp3Stream::Seek(float seconds)
{
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    StreamParameters::Seek(seconds);
    if (!decoder)
        return;
    decoder->Reset();
    // A share of the decoder's own sample count lands on the asked sample.
    const int32_t samples = decoder->GetInfo().samples;
    const double total = samples > 0 && sampleRate > 0 ? double(samples) / sampleRate : GetLength();
    const float percent = total > 0.0 ? float(std::min(100.0, std::max(0.0, seconds / total * 100.0))) : 0.0f;
    const std::size_t offset =
        total > 0.0f ? std::min<std::size_t>(audioLength, std::size_t(std::max(0, decoder->GetSeekPoint(percent))))
                     : 0;
    readPointer = audioStart + offset;
}

unsigned Mp3Stream::FillBuffer(unsigned buffer)
{
    const int format = GetNumChannels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    return Upload(buffer, format, sampleRate, nullptr);
}

bool Mp3Stream::IsEOF()
{
    // The decoder may still hold samples of input it has taken.
    return !readPointer || !audioStart || audioLength == 0 ||
           (readPointer >= audioStart + audioLength && (!decoder || decoder->IsEof()));
}

bool Mp3Stream::IsEmpty()
{
    return !file || !decoder || durationMs == 0;
}

unsigned Mp3Stream::GetNumChannels()
{
    return file && decoder && channels > 0 ? static_cast<unsigned>(channels) : 1;
}

// Rounds down to whole frames of 1152 samples: 1000 ms at 44100 is 38.28 frames, so 38 count and
// the result is about 0.993 s.
float Mp3Stream::GetLength()
{
    if (!file || !decoder || sampleRate == 0)
        return 0.0f;
    const double frames = std::floor(durationMs * 0.001 * sampleRate / 1152.0);
    return float(frames * 1152.0 / sampleRate);
}

void Mp3Stream::ReadInfos(SoundInfos& infos)
{
    StreamParameters::ReadInfos(infos);
    std::lock_guard<std::recursive_mutex> guard(streamLock);
    if (!file || !decoder)
        return;
    // Replaces the length set by the base call, which was rounded down to whole frames, with the
    // decoder's full duration.
    infos.length = float(durationMs) * 0.001f;
    infos.channels = channels;
    ID3Tag tag;
    if (ReadID3v1(reinterpret_cast<const unsigned char*>(file->GetData()), file->GetSize(), tag)) {
        infos.title = tag.title;
        infos.artist = tag.artist;
    }
}

void Mp3Stream::Release(Emitter* emitter)
{
    StreamParameters::Release(emitter);
    Close();
}

// ------------------------------------------------------------ stream buffer

template <class T>
StreamBuffer<T>::StreamBuffer(SoundBufferProperties* soundProperties)
{
    SetProperties(soundProperties);
}

// Takes the sound off the stream thread first, then stops and detaches each emitter. The emitters
// are copied before stopping them so that the loop does not depend on the map staying unchanged.
template <class T>
StreamBuffer<T>::~StreamBuffer()
{
    if (StreamManager* const manager = Streams())
        manager->ForgetSound(this);
    std::vector<Emitter*> playing;
    for (const auto& entry : streams)
        playing.push_back(entry.first);
    for (Emitter* const emitter : playing)
        Stop(*emitter);
    // Clearing an emitter's buffer should lead to DoDetach, which erases its entry. If the map
    // does not shrink the loop ends instead of spinning, and the streams left are released below
    // without touching their emitters.
    while (!streams.empty()) {
        const std::size_t before = streams.size();
        streams.begin()->first->SetBuffer(nullptr);
        if (streams.size() == before)
            break;
    }
    if (!streams.empty()) {
        SYS_LOG_ERROR(logger, "StreamBuffer", "Could not detach streamed sound %s from its emitter",
                      GetName().c_str());
        for (auto& entry : streams) {
            entry.second->Release(nullptr);
            delete entry.second;
        }
        streams.clear();
    }
}

template <class T>
T* StreamBuffer<T>::FindStream(Emitter& emitter) const
{
    const auto found = streams.find(&emitter);
    return found == streams.end() ? nullptr : found->second;
}

// OpenAL's offset covers only the buffers still queued, so the time of those already taken off is
// added: 1.5 s played plus an offset of 0.2 s gives 1.7 s.
template <class T>
float StreamBuffer<T>::GetPlayTime(Emitter& emitter)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    T* const stream = FindStream(emitter);
    if (!stream)
        return 0.0f;
    ALfloat offset = 0.0f;
    alGetSourcef(emitter.GetSource(), AL_SEC_OFFSET, &offset);
    return stream->playedTime + offset;
}

// Refills the queue from the asked time and resumes only if the emitter was playing and not fading
// out. Without buffers the call is ignored.
template <class T>
void StreamBuffer<T>::SetPlayTime(Emitter& emitter, float seconds)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    T* const stream = FindStream(emitter);
    if (!stream || !stream->HasBuffers())
        return;
    // Read before the rewind, which stops the source and would make the answer false.
    const bool wasPlaying = emitter.IsPlaying() && !emitter.IsFadingOut();
    // Rewound at once, without the definition's fade-out: a deferred rewind
    // would put the stream back at 0 after the refill below.
    alSourceRewind(emitter.GetSource());
    if (StreamManager* const manager = Streams())
        manager->RemoveStream(this, &emitter);
    FillFirstBuffers(*stream, emitter, looping, seconds);
    // GetPlayTime adds the new queue's offset, which starts at 0, to this.
    stream->playedTime = seconds;
    if (wasPlaying)
        emitter.Play();
}

// The source can start at once because DoAttach or the last stop has already queued the first
// buffers; the thread only has to keep them coming.
template <class T>
void StreamBuffer<T>::DoPlay(Emitter& emitter)
{
    alSourcePlay(emitter.GetSource());
    if (StreamManager* const manager = Streams())
        manager->AddStream(this, &emitter);
}

// Leaves the emitter ready to play again from the start. The source must be stopped or rewound
// beforehand, since OpenAL does not give up the queue of a playing source.
template <class T>
void StreamBuffer<T>::StopAndRefill(Emitter& emitter)
{
    if (StreamManager* const manager = Streams())
        manager->RemoveStream(this, &emitter);
    if (T* const stream = FindStream(emitter)) {
        stream->Seek(0.0f);
        FillFirstBuffers(*stream, emitter, looping, 0.0f);
    }
}

template <class T>
void StreamBuffer<T>::DoStop(Emitter& emitter)
{
    alSourceStop(emitter.GetSource());
    StopAndRefill(emitter);
}

template <class T>
void StreamBuffer<T>::DoRewind(Emitter& emitter)
{
    alSourceRewind(emitter.GetSource());
    StopAndRefill(emitter);
}

// Queue and file position stay as they are, so DoPlay carries on from the same point; nothing
// needs refilling meanwhile.
template <class T>
void StreamBuffer<T>::DoPause(Emitter& emitter)
{
    alSourcePause(emitter.GetSource());
    if (StreamManager* const manager = Streams())
        manager->RemoveStream(this, &emitter);
}

// Opens the definition's file and copies its description into the sound. This runs for every
// emitter attached, since each has its own stream. Without a manager or an input the description
// is that of an empty stream.
template <class T>
void StreamBuffer<T>::Load(T& stream)
{
    stream.CreateBuffers();
    SoundManager* const manager = SoundManager::PeekInstance();
    if (manager && properties && properties->GetInput())
        stream.LoadFile(manager->ResolvePath(properties->GetDirectory(), properties->GetInput()->GetFileName()));
    stream.ReadInfos(infos);
    empty = stream.IsEmpty();
    channelCount = static_cast<int32_t>(stream.GetNumChannels());
    length = stream.GetLength();
}

// Each emitter gets its own file position and buffers, so several can play the same sound at
// different points. Attaching the same emitter again changes nothing.
template <class T>
void StreamBuffer<T>::DoAttach(Emitter& emitter)
{
    if (streams.count(&emitter))
        return;
    T* const stream = new T;
    Load(*stream);
    FillFirstBuffers(*stream, emitter, looping, 0.0f);
    streams[&emitter] = stream;
}

// Release gets the emitter so that its queue is emptied before the buffers are deleted.
template <class T>
void StreamBuffer<T>::DoDetach(Emitter& emitter)
{
    const auto found = streams.find(&emitter);
    if (found == streams.end())
        return;
    found->second->Release(&emitter);
    delete found->second;
    streams.erase(found);
}

template <class T>
void StreamBuffer<T>::DoUpdate(Emitter& emitter)
{
    UpdateBuffers(emitter);
}

// Empties the queue, moves the stream to the start time and queues as many buffers as there is
// data for. UpdateBuffers only reuses buffers that come off the source, so one left out here stays
// out until the next call.
template <class T>
void StreamBuffer<T>::FillFirstBuffers(T& stream, Emitter& emitter, bool loop, float start)
{
    alGetError();
    emitter.ClearQueue();
    stream.Seek(start);
    if (!stream.HasBuffers())
        return;
    const ALuint source = emitter.GetSource();
    for (const unsigned buffer : stream.buffers) {
        // A looping sound shorter than the buffers starts over within this loop: if it fits in one
        // buffer, each buffer receives a full copy.
        if (stream.IsEOF() && loop)
            stream.Seek(0.0f);
        if (stream.FillBuffer(buffer) == 0)
            continue;
        ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            SYS_LOG_ERROR(logger, "StreamBuffer", "Error %X filling stream buffer", error);
        ALuint name = buffer;
        alSourceQueueBuffers(source, 1, &name);
        error = alGetError();
        if (error != AL_NO_ERROR)
            SYS_LOG_ERROR(logger, "StreamBuffer", "Error %X queuing first buffers", error);
    }
}

// Takes the finished buffers off the source one at a time, refills them and queues them again. At
// the end of a sound that does not loop they are not put back, so the queue runs dry and the
// source stops by itself.
template <class T>
void StreamBuffer<T>::UpdateBuffers(Emitter& emitter)
{
    T* const stream = FindStream(emitter);
    const ALuint source = emitter.GetSource();
    if (!stream || !alIsSource(source))
        return;
    alGetError();
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    if (alGetError() != AL_NO_ERROR)
        return;
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            SYS_LOG_ERROR(logger, "StreamBuffer", "Error %X unqueuing stream buffer", error);
            continue;
        }
        // Counted before the refill, which replaces the buffer's contents and with them its
        // duration.
        stream->playedTime += BufferSeconds(buffer);
        if (stream->IsEOF() && looping)
            stream->Seek(0.0f);
        if (!stream->IsEOF()) {
            if (stream->FillBuffer(buffer) > 0)
                alSourceQueueBuffers(source, 1, &buffer);
            // The source has played its whole queue and stopped before this update came, although
            // data remained, so it is started again.
            if (!emitter.IsPlaying()) {
                SYS_LOG_WARN(logger, "StreamBuffer", "Streaming hole");
                alSourcePlay(source);
            }
            // Discards errors from queuing and playing, so that the next round's check concerns
            // its own unqueue call.
            alGetError();
        }
    }
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        SYS_LOG_ERROR(logger, "StreamBuffer", "Error %X queuing stream buffer", error);
}

// The template's bodies are in this source file, so other files can link only to the instances
// listed here; a new stream type needs its own line.
template class StreamBuffer<WavStream>;
template class StreamBuffer<OggStream>;
template class StreamBuffer<Mp3Stream>;

} // namespace SND
