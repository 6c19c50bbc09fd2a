#pragma once

#include <cstddef>
#include <string>

namespace LUA {

// The text a console client sent, cut into the chunks to run: all complete
// lines received so far as one chunk, or a block opened by a line "<<MARKER"
// and closed by a line holding only MARKER.
class CommandInput
{
public:
    struct Item
    {
        enum Kind
        {
            kChunk,         // text: the code to run
            kMissingMarker, // a "<<" line without a marker: nothing to run
        };
        Kind kind = kChunk;
        std::string text;
    };

    // CR LF pairs become LF; a lone CR stays.
    void Append(const char* data, std::size_t size);
    // The next item of the input received so far; false when more text is needed.
    bool Next(Item& item);

    std::size_t GetPendingSize() const { return input.size(); }
    bool IsBlockOpen() const { return !endMarker.empty(); }

private:
    std::string input;
    std::string endMarker;
};

} // namespace LUA
