/*
 * Holds the outcome of a download or cache lookup and converts its HTTP dates. The body has two
 * states: bytes in a shared buffer, or only a file path. SetContent and SetContentFile switch
 * between them, and FillContentFromFileIfNeeded turns the second into the first. Reading the
 * content does not load the file, so callers that need bytes must fill first.
 */
#include "library/dev/src/gaf/DownloadResult.h"

#include <cstring>
#include <locale>
#include <memory>
#include <sstream>
#include <utility>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/regex.hpp>

#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace GAF {

namespace {

const char* const HttpDateFormat = "%a, %d %b %Y %H:%M:%S GMT";

// Built once: locales are immutable and may be shared between threads.
const std::locale& HttpDateInputLocale()
{
    // The locale takes ownership of the facet and frees it, so there is no matching delete.
    static const std::locale locale(std::locale::classic(), new boost::posix_time::time_input_facet(HttpDateFormat));
    return locale;
}

const std::locale& HttpDateOutputLocale()
{
    static const std::locale locale(std::locale::classic(), new boost::posix_time::time_facet(HttpDateFormat));
    return locale;
}

} // namespace

boost::posix_time::ptime ParseHttpDate(const std::string& text)
{
    // UTC, as HTTP dates are. As an expiry date this has passed by the time IsExpired compares it.
    if (text.empty())
        return boost::posix_time::microsec_clock::universal_time();
    // The date parser fills in what is missing and carries hour 25 into the
    // next day: only texts of the whole pattern are read.
    static const boost::regex shape("[A-Za-z]{3}, [0-9]{1,2} [A-Za-z]{3} [0-9]{4} ([0-9]{2}):([0-9]{2}):([0-9]{2}) GMT");
    boost::smatch fields;
    // The groups are hours, minutes and seconds: 23:59:59 passes, while 24:00:00 and a leap
    // second's 60 are refused. The match is tested first, so the conversions see exactly two
    // digits.
    if (!boost::regex_match(text, fields, shape) || std::stoi(fields[1]) > 23 || std::stoi(fields[2]) > 59 ||
        std::stoi(fields[3]) > 59)
        return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    boost::posix_time::ptime time(boost::posix_time::not_a_date_time);
    try {
        std::istringstream stream(text);
        stream.imbue(HttpDateInputLocale());
        stream >> time;
        if (stream.fail() || time.is_special())
            return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    } catch (const std::exception&) {
        // Out-of-range fields (day 32, hour 25) are thrown by the date types.
        return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    }
    return time;
}

std::string FormatHttpDate(const boost::posix_time::ptime& time)
{
    std::ostringstream stream;
    stream.imbue(HttpDateOutputLocale());
    // A not-a-date is written as words that ParseHttpDate does not match, so it reads back as
    // not-a-date.
    stream << time;
    return stream.str();
}

DownloadResult::~DownloadResult() = default;

bool DownloadResult::IsExpired() const
{
    // A result whose expiry was not set holds not-a-date and so counts as expired.
    if (expires.is_not_a_date_time())
        return true;
    return !(expires > boost::posix_time::microsec_clock::universal_time());
}

void DownloadResult::FillContentFromFileIfNeeded() const
{
    if (!contentInFile)
        return;
    SYS_LOG_WARN(logger, "DownloadResult", "Reading file from cache to buffer, please consider reading directly from disk");
    const std::unique_ptr<SYS_MemFile> file(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(fileName));
    auto buffer = std::make_shared<SYS::ByteBuffer>();
    // A file that cannot be opened gives an empty body of length 0. The flag is cleared below all
    // the same, so the read is not tried again.
    if (file && file->GetData()) {
        const uint8_t* const data = reinterpret_cast<const uint8_t*>(file->GetData());
        buffer->assign(data, data + file->GetSize());
    }
    contentLength = static_cast<int32_t>(buffer->size());
    content = std::move(buffer);
    contentInFile = false;
}

void DownloadResult::SetContent(const void* data, std::size_t size)
{
    auto buffer = std::make_shared<SYS::ByteBuffer>(size);
    // With size 0 the data pointer may be null, which memcpy does not allow.
    if (size)
        std::memcpy(buffer->data(), data, size);
    content = std::move(buffer);
    contentLength = static_cast<int32_t>(size);
    // Without this, a later SetContentFile with the old path would return early and keep these
    // bytes.
    fileName.clear();
    contentInFile = false;
}

void DownloadResult::SetContent(SYS::ByteBuffer&& bytes)
{
    // Read before the move, which empties the source.
    contentLength = static_cast<int32_t>(bytes.size());
    content = std::make_shared<const SYS::ByteBuffer>(std::move(bytes));
    fileName.clear();
    contentInFile = false;
}

void DownloadResult::SetContentFile(const std::string& path)
{
    // The same path keeps a body already loaded from it, since loading leaves fileName set.
    if (path == fileName)
        return;
    content.reset();
    contentLength = 0;
    contentInFile = true;
    fileName = path;
}

std::string DownloadResult::GetContentAsString() const
{
    const uint8_t* const data = GetContent();
    // A body that is only in its file gives an empty string; it is not loaded here.
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(contentLength))
                : std::string();
}

void DownloadResult::SetLastModifiedToNow()
{
    lastModified = boost::posix_time::microsec_clock::universal_time();
}

void DownloadResult::SetExpiresInOneDay()
{
    expires = boost::posix_time::microsec_clock::universal_time() + boost::posix_time::hours(24);
}

} // namespace GAF
