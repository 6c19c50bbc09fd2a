#include "library/dev/src/lua/CommandInput.h"

namespace LUA {

void CommandInput::Append(const char* data, std::size_t size)
{
    // A CR at the end of the previous text may pair with an LF of this one.
    std::size_t from = input.empty() ? 0 : input.size() - 1;
    input.append(data, size);
    std::size_t out = from;
    for (; from < input.size(); ++from) {
        if (input[from] == '\r' && from + 1 < input.size() && input[from + 1] == '\n')
            continue;
        input[out++] = input[from];
    }
    input.resize(out);
}

bool CommandInput::Next(Item& item)
{
    for (;;) {
        const std::size_t firstLineEnd = input.find('\n');
        if (firstLineEnd == std::string::npos)
            return false;
        if (!endMarker.empty()) {
            const std::string closing = "\n" + endMarker + "\n";
            const std::size_t end = input.find(closing);
            if (end == std::string::npos)
                return false;
            item.kind = Item::kChunk;
            item.text.assign(input, 0, end);
            input.erase(0, end + closing.size());
            endMarker.clear();
            return true;
        }
        if (input.compare(0, 2, "<<") == 0) {
            endMarker.assign(input, 2, firstLineEnd - 2);
            input.erase(0, firstLineEnd + 1);
            if (!endMarker.empty())
                continue;
            item.kind = Item::kMissingMarker;
            item.text = "End marker not specified";
            return true;
        }
        const std::size_t lastLineEnd = input.rfind('\n');
        item.kind = Item::kChunk;
        item.text.assign(input, 0, lastLineEnd);
        input.erase(0, lastLineEnd + 1);
        return true;
    }
}

} // namespace LUA
