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

} // namespace XMLTEST
