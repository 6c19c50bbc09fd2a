/*
 * Turns displayed frames into files: numbered images, an animated GIF, or a video with optional
 * sound. BeginRecording opens the output, NotifyEndOfFrame adds to it frame by frame, and
 * EndRecording completes it. For video, the calling thread converts each captured frame into one
 * reused picture and puts it in a slot with a single place. An encoder thread writes it out, then
 * adds sound until the audio clock has caught up. The slot stays taken until the picture is
 * encoded, which keeps both threads off the same pixels.
 */
#include "library/dev/src/lsd/Recorder.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <filesystem>

#include <gd.h>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "platform/dshow/FFmpegLibrary.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/snd/SoundDevice.h"
#include "library/dev/src/snd/SoundManager.h"

namespace LSD {

namespace {

// Reached only once a recording has begun, which needs the libraries.
const DShow::FFmpegLibrary& Av()
{
    return *DShow::FFmpeg();
}

// The thread priority the recorder's encoder runs at (idle).
constexpr int kIdlePriority = -15;

// Entry by entry: gd's own palette copy remaps the pixels already set.
void CopyPalette(const gdImage& from, gdImage& to)
{
    for (int i = 0; i < from.colorsTotal; ++i) {
        to.red[i] = from.red[i];
        to.green[i] = from.green[i];
        to.blue[i] = from.blue[i];
        to.alpha[i] = from.alpha[i];
        to.open[i] = from.open[i];
    }
    to.colorsTotal = from.colorsTotal;
    to.transparent = from.transparent;
}

} // namespace

DisplayFrameSource::DisplayFrameSource() : image(std::make_unique<DPY::Image>()) {}

DisplayFrameSource::~DisplayFrameSource() = default;

void DisplayFrameSource::KeepLastFrame()
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr)
        driver->GetLastFrameTexture();
}

void DisplayFrameSource::ReleaseLastFrame()
{
    image->Release();
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr)
        driver->ReleaseLastFrameTexture();
}

// Reads the driver's last frame into the one image held here, so the next call overwrites what the
// returned pointer shows. Null stands for a missing renderer, driver or texture, an empty texture
// or a failed read; GetUsableFrame turns it into a skipped frame.
const DPY::Image* DisplayFrameSource::GetLastFrameImage()
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    DPY::AbstractTexture* const texture = driver ? driver->GetLastFrameTexture() : nullptr;
    if (!texture || texture->GetWidth() == 0 || texture->GetHeight() == 0 ||
        !texture->ReadRegion(*image, 0, 0, texture->GetWidth(), texture->GetHeight()))
        return nullptr;
    return image.get();
}

bool DisplayFrameSource::SaveDefaultTarget(const std::string& path)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    DPY::AbstractRenderTarget* const target = driver ? driver->GetFrameBufferColourTarget() : nullptr;
    // Without a target the answer is false, the same as for a failed save.
    return target && target->SaveToFile(path, 0, 0, target->GetWidth(), target->GetHeight());
}

AbstractRecorder::AbstractRecorder(uint32_t width, uint32_t height, RecorderFrameSource& source)
    : width(width), height(height), source(source)
{
}

AbstractRecorder::~AbstractRecorder() = default;

void AbstractRecorder::BeginRecording(const std::string& directoryValue, const std::string& nameValue,
                                      const std::string& extensionValue)
{
    source.KeepLastFrame();
    // Stored before BeginRecordingImpl runs, because it builds its path from them through
    // GetFilePath.
    directory = directoryValue;
    name = nameValue;
    extension = extensionValue;
    BeginRecordingImpl();
}

void AbstractRecorder::EndRecording()
{
    // The source can let go first: what is left to finish works from data already converted, not
    // from the captured frame.
    source.ReleaseLastFrame();
    EndRecordingImpl();
}

std::string AbstractRecorder::GetFilePath() const
{
    // The extension brings its own dot: directory "out", name "clip" and extension ".mp4" give
    // "out/clip.mp4".
    return (std::filesystem::path(directory) / (name + extension)).string();
}

bool AbstractRecorder::IsImageListExtension(const std::string& extension)
{
    // Compared whole and by case: ".png" matches, "png" and ".PNG" do not.
    static const char* const images[] = {".dds", ".png", ".jpg", ".jpeg", ".tga", ".tif", ".bmp", ".gif"};
    return std::any_of(std::begin(images), std::end(images), [&](const char* known) { return extension == known; });
}

