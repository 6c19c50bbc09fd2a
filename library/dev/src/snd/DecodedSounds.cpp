/*
 * Turns WAV, Ogg Vorbis and MP3 files into 16-bit or loader-chosen PCM and uploads each as a
 * single OpenAL buffer. A leaf constructor calls LoadFromProperties, which resolves the path and
 * calls the leaf's LoadFile; that makes a fresh buffer with InitBuffer, decodes, and ends in
 * SetData. The buffer name counts only while IsValid holds, which ties it to the current device
 * generation. Attached emitters are kept in a set, because OpenAL refuses to delete a buffer that
 * a source still uses, so Destroy must detach them first.
 */
#include "library/dev/src/snd/DecodedSounds.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <AL/al.h>
#include <AL/alut.h>

#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/SndLog.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundFormats.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace SND {

namespace {

// Bytes asked of the Vorbis decoder per call, and the step by which the output grows.
const int kOggPiece = 32768;

// Runs ALUT's start-up once, without letting it create a context. An invalid-operation error there
// means ALUT was already initialised, so it counts as ready. The outcome is remembered: after a
// failure, later calls return false without another try.
bool EnsureAlut()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = alutInitWithoutContext(nullptr, nullptr) == AL_TRUE ||
                alutGetError() == ALUT_ERROR_INVALID_OPERATION;
    });
    return ready;
}

// Any count other than 1 gives the stereo format, so the samples handed over with it must be
// interleaved in at most two channels.
int DecodedFormat(int channels)
{
    return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

} // namespace

// Leaves the sound with an empty buffer. A leaf's LoadFile calls InitBuffer again, which deletes
// this one and makes another.
RawAudioBuffer::RawAudioBuffer(SoundBufferProperties* soundProperties)
{
    SetProperties(soundProperties);
    InitBuffer();
}

RawAudioBuffer::~RawAudioBuffer()
{
    Destroy();
}

// The generation is compared because buffer names are plain numbers that a reopened device can
// hand out again: alIsBuffer alone could accept an old number that now names some other sound's
// buffer.
bool RawAudioBuffer::IsValid() const
{
    return buffer != 0 && bufferGeneration == SoundManager::GetDeviceGeneration() && alIsBuffer(buffer);
}

bool RawAudioBuffer::IsEmpty() const
{
    if (!IsValid())
        return true;
    ALint size = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    return size == 0;
}

// Divides bytes by the size of a frame, then by the rate. For example, 176400 bytes at 16 bits, 2
// channels and 44100 Hz make 4-byte frames, so 44100 frames, or 1 second. A zero rate or frame
// size returns 0 instead of dividing by it.
float BufferSeconds(unsigned buffer)
{
    if (!alIsBuffer(buffer))
        return 0.0f;
    ALint size = 0, bits = 8, channels = 1, frequency = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    const int frameBytes = bits / 8 * channels;
    if (frequency == 0 || frameBytes == 0)
        return 0.0f;
    return float(size) / float(frameBytes) / float(frequency);
}

float RawAudioBuffer::GetLength() const
{
    return IsValid() ? BufferSeconds(buffer) : 0.0f;
}

// The position is read from the emitter's source, not from the buffer, so emitters sharing this
// sound each have their own.
float RawAudioBuffer::GetPlayTime(Emitter& emitter)
{
    if (!IsValid())
        return 0.0f;
    ALfloat offset = 0.0f;
    alGetSourcef(emitter.GetSource(), AL_SEC_OFFSET, &offset);
    return offset;
}

void RawAudioBuffer::SetPlayTime(Emitter& emitter, float seconds)
{
    if (!IsValid())
        return;
    // OpenAL keeps an error until it is read, so an older one is cleared here to keep it from
    // being blamed on the seek below.
    alGetError();
    alSourcef(emitter.GetSource(), AL_SEC_OFFSET, seconds);
    if (alGetError() == AL_INVALID_VALUE)
        SYS_LOG_WARN(logger, "RawAudioBuffer", "Requested play time out of bound");
}

