#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Thread.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVStream;
struct gdImageStruct;

namespace DPY { class Image; }

namespace LSD {

// Where recorders read the presented frames: the display layer's last-frame
// capture and its screenshot save (the game engine provides it).
class RecorderFrameSource
{
public:
    virtual ~RecorderFrameSource() = default;
    // Keep a copy of every presented frame from now on.
    virtual void KeepLastFrame() = 0;
    // Empties the copy and frees its pixels.
    virtual void ReleaseLastFrame() = 0;
    // Null while there is no copy.
    virtual const DPY::Image* GetLastFrameImage() = 0;
    // The default render target's whole area, typed by the extension.
    virtual bool SaveDefaultTarget(const std::string& path) = 0;
};

// The display layer's own source: the "LastFrameBackBufferAsTexture" copy
// read back each frame and the frame buffer's colour target saved to files.
class DisplayFrameSource : public RecorderFrameSource
{
public:
    DisplayFrameSource();
    ~DisplayFrameSource() override;
    void KeepLastFrame() override;
    void ReleaseLastFrame() override;
    const DPY::Image* GetLastFrameImage() override;
    bool SaveDefaultTarget(const std::string& path) override;

private:
    std::unique_ptr<DPY::Image> image;
};

class AbstractRecorder
{
public:
    AbstractRecorder(uint32_t width, uint32_t height, RecorderFrameSource& source);
    AbstractRecorder(const AbstractRecorder&) = delete;
    AbstractRecorder& operator=(const AbstractRecorder&) = delete;
    virtual ~AbstractRecorder();

    void BeginRecording(const std::string& directory, const std::string& name, const std::string& extension);
    void EndRecording();
    std::string GetFilePath() const;

    // The display layer's image extensions and exactly ".gif".
    static bool IsImageListExtension(const std::string& extension);

    virtual void NotifyEndOfFrame(const uint32_t& milliseconds) = 0;

    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }

protected:
    virtual void BeginRecordingImpl() = 0;
    virtual void EndRecordingImpl() = 0;
    // The last-frame image when it can be read at the recorder's size; else
    // null with a WARN.
    const DPY::Image* GetUsableFrame();

    uint32_t width;
    uint32_t height;
    RecorderFrameSource& source;
    std::string directory;
    std::string name;
    std::string extension;
};

// Animated GIF (extension exactly ".gif") or numbered image files.
class ImageListRecorder : public AbstractRecorder
{
public:
    using AbstractRecorder::AbstractRecorder;
    ~ImageListRecorder() override;

    void NotifyEndOfFrame(const uint32_t& milliseconds) override;
    uint32_t GetFrameCounter() const { return frameCounter; }
    bool IsGifMode() const { return extension == ".gif"; }
    // max(milliseconds / 10, 1), in hundredths of a second.
    static int GetGifDelay(uint32_t milliseconds);

protected:
    void BeginRecordingImpl() override;
    void EndRecordingImpl() override;

private:
    void AddGifFrame(uint32_t milliseconds);
    void CloseGif();

    uint32_t frameCounter = 0;
    FILE* file = nullptr;
    gdImageStruct* firstFrame = nullptr;
    gdImageStruct* previousFrame = nullptr;
    bool gifBegun = false;
    int globalColours = 0;
};

// Encodes one pending frame at a time on its own thread and, with an audio
// stream, captured sound until the audio time has caught up with the video.
class VideoRecorderThread : public SYS::Thread
{
public:
    static constexpr uint32_t kWaitStep = 100;
    static constexpr uint32_t kWaitLimit = 3000;
    // Audio frames of encoders that take any size.
    static constexpr int kDefaultAudioFrameSize = 1024;

    // Fills up to `frames` interleaved 16-bit sample frames; answers how many
    // it had. The rest of the frame is silence.
    using CaptureSource = std::function<int(int16_t* samples, int frames)>;

    VideoRecorderThread(AVFormatContext* format, AVStream* video, AVCodecContext* videoCodec, AVStream* audio,
                        AVCodecContext* audioCodec, std::recursive_mutex& recorderLock);
    // Stops after the frame being encoded, then drains the encoders.
    ~VideoRecorderThread() override;