// Guards the pixel loops of both recorders. They run over the recording's size or the image's own
// and check no bounds themselves, so the two sizes must agree and the buffer must hold every row.
// A frame that fails is dropped with a warning and the recording goes on, for instance after the
// window was resized.
const DPY::Image* AbstractRecorder::GetUsableFrame()
{
    const DPY::Image* const image = source.GetLastFrameImage();
    if (!image || image->IsEmpty()) {
        SYS_LOG_WARN(VideoRecorderLogger(), "Recorder", "No captured frame, frame skipped");
        return nullptr;
    }
    // Counted in 64 bits so that large sizes do not wrap. A row of 1920 pixels at 32 bits needs
    // 7680 bytes; the pitch may be larger because of padding, and pitch times height must fit in
    // the pixel buffer.
    const uint64_t rowBytes = uint64_t(image->GetWidth()) * image->GetBitsPerPixel() / 8;
    if (image->GetWidth() != width || image->GetHeight() != height || image->GetPitch() < rowBytes ||
        uint64_t(image->GetPitch()) * image->GetHeight() > image->GetPixels().size()) {
        SYS_LOG_WARN(VideoRecorderLogger(), "Recorder", "Captured frame %ux%u does not match the recording %ux%u, "
                     "frame skipped", image->GetWidth(), image->GetHeight(), width, height);
        return nullptr;
    }
    return image;
}

// Image lists.

ImageListRecorder::~ImageListRecorder()
{
    CloseGif();
}

int ImageListRecorder::GetGifDelay(uint32_t milliseconds)
{
    // GIF delays count hundredths of a second: 33 ms gives 3, and 5 ms would give 0 and is raised
    // to 1.
    return std::max(int(milliseconds / 10), 1);
}

void ImageListRecorder::BeginRecordingImpl()
{
    frameCounter = 0;
    if (!IsGifMode())
        return;
    // Closes what an earlier recording left open before its pointers are overwritten.
    CloseGif();
    const std::string path = GetFilePath();
    // The "e" is a glibc extension: the file is closed in a child process that executes another
    // program.
    file = std::fopen(path.c_str(), "wbe");
    if (!file) {
        // Without its file the recording is abandoned.
        SYS_LOG_ERROR(VideoRecorderLogger(), "ImageListRecorder", "Unable to open GIF recording file %s",
                      path.c_str());
        return;
    }
    // This image is the palette keeper for the whole recording: every later frame looks up its
    // colours here, so an index keeps its meaning from frame to frame.
    firstFrame = gdImageCreate(int(width), int(height));
    gifBegun = false;
}

void ImageListRecorder::NotifyEndOfFrame(const uint32_t& milliseconds)
{
    if (IsGifMode()) {
        if (file && firstFrame)
            AddGifFrame(milliseconds);
    } else {
        // Joined as text: the name never becomes a format.
        const std::string path = directory + "/" + name + "_" + std::to_string(frameCounter) + extension;
        source.SaveDefaultTarget(path);
    }
    // Counts calls, not files written, so a failed save leaves a gap in the numbers.
    ++frameCounter;
}

// The first usable frame starts the animation; each later one is redrawn as palette indices and
// appended. A frame without a usable image changes nothing, so the next good one is compared with
// the last one written.
void ImageListRecorder::AddGifFrame(uint32_t milliseconds)
{
    const DPY::Image* const image = GetUsableFrame();
    if (!image)
        return;
    if (!gifBegun) {
        // The first usable frame gives the palette only.
        gifBegun = true;
        std::vector<uint32_t> colours;
        image->ComputePalette(colours, 256);
        for (const uint32_t colour : colours)
            gdImageColorAllocate(firstFrame, int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF),
                                 int(colour & 0xFF));
        // The 1 writes the palette as the global colour map and the 0 makes the animation repeat
        // without end. The number of colours is noted right after, to tell later whether the
        // palette has grown.
        gdImageGifAnimBegin(firstFrame, file, 1, 0);
        globalColours = firstFrame->colorsTotal;
        return;
    }
    gdImagePtr frame = gdImageCreate(int(width), int(height));
    CopyPalette(*firstFrame, *frame);
    for (uint32_t y = 0; y < image->GetHeight(); ++y) {
        for (uint32_t x = 0; x < image->GetWidth(); ++x) {
            const uint32_t pixel = image->GetPixel(x, y);
            // An exact match is reused and a new colour takes a free entry. Once all 256 entries
            // are taken, the nearest existing colour is returned.
            const int index = gdImageColorResolve(firstFrame, int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF),
                                                  int(pixel & 0xFF));
            gdImageSetPixel(frame, int(x), int(y), index);
        }
    }
    // Entries the resolve added to the first frame's palette reach this one.
    CopyPalette(*firstFrame, *frame);
    const int delay = GetGifDelay(milliseconds);
    SYS_LOG_DEBUG(VideoRecorderLogger(), "ImageListRecorder", "GIF recording deltaTime = %dMs, fixed delay = %d",
                  int(milliseconds), delay);
    // Colours resolved after the global map was written are not in it: such a
    // frame carries its own map.
    const int localMap = firstFrame->colorsTotal > globalColours ? 1 : 0;
    // gd compares the frame with the previous one and writes just the area that changed. That
    // works because gdDisposalNone leaves the earlier picture on screen, and it is why each frame
    // is kept until its successor has been written.
    gdImageGifAnimAdd(frame, file, localMap, 0, 0, delay, gdDisposalNone, previousFrame);
    if (previousFrame)
        gdImageDestroy(previousFrame);
    previousFrame = frame;
}