// Falls back to 1 for an invalid buffer, a failed query or a count below 1, so callers never get
// 0.
unsigned RawAudioBuffer::GetNumChannels() const
{
    if (!IsValid())
        return 1;
    ALint channels = 1;
    alGetError();
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    return alGetError() == AL_NO_ERROR && channels > 0 ? unsigned(channels) : 1;
}

// Yields 0, OpenAL's name for no buffer, once the buffer is invalid; DoAttach then leaves the
// source empty instead of linking a stale name.
unsigned RawAudioBuffer::GetBufferName() const
{
    return IsValid() ? buffer : 0;
}

// OpenAL rejects a change of buffer on a playing or paused source, so the source must be stopped
// before this; Emitter::SetBuffer calls StopNow first.
void RawAudioBuffer::DoAttach(Emitter& emitter)
{
    alSourcei(emitter.GetSource(), AL_BUFFER, static_cast<ALint>(GetBufferName()));
    alSourcei(emitter.GetSource(), AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    emitters.insert(&emitter);
}

// Clears the looping flag so that it does not carry over to the source's next sound, and unlinks
// the buffer so that it can be deleted.
void RawAudioBuffer::DoDetach(Emitter& emitter)
{
    emitters.erase(&emitter);
    alSourcei(emitter.GetSource(), AL_LOOPING, AL_FALSE);
    alSourcei(emitter.GetSource(), AL_BUFFER, 0);
}

void RawAudioBuffer::InitBuffer()
{
    // A reload would otherwise lose the old name and leak its buffer.
    Destroy();
    alGetError();
    ALuint name = 0;
    alGenBuffers(1, &name);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        // With the name at 0, IsValid is false and the loaders return before decoding.
        buffer = 0;
        SYS_LOG_ERROR(logger, "RawAudioBuffer", "Can not create audio buffer (error %X)", error);
        return;
    }
    buffer = name;
    bufferGeneration = SoundManager::GetDeviceGeneration();
}

// Here size is in bytes and frequency in Hz. OpenAL copies the samples, so a loader may free its
// own as soon as this returns. A failure is only logged.
void RawAudioBuffer::SetData(const void* data, int size, int format, int frequency)
{
    alGetError();
    alBufferData(buffer, format, data, size, frequency);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        SYS_LOG_ERROR(logger, "RawAudioBuffer", "Error %X setting buffer data.", error);
}

void RawAudioBuffer::Destroy()
{
    if (!IsValid())
        return;
    alGetError();
    // Detaching edits the set through DoDetach, so the first element is fetched afresh each time
    // instead of walking with an iterator that would become invalid.
    while (!emitters.empty()) {
        Emitter* const emitter = *emitters.begin();
        emitter->SetBuffer(nullptr);
        // An emitter that could not detach would hold the loop forever.
        emitters.erase(emitter);
    }
    if (alGetError() != AL_NO_ERROR)
        SYS_LOG_INFO(logger, "RawAudioBuffer", "Can't unlink sound %s from source.", GetName().c_str());
    // The name is cleared only if the deletion worked; otherwise it stays, and a later Destroy can
    // try again.
    alDeleteBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        SYS_LOG_INFO(logger, "RawAudioBuffer", "Can't delete buffer %s. It may be in used.", GetName().c_str());
    else
        buffer = 0;
}

// Without a manager, properties or input, nothing is loaded and the empty buffer from the base
// constructor remains.
void SimpleBuffer_ABC::LoadFromProperties()
{
    SoundManager* const manager = SoundManager::PeekInstance();
    if (!manager || !properties || !properties->GetInput())
        return;
    LoadFile(manager->ResolvePath(properties->GetDirectory(), properties->GetInput()->GetFileName()));
}

WavBuffer::WavBuffer(SoundBufferProperties* soundProperties) : SimpleBuffer_ABC(soundProperties)
{
    LoadFromProperties();
}

