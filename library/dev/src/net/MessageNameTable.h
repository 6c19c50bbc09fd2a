#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace NET {

// The process-wide names of message types, for descriptions and log lines.
class MessageNameTable
{
public:
    static MessageNameTable* GetInstance();

    // Empty when the type has no name.
    std::string GetName(std::uint8_t type) const;
    void SetName(std::uint8_t type, const std::string& name);
    // The name, else "Unknown description".
    std::string Describe(std::uint8_t type) const;

private:
    MessageNameTable();

    mutable std::mutex mutex;
    std::string names[256];
};

} // namespace NET
