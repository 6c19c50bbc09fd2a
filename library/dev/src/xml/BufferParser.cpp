/*
 * Sets up a Xerces DOM parser for in-memory input and answers its requests for external entities
 * with an empty source, so parsing can continue.
 */
#include "xml/BufferParser.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "sys/Log.h"
#include "xml/Transcode.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {
namespace implementation {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

BufferParserSetup::BufferParserSetup(XercesDOMParser& parser)
{
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setEntityResolver(this);
    parser.setSecurityManager(&security);
}

InputSource* BufferParserSetup::resolveEntity(const XMLCh* const, const XMLCh* const systemId)
{
    SYS_LOG_WARN(logger, "XMLDocument", "External entity not loaded for a document in memory: %s",
                 ToUtf8(systemId).c_str());
    // The source is told not to adopt this byte, only to point at it, so it must outlive the call.
    static const XMLByte nothing = 0;
    return new MemBufInputSource(&nothing, 0, systemId ? systemId : u"", false);
}

} // namespace implementation
} // namespace XML
