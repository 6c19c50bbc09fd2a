#pragma once

#include <string>

namespace SYS {

// A location: a path or an address.
class Uri
{
public:
    Uri() = default;
    Uri(const char* text) : text(text ? text : "") {}
    Uri(const std::string& text) : text(text) {}
    Uri(const Uri&) = default;
    Uri& operator=(const Uri&) = default;
    virtual ~Uri() = default;

    // The relative part after the base, with one '/' between unless the base
    // is empty or already ends with '/' or '\'.
    static Uri Combine(const Uri& base, const Uri& relative);

    bool operator==(const Uri& other) const { return text == other.text; }
    bool operator!=(const Uri& other) const { return text != other.text; }

    const char* CStr() const { return text.c_str(); }
    const std::string& ToString() const { return text; }
    // With '/' separators.
    std::string ToPath() const;
    // A path without a root becomes the current directory joined with it.
    void MakeAbsolute();

private:
    std::string text;
};

} // namespace SYS
