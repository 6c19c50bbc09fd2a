#pragma once

#include <string>

#include <log4cxx/level.h>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

namespace XML {
namespace implementation {

// Parser diagnostics as log lines; a fatal error aborts the parse.
class ErrorReporter : public XERCES_CPP_NAMESPACE::DefaultHandler
{
public:
    void warning(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
    void error(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
    void fatalError(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;

    // The message of the last error or fatal error; empty when none.
    const std::string& GetLastError() const { return lastError; }

    static void LogException(const log4cxx::LevelPtr& level, const XERCES_CPP_NAMESPACE::SAXParseException& exception);
    // "In %s(%d,%d) (with current path=%s), %s" at level: the line of every
    // diagnostic of the parser and the transformer.
    static void LogAt(const log4cxx::LevelPtr& level, const std::string& systemId, int line, int column,
                      const std::string& message);

private:
    std::string lastError;
};

} // namespace implementation
} // namespace XML