// Each step in the condition needs the one before: the file is read, its bounded copy goes to
// image, that copy is normalised in place, and only then does ALUT parse it. If a step fails, data
// stays null and the buffer stays valid but empty.
void WavBuffer::LoadFile(const std::string& path)
{
    InitBuffer();
    if (!IsValid())
        return;
    // Read through the multi file system, so that a file inside an archive
    // plays as well as one on the disk.
    std::unique_ptr<SYS_MemFile> file(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path));
    ALenum format = 0;
    ALsizei size = 0;
    ALfloat frequency = 0;
    void* data = nullptr;
    // The loader trusts the chunk sizes: a truncated file would be read
    // past its end, so they are bounded first, and only WAV is handed over.
    SYS::ByteBuffer image;
    // Depths and channel counts it does not take are converted first.
    if (file && file->GetData() && BoundWavImage(file->GetData(), file->GetSize(), image) &&
        NormalizeWavImage(image, path) && EnsureAlut())
        data = alutLoadMemoryFromFileImage(image.data(), static_cast<ALsizei>(image.size()), &format, &size,
                                           &frequency);
    // InitBuffer left no pending error, so one found here came up since then. The buffer is
    // dropped, and free accepts the null left by a failed load.
    if (alGetError() != AL_NO_ERROR) {
        free(data);
        Destroy();
        return;
    }
    if (!data) {
        SYS_LOG_ERROR(logger, "WavBuffer", "Error loading file %s.", path.c_str());
        return;
    }
    SetData(data, size, format, static_cast<int>(frequency));
    if (alGetError() != AL_NO_ERROR)
        SYS_LOG_ERROR(logger, "WavBuffer", "Error setting buffer data.");
    // ALUT allocates the samples with malloc and passes ownership to the caller.
    free(data);
}

// The decoder functions are looked up in the initialiser list because LoadFromProperties, called
// in the body, reaches LoadFile, which needs them.
OggBuffer::OggBuffer(SoundBufferProperties* soundProperties)
    : SimpleBuffer_ABC(soundProperties), functions(FindOggFunctions())
{
    if (!functions)
        SYS_LOG_ERROR(logger, "OggBuffer", "Trying to instanciate a ogg sound without ogg format handler");
    LoadFromProperties();
}

void OggBuffer::LoadFile(const std::string& path)
{
    InitBuffer();
    if (!IsValid() || !functions)
        return;
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    // The decoder state holds no pointer the collector must follow.
    OggVorbis_File* const state =
        static_cast<OggVorbis_File*>(SYS::GarbageCollector::AllocatePointerFree(sizeof(OggVorbis_File)));
    if (!state)
        return;
    bool opened = false;
    // A plain disk file is opened by the decoder itself; anything else, such as an archive member,
    // is read through callbacks on a SYS_File. When ov_open_callbacks fails, the file still
    // belongs to the caller, hence the delete.
    if (files.IsDiskFile(path)) {
        opened = functions->ov_fopen(files.FindFile(path).c_str(), state) == 0;
    } else if (SYS_File* const file = files.Open(path, SYS_File::eRead)) {
        opened = functions->ov_open_callbacks(file, state, nullptr, 0, VirtualFileCallbacks()) == 0;
        if (!opened)
            delete file;
    }
    if (!opened) {
        SYS::GarbageCollector::Free(state);
        return;
    }
    const vorbis_info* const info = functions->ov_info(state, -1);
    const int channels = info ? info->channels : 1;
    const int rate = info ? static_cast<int>(info->rate) : 0;
    SYS::ByteBuffer bytes;
    int bitstream = 0;
    for (;;) {
        const std::size_t used = bytes.size();
        // Grows by a full piece, decodes into the new tail, then trims to what arrived, since
        // ov_read often returns less than asked. With 10000 bytes held and 4096 read, the size
        // goes to 42768 and back to 14096. The arguments 0, 2, 1 ask for little-endian, 16-bit,
        // signed samples.
        bytes.resize(used + kOggPiece);
        const long read =
            functions->ov_read(state, reinterpret_cast<char*>(bytes.data() + used), kOggPiece, 0, 2, 1, &bitstream);
        bytes.resize(used + static_cast<std::size_t>(std::max(0L, read)));
        // A hole (a lost or damaged page) is skipped, as the stream does.
        if (read == OV_HOLE)
            continue;
        // Zero is the end of the stream; a negative code other than a hole also stops here, and
        // what was decoded so far is still uploaded.
        if (read <= 0)
            break;
    }
    // For 6 channels a frame is 12 bytes, so 48000 bytes are 4000 frames, mixed to 8000 stereo
    // samples, or 16000 bytes.
    if (channels > 2) {
        // Uploaded as stereo: the channels are mixed down to two first.
        const std::size_t frames = bytes.size() / (2 * static_cast<std::size_t>(channels));
        SYS::PointerFreeVector<int16_t> stereo(frames * 2);
        MixDown(reinterpret_cast<const int16_t*>(bytes.data()), frames, channels, 2, stereo.data());
        SetData(stereo.data(), static_cast<int>(stereo.size() * 2), AL_FORMAT_STEREO16, rate);
    } else {
        SetData(bytes.data(), static_cast<int>(bytes.size()), DecodedFormat(channels), rate);
    }
    // The comments belong to the decoder state, so they are copied before ov_clear releases them.
    // ov_clear frees only the contents; the structure was allocated here and is freed separately.
    ReadOggComments(functions->ov_comment(state, -1), infos);
    functions->ov_clear(state);
    SYS::GarbageCollector::Free(state);
}

