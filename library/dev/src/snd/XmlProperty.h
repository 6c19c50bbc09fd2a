#pragma once

#include <string>

#include <boost/lexical_cast.hpp>

#include "library/dev/src/snd/SndLog.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/XML_Helpers.h"

// Property values of the sound definition files: an attribute, else a
// "property" child element. Booleans are exactly "true" or "false".
namespace SND::detail {

inline bool ConvertText(const std::string& text, std::string& out)
{
    out = text;
    return true;
}

inline bool ConvertText(const std::string& text, bool& out)
{
    if (text == "true" || text == "false") {
        out = text == "true";
        return true;
    }
    return false;
}

template <class T>
bool ConvertText(const std::string& text, T& out)
{
    try {
        out = boost::lexical_cast<T>(text);
        return true;
    } catch (const boost::bad_lexical_cast& error) {
        XML::LogBadLexicalCast(error, text);
        return false;
    }
}

inline bool ReadAttribute(const XML::Element& element, const std::string& key, std::string& out)
{
    return element.GetAttribute(key, out);
}

inline bool ReadAttribute(const XML::Element& element, const std::string& key, bool& out)
{
    std::string text;
    return element.GetAttribute(key, text) && ConvertText(text, out);
}

template <class T>
bool ReadAttribute(const XML::Element& element, const std::string& key, T& out)
{
    return XML::GetAttributeAs(&element, key, out);
}

// An attribute, else a "property" child of that name, whose text is taken
// even when it does not convert. Groups log the child form: attributes are
// the expected one.
template <class T>
bool ReadXmlProperty(const XML::Element& element, bool warnOnChild, const std::string& key, T& out)
{
    if (element.HasAttribute(key) && ReadAttribute(element, key, out))
        return true;
    for (const XML::Element* child = element.FindChild("property"); child; child = child->FindNextSibling("property")) {
        std::string name;
        if (!child->GetAttribute("name", name) || name != key)
            continue;
        if (warnOnChild)
            SYS_LOG_WARN(logger, "EmitterGroup", "Source property %s should be set as XML attribute", key.c_str());
        std::string text;
        if (child->GetText(text))
            ConvertText(text, out);
        return true;
    }
    return false;
}


} // namespace SND::detail
