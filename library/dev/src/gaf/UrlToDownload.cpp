/*
 * Keeps a download request alive by counting references and reports its outcome through signals.
 * FinishedDownload holds one reference and a result until Deliver fires the signals or Discard
 * drops the result.
 */
#include "library/dev/src/gaf/UrlToDownload.h"

#include "library/dev/src/gaf/DownloadResult.h"

namespace GAF {

UrlToDownload::UrlToDownload(const std::string& url) : url(url) {}

UrlToDownload::~UrlToDownload() = default;

void UrlToDownload::AddReference()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    ++referenceCount;
}

void UrlToDownload::RemoveReference()
{
    bool last = false;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        last = --referenceCount == 0;
    }
    // Outside the lock, which is a member of the object being deleted.
    if (last)
        delete this;
}

int32_t UrlToDownload::GetReferenceCount()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return referenceCount;
}

// The caller must hold a reference throughout, since a handler may release its own and this is
// still used for done.
void UrlToDownload::FireSignals(const DownloadResult* result)
{
    if (result) {
        if (success.empty()) {
            if (result->IsDeleteAfterUse())
                delete result;
        } else {
            success(result, this);
        }
    } else {
        failure(this);
    }
    done(this);
}

FinishedDownload::FinishedDownload(UrlToDownload* request, const DownloadResult* result)
    : request(request), result(result)
{
    request->AddReference();
}

FinishedDownload::~FinishedDownload()
{
    request->RemoveReference();
}

void FinishedDownload::Deliver()
{
    const DownloadResult* const delivered = result;
    // Cleared before the handlers run, so a later Discard cannot delete a result they own. Deliver
    // once only: a second call would pass null and fire failure.
    result = nullptr;
    request->FireSignals(delivered);
}

void FinishedDownload::Discard()
{
    if (result && result->IsDeleteAfterUse())
        delete result;
    result = nullptr;
}

} // namespace GAF