void ImageListRecorder::EndRecordingImpl()
{
    if (!IsGifMode())
        return;
    // The end mark belongs only after a begun animation; if no usable frame came, nothing is
    // written and the file is just closed.
    if (file && gifBegun)
        gdImageGifAnimEnd(file);
    CloseGif();
}

// Each pointer is nulled after its release, so this may run again: the end of a recording, the
// start of the next and the destructor all come here.
void ImageListRecorder::CloseGif()
{
    if (file)
        std::fclose(file);
    file = nullptr;
    if (firstFrame)
        gdImageDestroy(firstFrame);
    firstFrame = nullptr;
    if (previousFrame)
        gdImageDestroy(previousFrame);
    previousFrame = nullptr;
}

// The encoder thread.

VideoRecorderThread::VideoRecorderThread(AVFormatContext* format, AVStream* video, AVCodecContext* videoCodec,
                                         AVStream* audio, AVCodecContext* audioCodec,
                                         std::recursive_mutex& recorderLock)
    : SYS::Thread("LSD::VideoRecorderThread"),
      format(format),
      video(video),
      videoCodec(videoCodec),
      audio(audioCodec ? audio : nullptr),
      audioCodec(audio ? audioCodec : nullptr),
      recorderLock(recorderLock),
      capture(&VideoRecorderThread::CaptureFromSoundManager)
{
}

// Stops the thread, then completes its work on the caller's thread. The stream and both codec
// contexts must still be alive here, and the container header already written, because the last
// packets go out from this destructor.
VideoRecorderThread::~VideoRecorderThread()
{
    {
        // Set under the mutex: otherwise the thread could test the flag, miss the change and then
        // sleep through the notification.
        const std::lock_guard<std::mutex> guard(slotMutex);
        stop = true;
    }
    slotChanged.notify_all();
    Join();
    // The frame handed over last and those the encoders hold back reach the
    // file.
    const std::lock_guard<std::recursive_mutex> guard(recorderLock);
    if (videoCodec) {
        // A frame is still in the slot only if the thread stopped before taking it. One that was
        // being encoded has been cleared from the slot by then, so none is encoded twice.
        if (AVFrame* const last = pending.exchange(nullptr))
            Encode(last);
        // A null frame tells the encoder that the stream has ended, and it gives out the packets
        // it was holding for reordering.
        Encode(nullptr);
    }
    // PCM is left out because EncodeAudioFrame never feeds such an encoder.
    if (audioCodec && !IsPcmCodec(audioCodec->codec_id) && Av().avcodec_send_frame(audioCodec, nullptr) >= 0)
        WriteAudioPackets();
    Av().av_frame_free(&audioFrame);
}

// Takes at most what is ready and returns the number of sample frames. If 1024 are wanted and 700
// are waiting, 700 are captured and EncodeAudioFrame pads the rest with silence. No open device
// gives 0, so the sound track goes on silently.
int VideoRecorderThread::CaptureFromSoundManager(int16_t* buffer, int frames)
{
    SND::SoundManager* const sound = SND::SoundManager::PeekInstance();
    SND::SoundDevice* const device = sound ? sound->GetDevice() : nullptr;
    if (!device || !device->IsOpen())
        return 0;
    // Asking for more than the device holds captures nothing at all.
    ALCint available = 0;
    alcGetIntegerv(device->GetHandle(), ALC_CAPTURE_SAMPLES, 1, &available);
    const int taken = std::min(frames, std::max(0, int(available)));
    if (taken > 0)
        sound->CaptureSamples(buffer, taken);
    return taken;
}

// Seconds of video handed to the encoder so far: 60 frames with a time base of 1/30 give 2.0.
double VideoRecorderThread::GetVideoTime() const
{
    return videoCodec ? double(nextPts) * av_q2d(videoCodec->time_base) : 0.0;
}

// Seconds of sound made so far, padding included. MainLoop compares this with GetVideoTime to
// decide whether another block is due.
double VideoRecorderThread::GetAudioTime() const
{
    return audioCodec ? double(audioSamples) * av_q2d(audioCodec->time_base) : 0.0;
}

