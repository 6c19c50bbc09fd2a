/*
 * Plays a video file through a small filter graph: a source decodes with FFmpeg, a streaming
 * thread times the frames, and a renderer receives them as 24-bit samples. Callers create the
 * graph, add the renderer and the source, pass the source's "Output" pin to Render, then pause or
 * run; Render searches the filters already added, so the renderer must come first. Control calls
 * and the streaming thread share the decoder and the playback state under one mutex, with a
 * condition variable to wake the thread. That mutex is released while the renderer is called.
 * Filters, pins and the graph live by reference counts.
 */
#include "platform/dshow/DShow.h"

#include <chrono>
#include <codecvt>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sys/stat.h>
#include <thread>

#if LUMEN_USE_GC
#include <gc.h>
#endif

#include "platform/dshow/FFmpegLibrary.h"

namespace DShow {

const GUID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID MEDIATYPE_Video = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID MEDIASUBTYPE_RGB24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID MEDIASUBTYPE_IYUV = {0x56555949, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID MEDIASUBTYPE_YV12 = {0x32315659, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID FORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

namespace {

// Shared by all graphs and read when Render builds its offers, so a change does not affect a graph
// that is already connected.
std::atomic<bool> offerYuvOnly{false};

// Reached only once a source has been opened, which needs the libraries.
const FFmpegLibrary& Av()
{
    return *FFmpeg();
}

// Frame bytes hold no pointers: the collector never scans them.
template <class T>
struct FrameAllocator
{
    using value_type = T;
    FrameAllocator() = default;
    template <class U>
    FrameAllocator(const FrameAllocator<U>&)
    {
    }
    T* allocate(std::size_t count)
    {
#if LUMEN_USE_GC
        // Uncollectable memory stays until GC_FREE, so the block survives even where the collector
        // sees no pointer to it. An empty request still asks for one byte.
        return static_cast<T*>(GC_MALLOC_ATOMIC_UNCOLLECTABLE(count ? count * sizeof(T) : 1));
#else
        return static_cast<T*>(std::malloc(count ? count * sizeof(T) : 1));
#endif
    }
    void deallocate(T* block, std::size_t)
    {
#if LUMEN_USE_GC
        GC_FREE(block);
#else
        std::free(block);
#endif
    }
    // Instances carry no state, so a block from one may be freed through another.
    bool operator==(const FrameAllocator&) const { return true; }
    bool operator!=(const FrameAllocator&) const { return false; }
};
using FrameBytes = std::vector<uint8_t, FrameAllocator<uint8_t>>;

// Rows of 24-bit pixels padded to 4 bytes.
int32_t Rgb24Pitch(int32_t width)
{
    // Rounds the row's byte count up to a multiple of 4: width 5 gives 15 bytes and a pitch of 16,
    // width 4 gives 12 and stays 12.
    return (3 * width + 3) & ~3;
}

// A view of the graph's frame buffer that copies and owns nothing. The pointer it hands out holds
// good until the next frame is converted, so a renderer that needs the pixels after DoRenderSample
// returns must copy them.
class BufferSample : public IMediaSample
{
public:
    explicit BufferSample(FrameBytes& bytes) : bytes(bytes) {}
    HRESULT GetPointer(uint8_t** data) override
    {
        if (!data)
            return E_POINTER;
        *data = bytes.data();
        return S_OK;
    }
    int32_t GetActualDataLength() override { return int32_t(bytes.size()); }

private:
    FrameBytes& bytes;
};

class OutputPin;

// The file's first video stream, decoded with FFmpeg's send/receive calls.
class SourceFilter : public IBaseFilter
{
public:
    // The way to make a source, as the constructor is private. On success the caller owns the one
    // reference; on failure the result is left untouched.
    static HRESULT Open(const std::string& path, SourceFilter** filter);

    HRESULT FindPin(const std::string& name, IPin** pin) override;

    int32_t GetWidth() const { return codec->width; }
    int32_t GetHeight() const { return codec->height; }
    double GetDuration() const
    {
        // The container's duration counts in AV_TIME_BASE units, the stream's in its own time
        // base. An unknown duration is not positive, so it falls through to the next choice and
        // finally to 0.
        if (format->duration > 0)
            return double(format->duration) / AV_TIME_BASE;
        const AVStream* const stream = format->streams[streamIndex];
        return stream->duration > 0 ? double(stream->duration) * av_q2d(stream->time_base) : 0.0;
    }
    GUID YuvSubtype() const { return codec->pix_fmt == AV_PIX_FMT_YUV420P ? MEDIASUBTYPE_IYUV : MEDIASUBTYPE_YV12; }

    // The next frame at or after the position in seconds; false at the end
    // or on a decoding failure.
    bool NextFrame(double& seconds);
    // The last frame as bottom-up 24-bit rows.
    bool ConvertToRgb24(FrameBytes& bytes);
    bool Seek(double seconds);

private:
    SourceFilter() = default;
    ~SourceFilter() override;

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Kept between frames and rebuilt by sws_getCachedContext when the size or pixel format
    // changes.
    SwsContext* scaler = nullptr;
    // The converted frame, top-down with padded rows.
    AVFrame* rgb = nullptr;
    int streamIndex = -1;
    // Set once reading has ended and the decoder was told to give up its last frames; Seek clears
    // it.
    bool drained = false;
    // The filter's own reference; still null when Open fails early.
    OutputPin* output = nullptr;
};

// Points back at its filter without counting it, since the filter owns the pin and a counted link
// would keep both alive for good. GetFilter is therefore valid only while the filter lives.
class OutputPin : public IPin
{
public:
    explicit OutputPin(SourceFilter* filter) : filter(filter) {}
    const std::string& GetName() const override { return name; }
    IBaseFilter* GetFilter() const override { return filter; }

private:
    SourceFilter* filter;
    const std::string name = "Output";
};

// Also runs on a half-opened source, so it relies on FFmpeg's free functions accepting null
// members.
SourceFilter::~SourceFilter()
{
    Av().sws_freeContext(scaler);
    Av().av_frame_free(&rgb);
    Av().av_packet_free(&packet);
    Av().av_frame_free(&frame);
    Av().avcodec_free_context(&codec);
    Av().avformat_close_input(&format);
    if (output)
        output->Release();
}

HRESULT SourceFilter::Open(const std::string& path, SourceFilter** result)
{
    struct stat info;
    // Directories, pipes and devices are reported as not found too.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return VFW_E_NOT_FOUND;
    // Must come before the filter is created: its destructor calls Av(), even when a later step
    // fails.
    if (!FFmpeg())
        return E_FAIL;
    SourceFilter* const filter = new SourceFilter;
    // Dropping the only reference runs the destructor, which frees whatever has been opened so
    // far.
    const auto fail = [filter]() {
        filter->Release();
        return VFW_E_INVALID_FILE_FORMAT;
    };
    if (Av().avformat_open_input(&filter->format, path.c_str(), nullptr, nullptr) < 0)
        return fail();
    if (Av().avformat_find_stream_info(filter->format, nullptr) < 0)
        return fail();
    const AVCodec* decoder = nullptr;
    // FFmpeg picks the stream it rates best, not necessarily the first, and supplies the matching
    // decoder.
    filter->streamIndex = Av().av_find_best_stream(filter->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (filter->streamIndex < 0 || !decoder)
        return fail();
    filter->codec = Av().avcodec_alloc_context3(decoder);
    // The size must be positive because the offered types, the row pitch and the frame buffers are
    // computed from it.
    if (!filter->codec ||
        Av().avcodec_parameters_to_context(filter->codec, filter->format->streams[filter->streamIndex]->codecpar) < 0 ||
        Av().avcodec_open2(filter->codec, decoder, nullptr) < 0 || filter->codec->width <= 0 || filter->codec->height <= 0)
        return fail();
    filter->frame = Av().av_frame_alloc();
    filter->packet = Av().av_packet_alloc();
    if (!filter->frame || !filter->packet)
        return fail();
    filter->output = new OutputPin(filter);
    *result = filter;
    return S_OK;
}

HRESULT SourceFilter::FindPin(const std::string& name, IPin** pin)
{
    if (!pin)
        return E_POINTER;
    // Open never hands out a filter without its output pin, so no null check is needed here.
    if (name != output->GetName())
        return VFW_E_NOT_FOUND;
    output->AddRef();
    *pin = output;
    return S_OK;
}

// On entry the argument is the earliest time wanted, on success the time of the frame found. The
// loop asks the decoder for a frame first and feeds it a packet only when it answers EAGAIN, which
// is when it can take more input.
bool SourceFilter::NextFrame(double& seconds)
{
    const AVStream* const stream = format->streams[streamIndex];
    for (;;) {
        const int received = Av().avcodec_receive_frame(codec, frame);
        if (received == 0) {
            const int64_t pts = frame->best_effort_timestamp;
            // A frame without a timestamp counts as being at the requested time, so it is never
            // skipped.
            const double at = pts == AV_NOPTS_VALUE ? seconds : double(pts) * av_q2d(stream->time_base);
            // Drops frames before the wanted time. After a seek to 2.0 that lands on a key frame
            // at 1.2, the frames from 1.2 up to 2.0 are decoded but not returned. The small
            // tolerance absorbs rounding in the time conversion.
            if (at + 1e-6 < seconds)
                continue;
            seconds = at;
            return true;
        }
        // The end of the stream after draining also leaves here, and the caller cannot tell it
        // from a decoding error.
        if (received != AVERROR(EAGAIN))
            return false;
        if (drained)
            return false;
        const int read = Av().av_read_frame(format, packet);
        if (read < 0) {
            drained = true;
            // The null packet starts draining: the decoder still returns the frames it held back
            // for reordering.
            Av().avcodec_send_packet(codec, nullptr);
            continue;
        }
        // Packets of other streams, such as audio, are only released.
        if (packet->stream_index == streamIndex && Av().avcodec_send_packet(codec, packet) < 0) {
            Av().av_packet_unref(packet);
            return false;
        }
        Av().av_packet_unref(packet);
    }
}

bool SourceFilter::ConvertToRgb24(FrameBytes& bytes)
{
    const int32_t width = codec->width;
    const int32_t height = codec->height;
    // A frame whose size differs from the decoder's current size is refused, because the buffers
    // below are laid out for that size.
    if (frame->width != width || frame->height != height)
        return false;
    // BGR24 is blue, green, red in memory, the byte order of DirectShow's RGB24. Source and target
    // sizes are equal, so only the pixel format changes.
    scaler = Av().sws_getCachedContext(scaler, width, height, AVPixelFormat(frame->format), width, height,
                                  AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    if (!scaler)
        return false;
    // swscale's vector paths write whole blocks past a row's end and assume
    // aligned, forward rows: it converts into a padded frame of its own,
    // whose rows are then copied bottom-up.
    if (!rgb || rgb->width != width || rgb->height != height) {
        Av().av_frame_free(&rgb);
        rgb = Av().av_frame_alloc();
        if (!rgb)
            return false;
        rgb->format = AV_PIX_FMT_BGR24;
        rgb->width = width;
        rgb->height = height;
        if (Av().av_frame_get_buffer(rgb, 64) < 0) {
            Av().av_frame_free(&rgb);
            return false;
        }
    }
    if (Av().sws_scale(scaler, frame->data, frame->linesize, 0, height, rgb->data, rgb->linesize) != height)
        return false;
    const int32_t pitch = Rgb24Pitch(width);
    // Clears the padding bytes as well. For a 5 by 2 frame the pitch is 16: row 0 is copied to
    // offset 16, row 1 to offset 0, 15 bytes each.
    bytes.assign(std::size_t(pitch) * std::size_t(height), 0);
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(bytes.data() + std::size_t(pitch) * std::size_t(height - 1 - row),
                    rgb->data[0] + std::ptrdiff_t(rgb->linesize[0]) * row, std::size_t(width) * 3);
    return true;
}

bool SourceFilter::Seek(double seconds)
{
    const AVStream* const stream = format->streams[streamIndex];
    // Seconds become ticks of the stream's time base: 2.5 s at 1/1000 is 2500. The backward flag
    // lands on a key frame at or before that, and NextFrame then skips forward to the exact time.
    const int64_t target = int64_t(seconds / av_q2d(stream->time_base));
    if (Av().av_seek_frame(format, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Discards frames from the old position and lets a drained decoder accept packets again.
    Av().avcodec_flush_buffers(codec);
    drained = false;
    return true;
}

class FilterGraph : public IGraphBuilder, public IMediaControl, public IMediaPosition, public IMediaEvent
{
public:
    FilterGraph() = default;

    HRESULT AddFilter(IBaseFilter* filter, const std::string& name) override;
    HRESULT AddSourceFilter(const std::u16string& path, const std::string& name, IBaseFilter** filter) override;
    HRESULT Render(IPin* pin) override;
    HRESULT QueryMediaControl(IMediaControl** control) override { return Query<IMediaControl>(control, this); }
    HRESULT QueryMediaPosition(IMediaPosition** position) override { return Query<IMediaPosition>(position, this); }
    HRESULT QueryMediaEvent(IMediaEvent** events) override { return Query<IMediaEvent>(events, this); }
    // The graph implements the interfaces itself, so whichever pointer comes back, one reference
    // on the graph is dropped.
    void ReleaseInterface(void* anInterface) override
    {
        if (anInterface)
            Release();
    }

    HRESULT Run() override { return ChangeState(State_Running); }
    HRESULT Pause() override { return ChangeState(State_Paused); }
    HRESULT Stop() override { return ChangeState(State_Stopped); }
    HRESULT GetState(int32_t, int32_t* state) override;

    HRESULT get_Duration(double* seconds) override;
    HRESULT get_CurrentPosition(double* seconds) override;
    HRESULT put_CurrentPosition(double seconds) override;

    HRESULT GetEvent(int32_t* code, int32_t timeoutMs) override;

protected:
    ~FilterGraph() override;

private:
    // Each interface handed out counts once on the graph and must be given back through
    // ReleaseInterface.
    template <class T>
    HRESULT Query(T** out, T* self)
    {
        if (!out)
            return E_POINTER;
        AddRef();
        *out = self;
        return S_OK;
    }
    HRESULT ChangeState(int32_t state);
    void Stream();
    void StopThread();
    // Under the lock: the pending frame to the renderer.
    void Present(std::unique_lock<std::mutex>& lock);

    // Holds one reference per filter; the source and renderer pointers below are uncounted and
    // stay valid through it.
    std::vector<IBaseFilter*> filters;
    SourceFilter* source = nullptr;
    CBaseVideoRenderer* renderer = nullptr; // connected, counted in filters
    bool connected = false;
    bool rgbAccepted = false;

    // Guards the playback state below and the source's decoder, which the streaming thread and the
    // control calls both use.
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
    int32_t state = State_Stopped;
    bool quit = false;
    bool ended = false;
    bool cued = false; // a frame was shown since the last seek
    bool hasPending = false;
    // Time in seconds of the frame decoded but not yet shown; meaningful only while hasPending is
    // set.
    double pendingAt = 0.0;
    double position = 0.0;
    // The moment at which position 0 would have played, so a frame is due at clockStart plus its
    // time.
    std::chrono::steady_clock::time_point clockStart;
    FrameBytes frameBytes;
};

FilterGraph::~FilterGraph()
{
    // The thread uses the source and the renderer, so it must have ended before their references
    // go.
    StopThread();
    for (IBaseFilter* filter : filters)
        filter->Release();
}

HRESULT FilterGraph::AddFilter(IBaseFilter* filter, const std::string& name)
{
    if (!filter)
        return E_POINTER;
    filter->AddRef();
    filter->SetFilterName(name);
    filters.push_back(filter);
    return S_OK;
}

HRESULT FilterGraph::AddSourceFilter(const std::u16string& path, const std::string& name, IBaseFilter** filter)
{
    if (!filter)
        return E_POINTER;
    std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> utf8;
    std::string narrow;
    try {
        narrow = utf8.to_bytes(path);
    } catch (const std::range_error&) {
        // Malformed UTF-16, such as a lone surrogate, cannot name a file.
        return VFW_E_NOT_FOUND;
    }
    SourceFilter* opened = nullptr;
    const HRESULT hr = SourceFilter::Open(narrow, &opened);
    if (Failed(hr))
        return hr;
    // Takes the graph's own reference; the one from Open passes to the caller.
    AddFilter(opened, name);
    source = opened;
    *filter = opened; // the caller's reference
    return S_OK;
}

HRESULT FilterGraph::Render(IPin* pin)
{
    // The null test on source matters for a pin that has no filter, which would otherwise compare
    // equal to a missing source.
    if (!pin || pin->GetFilter() != source || !source)
        return E_INVALIDARG;
    if (connected)
        return VFW_E_ALREADY_CONNECTED;
    CMediaType type;
    type.majortype = MEDIATYPE_Video;
    type.formattype = FORMAT_VideoInfo;
    type.videoInfo.bmiHeader.biWidth = source->GetWidth();
    type.videoInfo.bmiHeader.biHeight = source->GetHeight();
    std::vector<CMediaType> offers;
    type.subtype = source->YuvSubtype();
    // 4:2:0 video averages 12 bits per pixel: 8 for luma and 4 for the two subsampled chroma
    // planes.
    type.videoInfo.bmiHeader.biBitCount = 12;
    offers.push_back(type);
    if (!offerYuvOnly) {
        type.subtype = MEDIASUBTYPE_RGB24;
        type.videoInfo.bmiHeader.biBitCount = 24;
        type.videoInfo.bmiHeader.biSizeImage = uint32_t(Rgb24Pitch(source->GetWidth()) * source->GetHeight());
        offers.push_back(type);
    }
    for (IBaseFilter* filter : filters) {
        CBaseVideoRenderer* const candidate = dynamic_cast<CBaseVideoRenderer*>(filter);
        if (!candidate)
            continue;
        // Offers are tried in order, so a renderer that takes both types gets the YUV one.
        for (const CMediaType& offer : offers) {
            if (candidate->CheckMediaType(&offer) != S_OK)
                continue;
            if (Failed(candidate->SetMediaType(&offer)))
                return VFW_E_TYPE_NOT_ACCEPTED;
            renderer = candidate;
            rgbAccepted = offer.subtype == MEDIASUBTYPE_RGB24;
            // Sized here, so that the streaming thread never allocates: an
            // allocation there could run the collector's finalizers on it.
            if (rgbAccepted)
                frameBytes.reserve(offer.videoInfo.bmiHeader.biSizeImage);
            connected = true;
            return S_OK;
        }
    }
    // As a graph falls back on a default renderer: the stream plays to nowhere.
    connected = true;
    return S_OK;
}

HRESULT FilterGraph::ChangeState(int32_t next)
{
    if (!source)
        return next == State_Stopped ? S_OK : E_FAIL;
    std::unique_lock<std::mutex> guard(lock);
    if (next == state)
        return S_OK;
    // Moves the clock's origin back by the current position. Resuming at 10.0 puts it 10 s in the
    // past, so a frame at 10.04 is due 40 ms from now.
    if (next == State_Running)
        clockStart = std::chrono::steady_clock::now() - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(position));
    state = next;
    // Pausing and running share one thread. A new one is started only after a stop, and it first
    // blocks on the mutex held here.
    if (next != State_Stopped && !thread.joinable()) {
        quit = false;
        thread = std::thread([this]() { Stream(); });
    }
    wake.notify_all();
    // StopThread takes this mutex and joins a thread that needs it too, so holding it here would
    // deadlock.
    guard.unlock();
    if (next == State_Stopped)
        StopThread();
    return S_OK;
}

// Does nothing harmful when no thread was started. It must not be called on the streaming thread,
// which cannot join itself.
void FilterGraph::StopThread()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        quit = true;
        wake.notify_all();
    }
    if (thread.joinable())
        thread.join();
}

void FilterGraph::Present(std::unique_lock<std::mutex>& guard)
{
    // These fields are set before the lock is released below. A seek that arrives while the
    // renderer works then keeps its own values, as nothing here writes them afterwards.
    position = pendingAt;
    hasPending = false;
    cued = true;
    if (renderer && rgbAccepted && source->ConvertToRgb24(frameBytes)) {
        BufferSample sample(frameBytes);
        // Unlocked so that a slow renderer does not hold up control calls, and one that calls back
        // into the graph does not deadlock. The bytes stay stable, since they are converted only
        // on this thread.
        guard.unlock();
        renderer->Receive(&sample);
        guard.lock();
    }
}

void FilterGraph::Stream()
{
    std::unique_lock<std::mutex> guard(lock);
    while (!quit) {
        // Nothing to do at the end, or when paused with a frame already shown. A seek clears both
        // flags, so even a paused graph then shows one new frame.
        if (ended || (state == State_Paused && cued)) {
            wake.wait(guard);
            continue;
        }
        if (!hasPending) {
            // The current position is the lower bound for the next frame; after a seek that is the
            // target time.
            double at = position;
            if (!source->NextFrame(at)) {
                ended = true;
                guard.unlock();
                if (renderer)
                    renderer->EndOfStream();
                guard.lock();
                continue;
            }
            pendingAt = at;
            hasPending = true;
        }
        // Running, each frame waits for its time on the graph's clock; a
        // state change or a seek wakes the wait and is looked at first.
        if (state == State_Running && cued) {
            // The first frame after a start or seek skips this wait. A frame that is already late
            // times out at once and is shown, not dropped.
            const auto deadline = clockStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                   std::chrono::duration<double>(pendingAt));
            // The pending frame survives the wake-up unless a seek discarded it, so pausing during
            // the wait does not lose it.
            if (wake.wait_until(guard, deadline) != std::cv_status::timeout)
                continue;
        }
        Present(guard);
    }
}

HRESULT FilterGraph::GetState(int32_t, int32_t* current)
{
    if (!current)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(lock);
    *current = state;
    return S_OK;
}

HRESULT FilterGraph::get_Duration(double* seconds)
{
    if (!seconds || !source)
        return E_POINTER;
    *seconds = source->GetDuration();
    return S_OK;
}

// Gives the time of the last frame presented or of the last seek, so it moves in frame steps, not
// with the clock.
HRESULT FilterGraph::get_CurrentPosition(double* seconds)
{
    if (!seconds || !source)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(lock);
    *seconds = position;
    return S_OK;
}

HRESULT FilterGraph::put_CurrentPosition(double seconds)
{
    if (!source)
        return E_FAIL;
    std::lock_guard<std::mutex> guard(lock);
    if (seconds < 0.0)
        seconds = 0.0;
    // Done under the lock, so the streaming thread is not decoding meanwhile. On failure the
    // playback state stays as it was.
    if (!source->Seek(seconds))
        return E_FAIL;
    position = seconds;
    ended = false;
    cued = false;
    hasPending = false;
    if (renderer)
        renderer->ResetEndOfStream();
    // Rebases the clock for a running graph: after a seek to 30.0, a frame at 30.04 is due 40 ms
    // from now.
    clockStart = std::chrono::steady_clock::now() -
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    wake.notify_all();
    return S_OK;
}

// Polls without waiting and does not consume the event: completion is reported on each call until
// a seek resets it. A graph without a connected renderer never reports it.
HRESULT FilterGraph::GetEvent(int32_t* code, int32_t)
{
    if (!code)
        return E_POINTER;
    if (!renderer || !renderer->IsEndOfStreamDelivered())
        return E_FAIL;
    *code = 1;
    return S_OK;
}

} // namespace

bool GUID::operator==(const GUID& other) const
{
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
           std::memcmp(data4, other.data4, sizeof data4) == 0;
}

std::string GuidToString(const GUID& guid)
{
    // The text is 38 characters plus the terminator, which fits in 40.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2,
                  guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4],
                  guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

uint32_t IUnknown::Release()
{
    // The count is kept in a local because the object may be gone by the return. The atomic
    // decrement lets exactly one caller see 0 and delete.
    const uint32_t left = --references;
    if (left == 0)
        delete this;
    return left;
}

// Like the source's pin, it refers to its filter uncounted to avoid a reference cycle.
class CBaseVideoRenderer::InputPin : public IPin
{
public:
    explicit InputPin(CBaseVideoRenderer* filter) : filter(filter) {}
    const std::string& GetName() const override { return name; }
    IBaseFilter* GetFilter() const override { return filter; }

private:
    CBaseVideoRenderer* filter;
    const std::string name = "In";
};

CBaseVideoRenderer::CBaseVideoRenderer(const GUID& classId, const char*, IUnknown*, HRESULT* result)
    : classId(classId), input(new InputPin(this))
{
    if (result)
        *result = S_OK;
}

CBaseVideoRenderer::~CBaseVideoRenderer()
{
    input->Release();
}

HRESULT CBaseVideoRenderer::FindPin(const std::string& name, IPin** pin)
{
    if (!pin)
        return E_POINTER;
    if (name != input->GetName())
        return VFW_E_NOT_FOUND;
    input->AddRef();
    *pin = input;
    return S_OK;
}

HRESULT CBaseVideoRenderer::Receive(IMediaSample* sample)
{
    // Held for the whole of DoRenderSample, so an override must not lock rendererLock again; other
    // methods of a renderer can take it to keep frames out while they change shared data.
    std::lock_guard<std::mutex> guard(rendererLock);
    return DoRenderSample(sample);
}

void CBaseVideoRenderer::EndOfStream()
{
    // Atomic, because GetEvent reads it from another thread without taking a lock.
    endOfStream = true;
}

void CBaseVideoRenderer::ResetEndOfStream()
{
    endOfStream = false;
}

HRESULT CoCreateInstance(const GUID& classId, IGraphBuilder** graph)
{
    if (!graph)
        return E_POINTER;
    // The graph is the one class that can be created here. It starts with a count of 1, which
    // belongs to the caller.
    if (classId != CLSID_FilterGraph)
        return E_NOINTERFACE;
    *graph = new FilterGraph;
    return S_OK;
}

HRESULT CoInitialize()
{
    return S_OK;
}

void CoUninitialize() {}

void SetOfferYuvOnly(bool value)
{
    offerYuvOnly = value;
}

} // namespace DShow
