/*
 * Lets Xerces fetch HTTP documents through a NetAccessor: makeNew has the accessor open the URL,
 * and the returned Stream is wrapped in an input stream that forwards the parser's reads.
 */
#include "library/dev/src/xml/XMLNetAccessorImpl.h"

#include <xercesc/util/XMLURL.hpp>

#include "library/dev/src/xml/NetAccessor.h"
#include "library/dev/src/xml/Transcode.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {

Stream::~Stream() = default;

NetAccessor::~NetAccessor() = default;

const XMLCh* XMLNetAccessorImpl::getId() const
{
    return u"BriskNetAccessor";
}

BinInputStream* XMLNetAccessorImpl::makeNew(const XMLURL& urlSource, const XMLNetHTTPInfo*)
{
    // Anything but plain HTTP (ftp:, https:, unknown schemes) never reaches the downloader.
    if (!accessor || urlSource.getProtocol() != XMLURL::HTTP)
        return nullptr;
    Stream* const stream = accessor->Open(implementation::ToUtf8(urlSource.getURLText()));
    if (!stream)
        return nullptr;
    // The wrapper takes over the stream and deletes it in its destructor.
    return new BinInputStreamImpl(stream);
}

BinInputStreamImpl::BinInputStreamImpl(Stream* stream)
    : stream(stream)
{
}

BinInputStreamImpl::~BinInputStreamImpl()
{
    delete stream;
}

XMLFilePos BinInputStreamImpl::curPos() const
{
    return stream->GetPosition();
}

// Passes the stream's count on unchanged; Xerces takes zero as the end of the input.
XMLSize_t BinInputStreamImpl::readBytes(XMLByte* const toFill, const XMLSize_t maxToRead)
{
    return stream->Read(toFill, maxToRead);
}

} // namespace XML