// Returns true once the encoder has emptied the slot. The wait goes in steps of kWaitStep, and a
// notification ends a step early. After kWaitLimit the answer is false and the caller drops its
// frame, so a slow encoder costs frames instead of blocking the display for good.
bool VideoRecorderThread::WaitForFreeSlot()
{
    std::unique_lock<std::mutex> guard(slotMutex);
    for (uint32_t waited = 0; pending; waited += kWaitStep) {
        if (waited >= kWaitLimit) {
            SYS_LOG_ERROR(VideoRecorderLogger(), "VideoRecorderThread", "%s",
                          ("Video encoding timeout " + std::to_string(kWaitLimit) + " ms !! skipping frame...").c_str());
            return false;
        }
        slotChanged.wait_for(guard, std::chrono::milliseconds(kWaitStep));
    }
    return true;
}

// Used in both directions: the recorder puts a frame in, and the encoder puts null in to say that
// it is done. The frame is only lent and is not freed here.
void VideoRecorderThread::SetPendingFrame(AVFrame* frame)
{
    {
        // The waiting side tests the slot under this mutex, so a change made under it cannot slip
        // in between the test and the sleep.
        const std::lock_guard<std::mutex> guard(slotMutex);
        pending = frame;
    }
    slotChanged.notify_all();
}

void VideoRecorderThread::UpdateVideoFrame(AVFrame* frame)
{
    if (WaitForFreeSlot())
        SetPendingFrame(frame);
}

// Takes one frame at a time, encodes it, empties the slot, then adds sound up to the video's time.
// Audio thus follows video: no new frame means no new sound. With 25 frames a second and blocks of
// 1024 samples at 48000 Hz, the first 40 ms frame calls for two blocks, 42.7 ms in all.
void VideoRecorderThread::MainLoop()
{
    SYS::Thread::SetCurrentThreadPriority(kIdlePriority);
    while (!stop) {
        AVFrame* frame = nullptr;
        {
            std::unique_lock<std::mutex> guard(slotMutex);
            slotChanged.wait(guard, [this] { return stop || pending; });
            // Leaves a waiting frame in the slot for the destructor to encode.
            if (stop)
                break;
            frame = pending;
        }
        if (!video || !videoCodec) {
            // Nothing can encode the frame, but the slot must still be emptied or the recorder
            // would wait for its whole limit.
            SetPendingFrame(nullptr);
            continue;
        }
        {
            const std::lock_guard<std::recursive_mutex> guard(recorderLock);
            Encode(frame);
        }
        // Only now may the recorder touch the picture again; emptying the slot before Encode
        // returned would let it overwrite pixels being read.
        SetPendingFrame(nullptr);
        // Audio runs without the lock.
        while (audio && !stop && GetVideoTime() > GetAudioTime())
            if (!EncodeAudioFrame())
                break;
    }
    // Read by NotifyEndOfFrame, which then ends the recording instead of waiting for a thread that
    // is gone.
    finished = true;
}

// Sends one frame and writes whatever packets come out, which may be none or several, since an
// encoder can hold frames back. The destructor passes null to drain it. Callers hold the recorder
// lock.
void VideoRecorderThread::Encode(AVFrame* frame)
{
    // Frames are numbered as they arrive, one tick each, so a skipped frame leaves no gap and the
    // video runs shorter than the real time.
    if (frame)
        frame->pts = nextPts++;
    if (Av().avcodec_send_frame(videoCodec, frame) < 0)
        return;
    AVPacket* packet = Av().av_packet_alloc();
    // Ends when the encoder wants more input or, after the null frame, when it is empty.
    while (Av().avcodec_receive_packet(videoCodec, packet) == 0) {
        // The muxer may have picked another time base for the stream. With 1/30 in the codec and
        // 1/15360 in the stream, tick 3 becomes 1536.
        Av().av_packet_rescale_ts(packet, videoCodec->time_base, video->time_base);
        packet->stream_index = video->index;
        if (Av().av_interleaved_write_frame(format, packet) < 0)
            SYS_LOG_ERROR(VideoRecorderLogger(), "VideoRecorderThread", "encoding video failed");
        else
            ++encodedFrames;
        Av().av_packet_unref(packet);
    }
    Av().av_packet_free(&packet);
}

// Spreads the interleaved 16-bit capture into the layout the encoder asked for. Packed formats
// keep all channels in data[0], while planar ones have a plane for each channel.
void VideoRecorderThread::FillAudioFrame(int frameSize, int channels)
{
    for (int sample = 0; sample < frameSize; ++sample) {
        for (int channel = 0; channel < channels; ++channel) {
            // In stereo, sample 3 of channel 1 is at 3 * 2 + 1 = 7.
            const int16_t value = samples[std::size_t(sample) * std::size_t(channels) + std::size_t(channel)];
            // Scales to the range from -1 up to just under 1: -32768 becomes -1.0 and 16384
            // becomes 0.5.
            const float real = float(value) / 32768.0f;
            switch (audioFrame->format) {
            case AV_SAMPLE_FMT_S16:
                reinterpret_cast<int16_t*>(audioFrame->data[0])[std::size_t(sample) * channels + channel] = value;
                break;
            case AV_SAMPLE_FMT_S16P:
                reinterpret_cast<int16_t*>(audioFrame->data[channel])[sample] = value;
                break;
            case AV_SAMPLE_FMT_FLT:
                reinterpret_cast<float*>(audioFrame->data[0])[std::size_t(sample) * channels + channel] = real;
                break;
            case AV_SAMPLE_FMT_FLTP:
                reinterpret_cast<float*>(audioFrame->data[channel])[sample] = real;
                break;
            default:
                // Formats the recorder cannot fill stay silent.
                break;
            }
        }
    }
}

