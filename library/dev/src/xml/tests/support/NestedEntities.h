#pragma once

#include <string>

namespace XMLTEST {

// The prolog of a document whose root is `root`, up to the end of its
// internal subset's declarations ("]>" not included): ten levels of ten
// references each, a billion "lol"s once &lol9; is expanded.
inline std::string NestedEntityDeclarations(const std::string& root)
{
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [\n <!ENTITY lol \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        const std::string previous = level == 1 ? "lol" : "lol" + std::to_string(level - 1);
        text += " <!ENTITY lol" + std::to_string(level) + " \"";
        for (int k = 0; k < 10; ++k)
            text += "&" + previous + ";";
        text += "\">\n";
    }
    return text;
}

// A whole document whose root is `root`: one entity of 100 KB (of text, or of
// elements with attributes) used 2000 times in the root's content or in one
// of its attributes: 110 KB expanding to 200 MB, which the expansion count
// cap alone lets through.
// The kinds of use of WideEntityDocument's entity.
enum class WideUse
{
    Text,
    Elements,
    Attribute,
};

inline std::string WideEntityDocument(const std::string& root, WideUse use = WideUse::Text)
{
    const bool elements = use == WideUse::Elements;
    std::string value;
    if (elements) {
        while (value.size() < 100 * 1024)
            value += "<w a='" + std::string(90, 'x') + "'/>";
    } else {
        value.assign(100 * 1024, 'x');
    }
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [\n <!ENTITY wide \"" + value + "\">\n]>\n<" +
                       root + (use == WideUse::Attribute ? " a=\"" : ">");
    for (int i = 0; i < 2000; ++i)
        text += "&wide;";
    return text + (use == WideUse::Attribute ? "\"/>\n" : "</" + root + ">\n");
}

} // namespace XMLTEST
