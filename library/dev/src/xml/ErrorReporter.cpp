/*
 * Receives the parser's warnings and errors, remembers the latest error message and writes each
 * diagnostic with its position. The callbacks go through LogException, which unpacks the exception
 * for LogAt; both are static, so they work without a reporter object.
 */
#include "library/dev/src/xml/ErrorReporter.h"

#include <string>

#include <boost/filesystem/operations.hpp>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/Transcode.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {
namespace implementation {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

namespace {

std::string CurrentPath()
{
    // With an error code the call does not throw; a failure gives an empty path in the log line.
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
    lastError = ToUtf8(exception.getMessage());
    LogException(log4cxx::Level::getError(), exception);
}

void ErrorReporter::fatalError(const SAXParseException& exception)
{
    // Stored before the throw, and whatever the log level, so GetLastError still has the message
    // once the parse has been left.
    lastError = ToUtf8(exception.getMessage());
    LogException(log4cxx::Level::getFatal(), exception);
    throw exception;
}

void ErrorReporter::LogException(const log4cxx::LevelPtr& level, const SAXParseException& exception)
{
    // Checked before the texts are transcoded, to spare that work when the level is off.
    if (!logger->isEnabledFor(level))
        return;
    LogAt(level, ToUtf8(exception.getSystemId()), static_cast<int>(exception.getLineNumber()),
          static_cast<int>(exception.getColumnNumber()), ToUtf8(exception.getMessage()));
}

void ErrorReporter::LogAt(const log4cxx::LevelPtr& level, const std::string& systemId, int line, int column,
                          const std::string& message)
{
    // Repeated for direct callers of LogAt; it also avoids asking the system for the current path
    // in vain.
    if (!logger->isEnabledFor(level))
        return;
    SYS::Log::LogFormatted(level, log4cxx::spi::LocationInfo("ErrorReporter", "ErrorReporter", __PRETTY_FUNCTION__, __LINE__),
                           logger, "In %s(%d,%d) (with current path=%s), %s", systemId.c_str(), line, column,
                           CurrentPath().c_str(), message.c_str());
}

} // namespace implementation
} // namespace XML
