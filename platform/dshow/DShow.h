#pragma once

// The part of DirectShow the video player uses: a filter graph that opens a
// file with FFmpeg, offers the decoder's frame formats to a video renderer
// (its own YUV format first, then 24-bit RGB through libswscale, rows bottom
// up) and delivers frames and the end of the stream from a streaming thread.
// COM initialisation is a no-op; objects are reference counted.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace DShow {

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = int32_t(0x80004005u);
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057u);
constexpr HRESULT E_POINTER = int32_t(0x80004003u);
constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002u);
constexpr HRESULT VFW_E_NOT_FOUND = int32_t(0x80040216u);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = int32_t(0x8004022Au);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = int32_t(0x8004022Fu);
constexpr HRESULT VFW_E_NOT_CONNECTED = int32_t(0x80040209u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = int32_t(0x80040204u);

inline bool Failed(HRESULT hr)
{
    return hr < 0;
}

struct GUID
{
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    bool operator==(const GUID& other) const;
    bool operator!=(const GUID& other) const { return !(*this == other); }
};
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string GuidToString(const GUID& guid);

extern const GUID CLSID_FilterGraph;
extern const GUID MEDIATYPE_Video;
extern const GUID MEDIASUBTYPE_RGB24;
extern const GUID MEDIASUBTYPE_IYUV;
extern const GUID MEDIASUBTYPE_YV12;
extern const GUID FORMAT_VideoInfo;

struct BITMAPINFOHEADER
{
    uint32_t biSize = sizeof(BITMAPINFOHEADER);
    int32_t biWidth = 0;
    // Positive: rows bottom up.
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
};

struct VIDEOINFOHEADER
{
    int64_t AvgTimePerFrame = 0; // 100 ns units
    BITMAPINFOHEADER bmiHeader;
};

// A media type with its format block (a VIDEOINFOHEADER for video).
struct CMediaType
{
    GUID majortype;
    GUID subtype;
    GUID formattype;
    VIDEOINFOHEADER videoInfo;

    const VIDEOINFOHEADER* Format() const { return &videoInfo; }
};

enum FILTER_STATE : int32_t
{
    State_Stopped = 0,
    State_Paused = 1,
    State_Running = 2,
};

class IUnknown
{
public:
    IUnknown() = default;
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;
    uint32_t AddRef() { return ++references; }
    // Deletes the object when the count reaches 0.
    uint32_t Release();

protected:
    virtual ~IUnknown() = default;

private:
    std::atomic<uint32_t> references{1};
};

// One frame's bytes.
class IMediaSample
{
public:
    virtual ~IMediaSample() = default;
    virtual HRESULT GetPointer(uint8_t** data) = 0;
    virtual int32_t GetActualDataLength() = 0;
};

class IBaseFilter;

class IPin : public IUnknown
{
public:
    virtual const std::string& GetName() const = 0;
    virtual IBaseFilter* GetFilter() const = 0;
};

class IBaseFilter : public IUnknown
{
public:
    // The pin of that name, counted, or VFW_E_NOT_FOUND.
    virtual HRESULT FindPin(const std::string& name, IPin** pin) = 0;
    const std::string& GetFilterName() const { return filterName; }
    void SetFilterName(const std::string& name) { filterName = name; }

private:
    std::string filterName;
};

// The renderer base: the graph connects its input pin "In" with the first
// media type CheckMediaType accepts, then calls SetMediaType; frames arrive
// in DoRenderSample on the streaming thread, which finally delivers the end
// of the stream.
class CBaseVideoRenderer : public IBaseFilter
{
public:
    CBaseVideoRenderer(const GUID& classId, const char* name, IUnknown* outer, HRESULT* result);

    HRESULT FindPin(const std::string& name, IPin** pin) override;
    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    virtual HRESULT SetMediaType(const CMediaType*) { return S_OK; }
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;

    const GUID& GetClassId() const { return classId; }
    // Streaming thread side.
    HRESULT Receive(IMediaSample* sample);
    void EndOfStream();
    void ResetEndOfStream();
    bool IsEndOfStreamDelivered() const { return endOfStream; }

protected:
    ~CBaseVideoRenderer() override;
    // Serialises the streaming thread's calls.
    std::mutex rendererLock;

private:
    class InputPin;

    GUID classId;
    InputPin* input;
    std::atomic<bool> endOfStream{false};
};

class IMediaControl
{
public:
    virtual ~IMediaControl() = default;
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(int32_t timeoutMs, int32_t* state) = 0;
};

class IMediaPosition
{
public:
    virtual ~IMediaPosition() = default;
    virtual HRESULT get_Duration(double* seconds) = 0;
    virtual HRESULT get_CurrentPosition(double* seconds) = 0;
    virtual HRESULT put_CurrentPosition(double seconds) = 0;
};

class IMediaEvent
{
public:
    virtual ~IMediaEvent() = default;
    // EC_COMPLETE (1) once the renderer had the end of the stream.
    virtual HRESULT GetEvent(int32_t* code, int32_t timeoutMs) = 0;
};

// The graph builder; the three interfaces above come from QueryInterface and
// are the graph itself, each counted on the graph.
class IGraphBuilder : public IUnknown
{
public:
    virtual HRESULT AddFilter(IBaseFilter* filter, const std::string& name) = 0;
    // An FFmpeg source for the file; VFW_E_NOT_FOUND when it does not exist.
    virtual HRESULT AddSourceFilter(const std::u16string& path, const std::string& name, IBaseFilter** filter) = 0;
    // Connects the pin to a renderer of the graph with the first type it takes;
    // without one the frames go to a null renderer of the graph's own.
    virtual HRESULT Render(IPin* pin) = 0;
    virtual HRESULT QueryMediaControl(IMediaControl** control) = 0;
    virtual HRESULT QueryMediaPosition(IMediaPosition** position) = 0;
    virtual HRESULT QueryMediaEvent(IMediaEvent** events) = 0;
    // Releases what QueryMedia... gave.
    virtual void ReleaseInterface(void* anInterface) = 0;
};

// A new graph for CLSID_FilterGraph; E_NOINTERFACE otherwise.
HRESULT CoCreateInstance(const GUID& classId, IGraphBuilder** graph);
HRESULT CoInitialize();
void CoUninitialize();

// Test switch: the decoder offers only its YUV type, no RGB conversion.
void SetOfferYuvOnly(bool value);

} // namespace DShow