    // Waits without any lock, in steps, for the pending slot to clear; false
    // after the limit, with the timeout logged.
    bool WaitForFreeSlot();
    // Under the recorder's lock: the frame becomes pending.
    void SetPendingFrame(AVFrame* frame);
    // Both in one: the recorder's hand-over.
    void UpdateVideoFrame(AVFrame* frame);
    bool HasPendingFrame() const { return pending.load() != nullptr; }
    uint32_t GetEncodedFrameCount() const { return encodedFrames; }
    uint32_t GetEncodedAudioFrameCount() const { return encodedAudioFrames; }
    // Seconds of each stream handed to its encoder.
    double GetVideoTime() const;
    double GetAudioTime() const;
    // The body has returned (stopped, or refused its audio codec).
    bool IsFinished() const { return finished; }

    // The sound manager's capture device unless set (tests).
    void SetCaptureSource(CaptureSource source) { capture = std::move(source); }
    // Takes what the OpenAL capture device holds, at most `frames`.
    static int CaptureFromSoundManager(int16_t* samples, int frames);
    // FFmpeg's PCM family: 0x10000 to 0x10FFF.
    static bool IsPcmCodec(int codecId) { return codecId >= 0x10000 && codecId <= 0x10FFF; }

protected:
    void MainLoop() override;

private:
    void Encode(AVFrame* frame);
    // False when nothing more can be encoded (refused codec, error).
    bool EncodeAudioFrame();
    void WriteAudioPackets();
    void FillAudioFrame(int frameSize, int channels);

    AVFormatContext* format;
    AVStream* video;
    AVCodecContext* videoCodec;
    AVStream* audio;
    AVCodecContext* audioCodec;
    std::recursive_mutex& recorderLock;
    mutable std::mutex slotMutex;
    std::condition_variable slotChanged;
    // Written by the loop thread only while empty, emptied by the encoder.
    std::atomic<AVFrame*> pending{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<int64_t> nextPts{0};
    std::atomic<int64_t> audioSamples{0};
    std::atomic<uint32_t> encodedFrames{0};
    std::atomic<uint32_t> encodedAudioFrames{0};
    CaptureSource capture;
    SYS::PointerFreeVector<int16_t> samples;
    AVFrame* audioFrame = nullptr;
};

// Video files through FFmpeg; the container follows the file name.
class VideoRecorder : public AbstractRecorder
{
public:
    static constexpr uint32_t kAudioBitRate = 128000;
    static constexpr uint32_t kAudioSampleRate = 44100;
    static constexpr uint32_t kAudioChannels = 2;

    VideoRecorder(uint32_t width, uint32_t height, uint32_t framesPerSecond, bool recordSound,
                  RecorderFrameSource& source);
    ~VideoRecorder() override;

    void NotifyEndOfFrame(const uint32_t& milliseconds) override;
    bool IsRecording() const { return videoStream && thread; }
    uint32_t GetVideoBitRate() const { return uint32_t((uint64_t(width) * height * framesPerSecond) >> 4); }

    static void av_log_default_callback(void* context, int level, const char* format, va_list arguments);

protected:
    void BeginRecordingImpl() override;
    void EndRecordingImpl() override;

private:
    bool PrepareVideo();
    bool PrepareAudio();
    // False for a pixel format the recorder cannot fill.
    bool GetVideoFrameFromFrameBuffer(const DPY::Image& image);
    void ReleaseAll();

    AVFormatContext* format = nullptr;
    AVStream* videoStream = nullptr;
    AVCodecContext* videoCodec = nullptr;
    AVStream* audioStream = nullptr;
    AVCodecContext* audioCodec = nullptr;
    AVFrame* picture = nullptr;
    std::recursive_mutex lock;
    std::unique_ptr<VideoRecorderThread> thread;
    bool recordSound;
    uint32_t framesPerSecond;
    bool fileOpened = false;
};

// Y, U and V planes of a BGRA frame with the recorder's integer formulas
// (U and V from the top-left pixel of each 2 x 2 block).
void ConvertBgraToYuv420(const uint8_t* bgra, uint32_t sourcePitch, uint32_t width, uint32_t height, uint8_t* y,
                         int yPitch, uint8_t* u, int uPitch, uint8_t* v, int vPitch);

} // namespace LSD
