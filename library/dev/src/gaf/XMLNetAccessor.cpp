/*
 * Lets the XML parser read a URL as a stream by downloading it whole first. Open queues a request,
 * blocks until it has ended and wraps the result its handler stored in an XMLStream, which the
 * caller owns. A failed download gives null.
 */
#include "library/dev/src/gaf/XMLNetAccessor.h"

#include <algorithm>
#include <cstring>

#include "library/dev/src/gaf/DownloadResult.h"
#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/gaf/UrlToDownload.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace GAF {

XMLStream::XMLStream(const DownloadResult* result) : result(result)
{
    if (!result->GetFileName().empty()) {
        // If the file cannot be opened or has no data, size stays 0 and the stream reads as empty.
        SYS_MemFile* const memFile = SYS::MultiFileSystem::Instance().OpenReadOnlyMem(result->GetFileName());
        file = memFile;
        if (memFile && memFile->GetData()) {
            data = reinterpret_cast<const std::uint8_t*>(memFile->GetData());
            size = memFile->GetSize();
        }
    } else {
        result->FillContentFromFileIfNeeded();
        data = result->GetContent();
        size = data ? static_cast<std::uint32_t>(result->GetContentLength()) : 0;
    }
}

XMLStream::~XMLStream()
{
    // The stream reads straight from the file's or the result's memory without a copy, so both are
    // kept until here.
    delete file;
    if (result->IsDeleteAfterUse())
        delete result;
}

std::size_t XMLStream::Read(std::uint8_t* buffer, std::size_t maxBytes)
{
    // The position never passes size, so the subtraction cannot wrap: with size 10 and position 8,
    // a read of 16 gives 2 bytes, the next 0.
    const std::size_t count = std::min<std::size_t>(maxBytes, size - position);
    if (count) {
        std::memcpy(buffer, data + position, count);
        position += static_cast<std::uint32_t>(count);
    }
    return count;
}

XMLNetAccessor::~XMLNetAccessor()
{
    CancelDownloads();
}

XML::Stream* XMLNetAccessor::Open(const std::string& url)
{
    std::lock_guard<std::mutex> guard(openMutex);
    UrlToDownload* const request = new UrlToDownload(url);
    request->SetPriority(0);
    request->SetOwner(this);
    request->SetDeliverOnDownloaderThread(false);
    request->success.connect([this](const DownloadResult* result, UrlToDownload*) { lastResult = result; });
    request->failure.connect([this](UrlToDownload*) { lastResult = nullptr; });
    // Kept while waiting, so that the request compared there is this one.
    request->AddReference();
    FileDownloader& downloader = FileDownloader::Get();
    downloader.AddDownload(request, request->GetPriority());
    downloader.WaitEnd(request);
    request->RemoveReference();
    // Relies on a handler having run by the time WaitEnd returns; openMutex keeps another Open
    // from overwriting the value.
    const DownloadResult* const result = lastResult;
    lastResult = nullptr;
    return result ? new XMLStream(result) : nullptr;
}

} // namespace GAF
