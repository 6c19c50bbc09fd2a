#pragma once

#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/util/SecurityManager.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

namespace XML {
namespace implementation {

// Parser set-up for documents held in memory (downloads, other programs'
// texts): external DTDs and entities they name are never fetched, neither
// from the network nor from local files; an external entity reads as empty.
// Entity expansion is bounded. Must outlive the parse.
class BufferParserSetup : public XERCES_CPP_NAMESPACE::EntityResolver
{
public:
    explicit BufferParserSetup(XERCES_CPP_NAMESPACE::XercesDOMParser& parser);

    XERCES_CPP_NAMESPACE::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override;

private:
    XERCES_CPP_NAMESPACE::SecurityManager security;
};

} // namespace implementation
} // namespace XML
