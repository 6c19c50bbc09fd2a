// The XSLT face of XMLDocument, over Xalan-C.
#include "xml/XMLDocument.h"

#include <cstring>
#include <sstream>

#include <boost/filesystem/operations.hpp>
#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xalanc/XMLSupport/FormatterTreeWalker.hpp>
#include <xalanc/XalanDOM/XalanDocument.hpp>
#include <xalanc/XalanDOM/XalanNode.hpp>
#include <xalanc/XalanTransformer/XalanParsedSource.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xalanc/XalanTransformer/XercesDOMWrapperParsedSource.hpp>
#include <xalanc/XercesParserLiaison/FormatterToXercesDOM.hpp>
#include <xalanc/XercesParserLiaison/XercesDOMSupport.hpp>
#include <xalanc/XercesParserLiaison/XercesParserLiaison.hpp>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "sys/Log.h"
#include "xml/BufferParser.h"
#include "xml/ErrorReporter.h"
#include "xml/Transcode.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

using implementation::XercesString;

namespace {

std::string CurrentPath()
{
    boost::system::error_code error;
    return boost::filesystem::current_path(error).string();
}

const char* LastError(const xalanc::XalanTransformer& transformer)
{
    const char* const error = transformer.getLastError();
    return error ? error : "";
}

// Xalan reads a parameter as an XPath expression; the values are texts, so
// they go in as string literals and cannot turn into node selections.
std::string StringLiteral(const std::string& value)
{
    if (value.find('\'') == std::string::npos)
        return "'" + value + "'";
    if (value.find('"') == std::string::npos)
        return "\"" + value + "\"";
    std::string expression = "concat(";
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type quote = value.find('\'', start);
        if (start > 0)
            expression += ", ";
        if (quote == std::string::npos) {
            expression += "'" + value.substr(start) + "'";
            break;
        }
        expression += "'" + value.substr(start, quote - start) + "', \"'\"";
        start = quote + 1;
    }
    return expression + ")";
}

void SetParameters(xalanc::XalanTransformer& transformer, const ParameterMap* parameters)
{
    if (!parameters)
        return;
    for (const auto& parameter : *parameters) {
        const xalanc::XalanDOMString key(XercesString(parameter.first).Get());
        const xalanc::XalanDOMString expression(XercesString(StringLiteral(parameter.second)).Get());
        transformer.setStylesheetParam(key, expression);
    }
}

DOMDocument* CreateEmptyDom()
{
    DOMImplementation* const implementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
    return implementation ? implementation->createDocument() : nullptr;
}

bool StartsWithStyleSheetDeclaration(const xalanc::XalanParsedSource& source)
{
    const xalanc::XalanDocument* const document = source.getDocument();
    const xalanc::XalanNode* const first = document ? document->getFirstChild() : nullptr;
    return first && first->getNodeType() == xalanc::XalanNode::PROCESSING_INSTRUCTION_NODE;
}

// Fills dom from the parsed source: through the declared style sheet, or as a copy.
bool BuildDom(xalanc::XalanTransformer& transformer, const xalanc::XalanParsedSource& source, DOMDocument* dom)
{
    xalanc::FormatterToXercesDOM formatter(dom, nullptr);
    if (StartsWithStyleSheetDeclaration(source))
        return transformer.transform(source, xalanc::XSLTResultTarget(formatter)) == 0;
    xalanc::FormatterTreeWalker walker(formatter);
    walker.traverse(source.getDocument());
    return true;
}

} // namespace

XMLDocument* XMLDocument::ParseDocumentWithStyleSheet(const std::string& path, const ParameterMap* parameters,
                                                      ParsingOptions*)
{
    xalanc::XalanTransformer transformer;
    SetParameters(transformer, parameters);

    const XercesString systemId(path);
    const xalanc::XalanParsedSource* source = nullptr;
    int parsed = -1;
    try {
        parsed = transformer.parseSource(xalanc::XSLTInputSource(systemId.Get()), source);
    } catch (...) {
        parsed = -1;
    }
    if (parsed != 0 || !source) {
        SYS_LOG_ERROR(logger, "XMLDocument", "Unable to load XML file: %s (with current path=%s); err=%s", path.c_str(),
                      CurrentPath().c_str(), LastError(transformer));
        return nullptr;
    }

    DOMDocument* dom = CreateEmptyDom();
    bool built = false;
    try {
        built = dom && BuildDom(transformer, *source, dom);
    } catch (...) {
        built = false;
    }
    transformer.destroyParsedSource(source);
    if (!built) {
        SYS_LOG_WARN(logger, "XMLDocument", "Unable to process XML file: %s; err=%s", path.c_str(), LastError(transformer));
        if (dom)
            dom->release();
        return nullptr;
    }
    return new XMLDocument(dom, path);
}

XMLDocument* XMLDocument::TransformWithExternalStyleSheet(const std::string& path, const std::string& styleSheetPath)
{
    xalanc::XalanTransformer transformer;
    DOMDocument* const dom = CreateEmptyDom();
    if (!dom)
        return nullptr;
    bool built = false;
    try {
        xalanc::FormatterToXercesDOM formatter(dom, nullptr);
        const XercesString source(path);
        const XercesString styleSheet(styleSheetPath);
        built = transformer.transform(xalanc::XSLTInputSource(source.Get()), xalanc::XSLTInputSource(styleSheet.Get()),
                                      xalanc::XSLTResultTarget(formatter))
                == 0;
    } catch (...) {
        built = false;
    }
    if (!built) {
        SYS_LOG_WARN(logger, "XMLDocument", "Unable to process XML file: %s; err=%s", path.c_str(), LastError(transformer));
        dom->release();
        return nullptr;
    }
    return new XMLDocument(dom, path);
}

std::unique_ptr<char[]> XMLDocument::ParseStringWithExternalStyleSheet(const std::string& xmlText,
                                                                       const std::string& styleSheetPath)
{
    // The text is parsed like a buffer (nothing outside it is fetched), then
    // handed to the transformer as a DOM.
    XercesDOMParser parser;
    const implementation::BufferParserSetup setup(parser);
    implementation::ErrorReporter reporter;
    parser.setErrorHandler(&reporter);

    xalanc::XalanTransformer transformer;
    std::ostringstream output;
    bool transformed = false;
    try {
        const MemBufInputSource source(reinterpret_cast<const XMLByte*>(xmlText.data()), xmlText.size(), "from memory",
                                       false);
        parser.parse(source);
        const DOMDocument* const dom = parser.getDocument();
        if (dom) {
            xalanc::XercesParserLiaison liaison;
            xalanc::XercesDOMSupport domSupport(liaison);
            const xalanc::XercesDOMWrapperParsedSource parsed(dom, liaison, domSupport);
            const XercesString styleSheet(styleSheetPath);
            transformed = transformer.transform(parsed, xalanc::XSLTInputSource(styleSheet.Get()),
                                                xalanc::XSLTResultTarget(output))
                          == 0;
        }
    } catch (...) {
        transformed = false;
    }
    if (!transformed) {
        SYS_LOG_DEBUG(logger, "XMLDocument", "%s\n", LastError(transformer));
        return nullptr;
    }
    const std::string text = output.str();
    std::unique_ptr<char[]> result(new char[text.size() + 1]);
    std::memcpy(result.get(), text.c_str(), text.size() + 1);
    return result;
}

} // namespace XML
