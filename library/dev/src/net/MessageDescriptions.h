#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace NET {

// The process-wide descriptions of message types, for log lines and handler
// descriptions only. The services reuse type numbers, so one type collects
// the texts of every service using it, joined by ", " in the order added.
// Log lines of the network thread read it while the notification client adds
// to it: lookups share the lock, additions take it alone, and lookups hand
// out copies.
class MessageDescriptions
{
public:
    // Filled with the built-in rows on first use (before main, see the source).
    static MessageDescriptions& GetInstance();

    // False when the type has no entry.
    bool Lookup(std::uint8_t type, std::string& out) const;
    // The entry, else "Unknown description".
    std::string Describe(std::uint8_t type) const;
    // Appends ", " and the text to an existing entry; never replaces.
    void Add(std::uint8_t type, const std::string& text);
    std::size_t CountTypes() const;
    // Every entry by type, for dumps.
    std::map<std::uint8_t, std::string> GetAll() const;
    void Clear();

private:
    MessageDescriptions();

    mutable std::shared_mutex mutex;
    std::unordered_map<char, std::string> texts;
};

// The rule of MessageDescriptions::Add on the process-wide table.
void AddMessageDescription(std::uint8_t type, const std::string& text);
// Adds the built-in rows, in their order (the table runs it once when made;
// a second call repeats every row).
void FillMessageDescriptions();

} // namespace NET
