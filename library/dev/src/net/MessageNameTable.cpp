/*
 * Keeps one name per message type in an array of 256, so any uint8_t is a valid index, with one
 * mutex around reads and writes.
 */
#include "net/MessageNameTable.h"

namespace NET {

MessageNameTable* MessageNameTable::GetInstance()
{
    // Never deleted, so code running during static destruction can still use it.
    static MessageNameTable* const instance = new MessageNameTable();
    return instance;
}

MessageNameTable::MessageNameTable()
{
    names[38] = "[Clock Server] ClockSyncRequest";
}

std::string MessageNameTable::GetName(std::uint8_t type) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return names[type];
}

void MessageNameTable::SetName(std::uint8_t type, const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex);
    names[type] = name;
}

std::string MessageNameTable::Describe(std::uint8_t type) const
{
    std::string name = GetName(type);
    return name.empty() ? std::string("Unknown description") : name;
}

} // namespace NET
