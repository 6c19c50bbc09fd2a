#include "xml/LoadXmlOrBinaryFile.h"

#include <atomic>
#include <memory>

#include "sys/Log.h"
#include "sys/SystemInit.h"
#include "sys/Time.h"
#include "xml/BinDocument.h"
#include "xml/XMLToBinConverter.h"

namespace XML {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

namespace {

// Loads run on the loop thread and on loader threads: an atomic keeps the sum whole.
std::atomic<double> totalLoadTime{0.0};

double AddLoadTime(double elapsed)
{
    double total = totalLoadTime.load();
    while (!totalLoadTime.compare_exchange_weak(total, total + elapsed)) {
    }
    return total + elapsed;
}

} // namespace

Document* LoadXmlOrBinaryFile(const std::string& path, const DocumentLoader& loader)
{
    SYS::GetLoadingTracker()->Step();

    SYS::RealTimeStopWatch watch;
    watch.Start();
    std::unique_ptr<Document> loaded(loader ? loader(path) : nullptr);
    watch.Stop();

    const double elapsed = watch.GetElapsed();
    const double total = AddLoadTime(elapsed);
    SYS_LOG_DEBUG(logger, "LoadXmlOrBinaryFile", "Loaded %s in %fms", path.c_str(), elapsed);

    Document* converted = nullptr;
    if (loaded)
        converted = XMLToBinConverter().Convert(*loaded);
    loaded.reset();
    SYS_LOG_DEBUG(logger, "LoadXmlOrBinaryFile", "Total load time: XML %fms", total);
    return converted;
}

Document* LoadXmlOrBinaryFile(const std::string& path)
{
    return LoadXmlOrBinaryFile(path, [](const std::string& file) -> Document* {
        return XMLDocument::ParseDocumentWithoutStyleSheet(file);
    });
}

Document* LoadXmlOrBinaryFile(const std::string& path, ParsingOptions* options)
{
    return LoadXmlOrBinaryFile(path, [options](const std::string& file) -> Document* {
        return XMLDocument::ParseDocumentWithStyleSheet(file, nullptr, options);
    });
}

Document* LoadXmlWithParameters(const std::string& path, const ParameterMap& parameters, ParsingOptions* options)
{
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
    return XMLToBinConverter().ConvertAndRelease(XMLDocument::ParseBufferWithoutStylesheet(data, length));
}

} // namespace XML