// Makes one block of sound: capture, pad with silence, convert, encode, write. False ends the
// catching up in MainLoop for this frame; except for PCM, it is tried again after the next one.
bool VideoRecorderThread::EncodeAudioFrame()
{
    if (IsPcmCodec(audioCodec->codec_id)) {
        SYS_LOG_ERROR(VideoRecorderLogger(), "VideoRecorderThread", "PCM Audio output is currently not supported...");
        // Ends the whole thread, not just the sound; the recorder notices through IsFinished and
        // closes the recording.
        stop = true;
        return false;
    }
    // A frame_size of 0 means that the encoder takes blocks of any length, so a default is used.
    const int frameSize = audioCodec->frame_size > 0 ? audioCodec->frame_size : kDefaultAudioFrameSize;
    const int channels = std::max(1, audioCodec->ch_layout.nb_channels);
    // Made once and reused for every block. If its buffer cannot be had, the frame is freed and
    // nulled, so the next call starts over.
    if (!audioFrame) {
        audioFrame = Av().av_frame_alloc();
        audioFrame->nb_samples = frameSize;
        audioFrame->format = audioCodec->sample_fmt;
        audioFrame->sample_rate = audioCodec->sample_rate;
        Av().av_channel_layout_copy(&audioFrame->ch_layout, &audioCodec->ch_layout);
        if (Av().av_frame_get_buffer(audioFrame, 0) < 0) {
            Av().av_frame_free(&audioFrame);
            SYS_LOG_ERROR(VideoRecorderLogger(), "VideoRecorderThread", "Audio encoding error");
            return false;
        }
        Av().av_samples_set_silence(audioFrame->extended_data, 0, frameSize, channels, audioCodec->sample_fmt);
    }
    samples.assign(std::size_t(frameSize) * std::size_t(channels), 0);
    // Only what the device has; the rest stays silent.
    const int captured = capture ? std::clamp(capture(samples.data(), frameSize), 0, frameSize) : 0;
    // With 700 of 1024 stereo sample frames captured, the values from 1400 to 2047 are cleared,
    // whatever the capture left there.
    std::fill(samples.begin() + std::ptrdiff_t(captured) * channels, samples.end(), int16_t(0));
    // The encoder may still hold a reference to the last block; this gives the frame a buffer of
    // its own before it is overwritten.
    if (Av().av_frame_make_writable(audioFrame) < 0) {
        SYS_LOG_ERROR(VideoRecorderLogger(), "VideoRecorderThread", "Audio encoding error");
        return false;
    }
    FillAudioFrame(frameSize, channels);
    audioFrame->pts = audioSamples;
    // Moves by the full block even when all of it is silence. Otherwise the audio clock would
    // stand still without a device and MainLoop would keep asking for blocks.
    audioSamples += frameSize;
    if (Av().avcodec_send_frame(audioCodec, audioFrame) < 0) {
        SYS_LOG_ERROR(VideoRecorderLogger(), "VideoRecorderThread", "Audio encoding error");
        return false;
    }
    WriteAudioPackets();
    return true;
}

// Empties the audio encoder after a block, and again from the destructor once the encoder has been
// told to finish.
void VideoRecorderThread::WriteAudioPackets()
{
    AVPacket* packet = Av().av_packet_alloc();
    while (Av().avcodec_receive_packet(audioCodec, packet) == 0) {
        Av().av_packet_rescale_ts(packet, audioCodec->time_base, audio->time_base);
        packet->stream_index = audio->index;
        packet->flags |= AV_PKT_FLAG_KEY;
        if (Av().av_interleaved_write_frame(format, packet) < 0)
            SYS_LOG_ERROR(VideoRecorderLogger(), "VideoRecorderThread", "Audio encoding error");
        else
            ++encodedAudioFrames;
        Av().av_packet_unref(packet);
    }
    Av().av_packet_free(&packet);
}

// Video.

