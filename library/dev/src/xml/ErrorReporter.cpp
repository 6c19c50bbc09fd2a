#include "xml/ErrorReporter.h"

#include <string>

#include <boost/filesystem/operations.hpp>

#include "sys/Log.h"
#include "xml/Transcode.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {
namespace implementation {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

namespace {

std::string CurrentPath()
{
    boost::system::error_code error;
    return boost::filesystem::current_path(error).string();
}

} // namespace

void ErrorReporter::warning(const SAXParseException& exception)
{
    LogException(log4cxx::Level::getWarn(), exception);
}

void ErrorReporter::error(const SAXParseException& exception)
{
    LogException(log4cxx::Level::getError(), exception);
}

void ErrorReporter::fatalError(const SAXParseException& exception)
{
    LogException(log4cxx::Level::getFatal(), exception);
    throw exception;
}

void ErrorReporter::LogException(const log4cxx::LevelPtr& level, const SAXParseException& exception)
{
    if (!logger->isEnabledFor(level))
        return;
    SYS::Log::LogFormatted(level, log4cxx::spi::LocationInfo("ErrorReporter", "ErrorReporter", __PRETTY_FUNCTION__, __LINE__),
                           logger, "In %s(%d,%d) (with current path=%s), %s",
                           ToUtf8(exception.getSystemId()).c_str(), static_cast<int>(exception.getLineNumber()),
                           static_cast<int>(exception.getColumnNumber()), CurrentPath().c_str(),
                           ToUtf8(exception.getMessage()).c_str());
}

} // namespace implementation
} // namespace XML
