/*
 * Loads XML from disk, the virtual file system or memory and returns it in compact form. Where a
 * style sheet may apply, a tree is parsed first and then converted; the other loaders build the
 * compact form directly from the parse. Loads that go through TimedLoad step the loading tracker
 * and add their time to a total shared by all threads.
 */
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

#include <atomic>
#include <memory>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/xml/BinDocument.h"
#include "library/dev/src/xml/XMLToBinConverter.h"

namespace XML {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

namespace {

// Loads run on the loop thread and on loader threads: an atomic keeps the sum whole.
std::atomic<double> totalLoadTime{0.0};

double AddLoadTime(double elapsed)
{
    double total = totalLoadTime.load();
    // A failed exchange puts the current sum into total, and the next try adds to that. If total
    // was 10, elapsed is 5 and another thread has made the sum 12, the first try fails and the
    // second writes 17. The loop also copes with the weak form failing for no reason.
    while (!totalLoadTime.compare_exchange_weak(total, total + elapsed)) {
    }
    return total + elapsed;
}

// Reports the loading step and times load, logging the time; the running
// total comes back for the closing log line.
template <class Document, class Load>
double TimedLoad(const std::string& path, std::unique_ptr<Document>& loaded, const Load& load)
{
    SYS::GetLoadingTracker()->Step();

    SYS::RealTimeStopWatch watch;
    watch.Start();
    // Only this call is timed, so a conversion made afterwards is not in the total. A null result
    // is accepted, and its time counts as well.
    loaded.reset(load());
    watch.Stop();

    const double elapsed = watch.GetElapsed();
    SYS_LOG_DEBUG(logger, "LoadXmlOrBinaryFile", "Loaded %s in %fms", path.c_str(), elapsed);
    return AddLoadTime(elapsed);
}

void LogTotal(double total)
{
    SYS_LOG_DEBUG(logger, "LoadXmlOrBinaryFile", "Total load time: XML %fms", total);
}

} // namespace

Document* LoadXmlOrBinaryFile(const std::string& path, const DocumentLoader& loader)
{
    std::unique_ptr<Document> loaded;
    // Calling an empty std::function would throw, so a missing loader is treated as a failed load.
    const double total = TimedLoad(path, loaded, [&path, &loader] { return loader ? loader(path) : nullptr; });
    Document* converted = nullptr;
    if (loaded)
        converted = XMLToBinConverter().Convert(*loaded);
    loaded.reset();
    LogTotal(total);
    return converted;
}

// Without a style sheet nothing needs the DOM: the compact form is built
// from the parse itself.
Document* LoadXmlOrBinaryFile(const std::string& path)
{
    std::unique_ptr<BinDocument> loaded;
    const double total = TimedLoad(path, loaded, [&path] { return XMLToBinConverter().ParseFile(path); });
    LogTotal(total);
    return loaded.release();
}

Document* LoadXmlFromFileSystem(const std::string& path)
{
    // Must live until the parse is over, because the parser reads straight from this file's
    // buffer.
    const std::unique_ptr<SYS_MemFile> file(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path));
    if (!file) {
        SYS_LOG_ERROR(logger, "XMLDocument", "Unable to open XML file: %s", path.c_str());
        return nullptr;
    }
    std::unique_ptr<BinDocument> loaded;
    const double total = TimedLoad(path, loaded, [&file] {
        const char* const data = file->GetData();
        // Without data the length is passed as 0, so the two arguments always agree.
        return XMLToBinConverter().ParseBuffer(data, data ? file->GetSize() : 0);
    });
    LogTotal(total);
    if (!loaded)
        SYS_LOG_ERROR(logger, "XMLDocument", "Unable to load XML file: %s", path.c_str());
    return loaded.release();
}

Document* LoadXmlOrBinaryFile(const std::string& path, ParsingOptions* options)
{
    return LoadXmlOrBinaryFile(path, [options](const std::string& file) -> Document* {
        // The null stands for no style sheet parameters; LoadXmlWithParameters passes its map in
        // that place.
        return XMLDocument::ParseDocumentWithStyleSheet(file, nullptr, options);
    });
}

Document* LoadXmlWithParameters(const std::string& path, const ParameterMap& parameters, ParsingOptions* options)
{
    // Stepped here because this path bypasses TimedLoad; its time is neither logged nor added to
    // the total.
    SYS::GetLoadingTracker()->Step();
    return XMLToBinConverter().ConvertAndRelease(XMLDocument::ParseDocumentWithStyleSheet(path, &parameters, options));
}

Document* LoadXmlWithExternalStyleSheet(const std::string& path, const std::string& styleSheetPath)
{
    SYS::GetLoadingTracker()->Step();
    return XMLToBinConverter().ConvertAndRelease(XMLDocument::TransformWithExternalStyleSheet(path, styleSheetPath));
}

Document* LoadXmlBuffer(const void* data, std::size_t length)
{
    // Neither steps the loading tracker nor counts towards the total load time.
    return XMLToBinConverter().ParseBuffer(data, length);
}

} // namespace XML
