/*
 * Declares the adapters between the Xerces network interface and the program's NetAccessor and
 * Stream, which are only forward-declared here.
 */
#pragma once

#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>

namespace XML {

class NetAccessor;
class Stream;

// Serves the parser's HTTP fetches through the program's accessor.
class XMLNetAccessorImpl : public XERCES_CPP_NAMESPACE::XMLNetAccessor
{
public:
    XMLNetAccessorImpl() = default;

    // The accessor is borrowed and never deleted here, so it must stay alive while parses may use
    // it. While it is null, makeNew returns null.
    void SetAccessor(NetAccessor* netAccessor) { accessor = netAccessor; }
    NetAccessor* GetAccessor() const { return accessor; }

    const XMLCh* getId() const override;
    XERCES_CPP_NAMESPACE::BinInputStream* makeNew(const XERCES_CPP_NAMESPACE::XMLURL& urlSource,
                                                  const XERCES_CPP_NAMESPACE::XMLNetHTTPInfo* httpInfo) override;

private:
    NetAccessor* accessor = nullptr;
};

// Owns the stream it reads.
class BinInputStreamImpl : public XERCES_CPP_NAMESPACE::BinInputStream
{
public:
    explicit BinInputStreamImpl(Stream* stream);
    ~BinInputStreamImpl() override;

    XMLFilePos curPos() const override;
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override;
    // Null reports no content type, so the parser has none to go by.
    const XMLCh* getContentType() const override { return nullptr; }

private:
    Stream* stream;
};

} // namespace XML