VideoRecorder::VideoRecorder(uint32_t width, uint32_t height, uint32_t framesPerSecond, bool recordSound,
                             RecorderFrameSource& source)
    : AbstractRecorder(width, height, source), recordSound(recordSound), framesPerSecond(std::max(framesPerSecond, 1u))
{
    // The callback is set for the whole process, so it also receives messages from other uses of
    // the libraries.
    if (const DShow::FFmpegLibrary* const av = DShow::FFmpeg())
        av->av_log_set_callback(&VideoRecorder::av_log_default_callback);
}

VideoRecorder::~VideoRecorder()
{
    // The thread works with plain pointers to the format and codecs, so it has to be gone before
    // ReleaseAll frees them.
    thread.reset();
    ReleaseAll();
}

void VideoRecorder::av_log_default_callback(void* context, int, const char* format, va_list arguments)
{
    if (!context)
        return;
    char text[1024];
    // Longer messages are cut at 1023 characters plus the closing zero.
    std::vsnprintf(text, sizeof text, format, arguments);
    // Objects that log through FFmpeg begin with a pointer to their AVClass, so the context is
    // read as a pointer to that pointer.
    const AVClass* const type = *static_cast<AVClass**>(context);
    SYS_LOG_ERROR(VideoRecorderLogger(), "VideoRecorder", "[Avcodec] %s %s", type ? type->class_name : "", text);
}

// Goes from container to codecs, file, header and thread, as each step needs the one before. A
// failure releases what was made and leaves no thread; the caller gets no error, only the log.
void VideoRecorder::BeginRecordingImpl()
{
    ReleaseAll();
    if (!DShow::FFmpeg()) {
        SYS_LOG_ERROR(VideoRecorderLogger(), "VideoRecorder", "FFmpeg's libraries cannot be opened: no recording");
        return;
    }
    const std::string path = GetFilePath();
    // The container is chosen by the file's extension, and its default codecs are the ones used.
    const AVOutputFormat* const container = Av().av_guess_format(nullptr, path.c_str(), nullptr);
    if (!container) {
        SYS_LOG_WARN(VideoRecorderLogger(), "VideoRecorder", "couldn't find suitable encoder for %s.", path.c_str());
        return;
    }
    format = Av().avformat_alloc_context();
    format->oformat = container;
    // The context owns this copy and frees it together with itself.
    format->url = Av().av_strdup(path.substr(0, 1023).c_str());
    Av().av_dump_format(format, 0, path.c_str(), 1);
    // Both codecs are opened before the file is created, so a refused codec leaves no empty file
    // behind.
    if (!PrepareVideo() || !PrepareAudio()) {
        ReleaseAll();
        return;
    }
    if (!(container->flags & AVFMT_NOFILE)) {
        if (Av().avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
            SYS_LOG_WARN(VideoRecorderLogger(), "VideoRecorder", "couldn't open recording output file %s.",
                         path.c_str());
            ReleaseAll();
            return;
        }
        // Tells EndRecordingImpl that a trailer is due, and ReleaseAll that the file needs
        // closing.
        fileOpened = true;
    }
    SYS_LOG_DEBUG(VideoRecorderLogger(), "VideoRecorder", "Recording to %s", path.c_str());
    // 5.1 keeps the muxer preload as the audio preload; both are read when
    // the header is written.
    format->audio_preload = 500000;
    // Both values are in microseconds: half a second of preload and 0.7 seconds of delay.
    format->max_delay = 700000;
    if (Av().avformat_write_header(format, nullptr) < 0) {
        SYS_LOG_WARN(VideoRecorderLogger(), "VideoRecorder", "couldn't open recording output file %s.", path.c_str());
        ReleaseAll();
        return;
    }
    // Comes after the header, since no packet may be written before it.
    thread = std::make_unique<VideoRecorderThread>(format, videoStream, videoCodec, audioStream, audioCodec, lock);
    thread->Start();
}

