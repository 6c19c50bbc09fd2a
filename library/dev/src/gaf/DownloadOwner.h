#pragma once

namespace GAF {

// Base of every object that owns downloads: its requests can be delivered to
// it on its own thread and cancelled together.
class DownloadOwner
{
public:
    DownloadOwner() = default;
    // Cancels the owner's downloads, so that none reaches a destroyed owner.
    virtual ~DownloadOwner();
    DownloadOwner(const DownloadOwner&) = delete;
    DownloadOwner& operator=(const DownloadOwner&) = delete;

    // The owner's finished downloads, delivered on the calling thread.
    void ProcessFinishedDownloads();
    void CancelDownloads();
};

} // namespace GAF