// Ten minutes of stereo at 48000 Hz: 57600000 samples, or 115200000 bytes.
const std::size_t Mp3Sound::kMaxReservedSamples = 10u * 60u * 48000u * 2u;

Mp3Sound::Mp3Sound(SoundBufferProperties* soundProperties)
    : SimpleBuffer_ABC(soundProperties), functions(FindMp3Functions())
{
    if (!functions)
        SYS_LOG_ERROR(logger, "Mp3Sound", "Trying to instanciate a mp3 sound without mp3 format handler");
    LoadFromProperties();
}

// Only the range found by FindMp3Audio goes to the decoder, while the ID3v1 tag is looked up in
// the whole file because it sits at the very end. An early return leaves the buffer empty.
void Mp3Sound::LoadFile(const std::string& path)
{
    InitBuffer();
    if (!IsValid())
        return;
    if (!functions) {
        SYS_LOG_ERROR(logger, "Mp3Sound", "Mp3 handling functions not found, we shouldn't load an mp3 file");
        return;
    }
    std::unique_ptr<SYS_MemFile> file(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path));
    if (!file || !file->GetData()) {
        SYS_LOG_ERROR(logger, "Mp3Sound", "Could not read file %s", path.c_str());
        return;
    }
    const unsigned char* const data = reinterpret_cast<const unsigned char*>(file->GetData());
    const Mp3Audio audio = FindMp3Audio(data, file->GetSize());
    if (audio.length == 0)
        return;
    std::unique_ptr<Mp3Decoder> decoder(new Mp3Decoder(*functions));
    if (!decoder->InitDecoder(data + audio.start, audio.length))
        return;
    const Mp3sInfo info = decoder->GetInfo();
    infos.length = float(info.durationMs) * 0.001f;
    infos.channels = info.channels;
    ID3Tag tag;
    if (ReadID3v1(data, file->GetSize(), tag)) {
        infos.title = tag.title;
        infos.artist = tag.artist;
    }
    decoder->Reset();
    SYS::PointerFreeVector<int16_t> samples;
    // A forged duration must not reserve without bound; the vector still grows.
    const double announced = std::round(std::max(0, info.durationMs) * 1.05 * 0.001 * std::max(0, info.sampleRate)) *
                             std::max(0, info.channels);
    samples.reserve(static_cast<std::size_t>(std::min<double>(announced, double(kMaxReservedSamples))));
    const unsigned char* const audioStart = data + audio.start;
    std::size_t consumed = 0;
    while (!decoder->IsEof()) {
        // Once the input is used up, the decoder is told so and still called with 0 bytes left;
        // the loop ends when it reports its own end.
        if (consumed >= audio.length)
            decoder->SetEof();
        const int used = decoder->DecodeChunk(audioStart + consumed, audio.length - consumed, samples);
        if (used < 0)
            return; // the decoder and the samples go with their owners
        // Clamped so that the remaining length, an unsigned subtraction, cannot wrap round.
        consumed = std::min(audio.length, consumed + static_cast<std::size_t>(used));
    }
    const int channels = std::max(1, info.channels);
    SetData(samples.data(), static_cast<int>(samples.size() * 2) & ~1, DecodedFormat(channels), info.sampleRate);
}

} // namespace SND