bool VideoRecorder::PrepareVideo()
{
    const AVCodecID id = format->oformat->video_codec;
    videoStream = Av().avformat_new_stream(format, nullptr);
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : Av().avcodec_find_encoder(id);
    AVCodecID reported = id;
    if ((id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO) && (width % 2 || height % 2)) {
        SYS_LOG_ERROR(VideoRecorderLogger(), "VideoRecorder", "MPEG does not support odd size : %d %d", int(width),
                      int(height));
        // A null codec leads to the common failure path below. A width of 641 is refused for
        // MPEG-1 and MPEG-2, while other codecs may try it.
        codec = nullptr;
        reported = AV_CODEC_ID_NONE;
    }
    if (codec) {
        videoCodec = Av().avcodec_alloc_context3(codec);
        videoCodec->codec_type = AVMEDIA_TYPE_VIDEO;
        videoCodec->bit_rate = GetVideoBitRate();
        videoCodec->width = int(width);
        videoCodec->height = int(height);
        videoCodec->qmin = 3;
        videoCodec->qmax = 10;
        // One tick lasts one frame, which is what lets Encode use a plain counter as the
        // timestamp.
        videoCodec->time_base = AVRational{1, int(framesPerSecond)};
        videoCodec->framerate = AVRational{int(framesPerSecond), 1};
        // At most five seconds between key frames: 150 frames at 30 a second.
        videoCodec->gop_size = int(5 * framesPerSecond);
        videoCodec->qcompress = 1.0f;
        videoCodec->qblur = 0.5f;
        videoCodec->pix_fmt = AV_PIX_FMT_YUV420P;
        // An encoder without these private options refuses them; the result is not checked, so
        // opening goes on.
        Av().av_opt_set(videoCodec->priv_data, "motion_est", "epzs", 0);
        Av().av_opt_set_int(videoCodec->priv_data, "mpeg_quant", 0, 0);
        if (id == AV_CODEC_ID_MPEG2VIDEO)
            videoCodec->max_b_frames = 2;
        if (id == AV_CODEC_ID_MPEG1VIDEO)
            videoCodec->mb_decision = 2;
        if (std::strcmp(format->oformat->name, "gif") == 0)
            videoCodec->pix_fmt = AV_PIX_FMT_RGB24;
        // Such containers keep the codec's setup data in their own header. The flag has to be set
        // before the codec is opened, because that is when the data is made.
        const std::string container = format->oformat->name;
        if (container == "mp4" || container == "mov" || container == "3gp" ||
            (format->oformat->flags & AVFMT_GLOBALHEADER))
            videoCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (Av().avcodec_open2(videoCodec, codec, nullptr) == 0 &&
            Av().avcodec_parameters_from_context(videoStream->codecpar, videoCodec) >= 0) {
            // Only a suggestion: writing the header may change it, and so packets are rescaled
            // later.
            videoStream->time_base = videoCodec->time_base;
            return true;
        }
    }
    SYS_LOG_WARN(VideoRecorderLogger(), "VideoRecorder", "Couldn't find or open video codec 0x%x", unsigned(reported));
    Av().avcodec_free_context(&videoCodec);
    // The stream belongs to the format context and is freed with it; only the pointer is dropped
    // here.
    videoStream = nullptr;
    return false;
}

// Unwanted sound counts as success and leaves both pointers null, which turns audio off in the
// thread. If sound is wanted but no encoder opens, the whole recording is refused.
bool VideoRecorder::PrepareAudio()
{
    if (!recordSound)
        return true;
    const AVCodecID id = format->oformat->audio_codec;
    const AVCodec* const codec = id == AV_CODEC_ID_NONE ? nullptr : Av().avcodec_find_encoder(id);
    audioStream = Av().avformat_new_stream(format, nullptr);
    if (codec) {
        audioCodec = Av().avcodec_alloc_context3(codec);
        audioCodec->bit_rate = kAudioBitRate;
        audioCodec->sample_rate = int(kAudioSampleRate);
        Av().av_channel_layout_default(&audioCodec->ch_layout, int(kAudioChannels));
        // The first format the encoder lists is taken, or 16-bit packed if it lists none.
        audioCodec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        // One tick per sample, so the running sample count is also the timestamp.
        audioCodec->time_base = AVRational{1, int(kAudioSampleRate)};
        if (Av().avcodec_open2(audioCodec, codec, nullptr) == 0 &&
            Av().avcodec_parameters_from_context(audioStream->codecpar, audioCodec) >= 0)
            return true;
    }
    SYS_LOG_WARN(VideoRecorderLogger(), "VideoRecorder", "Couldn't find or open audio codec 0x%x", unsigned(id));
    Av().avcodec_free_context(&audioCodec);
    audioStream = nullptr;
    return false;
}

// Hands at most one frame to the encoder. The time passed in is not used: each frame lasts one
// tick of the fixed rate.
void VideoRecorder::NotifyEndOfFrame(const uint32_t&)
{
    if (!IsRecording())
        return;
    // An encoder that gave up never frees the slot: every frame would wait
    // for the whole limit.
    if (thread->IsFinished()) {
        EndRecording();
        return;
    }
    // The encoder takes the lock to consume a frame: wait for it outside.
    if (!thread->WaitForFreeSlot())
        return;
    bool supported = true;
    {
        // Keeps the encoder out while the picture is filled. The slot found free stays free, as
        // only this thread fills it.
        const std::lock_guard<std::recursive_mutex> guard(lock);
        const DPY::Image* const image = GetUsableFrame();
        if (image && image->GetBitsPerPixel() != 32) {
            // The conversion reads four bytes a pixel.
            SYS_LOG_WARN(VideoRecorderLogger(), "VideoRecorder", "Captured frame is not 32-bit, frame skipped");
        } else if (image) {
            supported = GetVideoFrameFromFrameBuffer(*image);
            if (supported)
                thread->SetPendingFrame(picture);
        }
    }
    // Called after the lock is released, because ending the recording joins the encoder thread.
    if (!supported)
        EndRecording();
}

