#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SYS {

// For the files whose format gives a missing value a meaning of its own
// ("adds nothing"): while alive, the configuration texts this thread parses
// give a key without a value before the next key ("a =" then "b = 1") no
// entry and read on, instead of refusing the whole text. Each file opened
// meanwhile names the keys it skipped in a WARN.
class ValuelessKeysSkipped
{
public:
    // Keys named one by one; the others are counted.
    static constexpr std::size_t kNamedLimit = 10;

    ValuelessKeysSkipped();
    ~ValuelessKeysSkipped();
    ValuelessKeysSkipped(const ValuelessKeysSkipped&) = delete;
    ValuelessKeysSkipped& operator=(const ValuelessKeysSkipped&) = delete;

    // The innermost one alive on this thread, or null.
    static ValuelessKeysSkipped* Current();

    // A skipped key: the line where what follows it was read, and the key.
    void Note(unsigned line, std::string_view key);
    const std::vector<std::pair<unsigned, std::string>>& GetNoted() const { return noted; }
    std::size_t GetCount() const { return count; }
    void Clear()
    {
        noted.clear();
        count = 0;
    }

private:
    static thread_local ValuelessKeysSkipped* current;
    ValuelessKeysSkipped* previous;
    std::vector<std::pair<unsigned, std::string>> noted;
    std::size_t count = 0;
};

} // namespace SYS
