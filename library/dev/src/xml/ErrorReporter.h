#pragma once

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

    static void LogException(const log4cxx::LevelPtr& level, const XERCES_CPP_NAMESPACE::SAXParseException& exception);
};

} // namespace implementation
} // namespace XML
