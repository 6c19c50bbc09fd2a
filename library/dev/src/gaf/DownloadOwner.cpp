#include "library/dev/src/gaf/DownloadOwner.h"

#include "library/dev/src/gaf/FileDownloader.h"

namespace GAF {

DownloadOwner::~DownloadOwner()
{
    CancelDownloads();
}

void DownloadOwner::ProcessFinishedDownloads()
{
    if (FileDownloader* const downloader = FileDownloader::PeekInstance())
        downloader->DeliverFinishedDownloads(this);
}

void DownloadOwner::CancelDownloads()
{
    // Without a downloader there is nothing of this owner to cancel.
    if (FileDownloader* const downloader = FileDownloader::PeekInstance())
        downloader->CancelOwnerDownloads(this);
}

} // namespace GAF