// Fills the reused picture from a 32-bit image whose size GetUsableFrame has checked. False, for
// another pixel format or a failed allocation, makes the caller end the recording.
bool VideoRecorder::GetVideoFrameFromFrameBuffer(const DPY::Image& image)
{
    const AVPixelFormat pixelFormat = videoCodec->pix_fmt;
    if (pixelFormat != AV_PIX_FMT_YUV420P && pixelFormat != AV_PIX_FMT_RGB24) {
        SYS_LOG_WARN(VideoRecorderLogger(), "VideoRecorder", "current pixel format is not supported by the Recorder");
        return false;
    }
    if (!picture) {
        picture = Av().av_frame_alloc();
        picture->format = pixelFormat;
        picture->width = int(width);
        picture->height = int(height);
        if (Av().av_frame_get_buffer(picture, 0) < 0) {
            Av().av_frame_free(&picture);
            return false;
        }
    }
    // The encoder may still refer to the last picture's buffer, for example while reordering;
    // writing into it would alter a frame already handed over.
    Av().av_frame_make_writable(picture);
    const uint8_t* const bgra = image.GetPixels().data();
    if (pixelFormat == AV_PIX_FMT_YUV420P) {
        ConvertBgraToYuv420(bgra, image.GetPitch(), width, height, picture->data[0], picture->linesize[0],
                            picture->data[1], picture->linesize[1], picture->data[2], picture->linesize[2]);
        return true;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* source = bgra + size_t(y) * image.GetPitch();
        // Rows are found by linesize, not by width * 3, because FFmpeg may pad them for alignment.
        uint8_t* row = picture->data[0] + size_t(y) * size_t(picture->linesize[0]);
        for (uint32_t x = 0; x < width; ++x, source += 4, row += 3) {
            // The source is stored blue, green, red, alpha; the picture wants red first and no
            // alpha.
            row[0] = source[2];
            row[1] = source[1];
            row[2] = source[0];
        }
    }
    return true;
}

void VideoRecorder::EndRecordingImpl()
{
    // Destroying the thread also writes the packets still held back, and these must land before
    // the trailer.
    thread.reset();
    if (format && fileOpened) {
        Av().av_write_trailer(format);
        Av().avio_closep(&format->pb);
        // Keeps ReleaseAll from closing the file a second time.
        fileOpened = false;
    }
    ReleaseAll();
}

// Puts everything back to the unopened state and may be called repeatedly, since each pointer is
// nulled. It writes no trailer, so a complete file needs EndRecording.
void VideoRecorder::ReleaseAll()
{
    // Nothing was made without the libraries.
    if (!DShow::FFmpeg())
        return;
    Av().avcodec_free_context(&videoCodec);
    videoStream = nullptr;
    Av().avcodec_free_context(&audioCodec);
    audioStream = nullptr;
    if (format) {
        if (fileOpened)
            Av().avio_closep(&format->pb);
        fileOpened = false;
        Av().avformat_free_context(format);
        format = nullptr;
    }
    Av().av_frame_free(&picture);
}

// Integer conversion to limited-range BT.601. Each pixel gives a luma value, and each 2x2 block
// gives one chroma pair taken from its top left pixel, not from an average. Odd sizes round up: a
// 5x3 image fills chroma planes of 3x2, so the planes must have that room.
void ConvertBgraToYuv420(const uint8_t* bgra, uint32_t sourcePitch, uint32_t width, uint32_t height, uint8_t* y,
                         int yPitch, uint8_t* u, int uPitch, uint8_t* v, int vPitch)
{
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* pixel = bgra + size_t(row) * sourcePitch;
        uint8_t* luma = y + size_t(row) * size_t(yPitch);
        const bool chromaRow = (row & 1) == 0;
        uint8_t* cb = u + size_t(row / 2) * size_t(uPitch);
        uint8_t* cr = v + size_t(row / 2) * size_t(vPitch);
        for (uint32_t column = 0; column < width; ++column, pixel += 4) {
            const int b = pixel[0];
            const int g = pixel[1];
            const int r = pixel[2];
            // The weights add up to 220 and 128 rounds the shift. White gives (220 * 255 + 128) >>
            // 8 = 219, plus 16 is 235; black gives 16.
            luma[column] = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
            if (chromaRow && (column & 1) == 0) {
                // The weights of each chroma value cancel out, so any grey gives 128. Pure blue
                // gives (112 * 255 + 128) >> 8 = 112, plus 128 is 240, the upper end of the range.
                cb[column / 2] = uint8_t(((112 * b - 74 * g - 38 * r + 128) >> 8) + 128);
                cr[column / 2] = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
            }
        }
    }
}

} // namespace LSD
