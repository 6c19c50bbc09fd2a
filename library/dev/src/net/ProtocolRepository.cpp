/*
 * Keeps one process-wide table that owns protocol objects by name, plus a pointer, not owned, to
 * the default one. Every access to the two takes the same mutex, which guards the table and not
 * the objects handed out. A pointer obtained from here is therefore good only until RemoveProtocol
 * takes that name.
 */
#include "library/dev/src/net/ProtocolRepository.h"

#include "library/dev/src/net/Protocol.h"

namespace NET {

ProtocolRepository* ProtocolRepository::GetInstance()
{
    static ProtocolRepository* const instance = new ProtocolRepository;
    return instance;
}

ProtocolRepository::ProtocolRepository() = default;
ProtocolRepository::~ProtocolRepository() = default;

bool ProtocolRepository::AddProtocol(const std::string& name, std::unique_ptr<Protocol> protocol)
{
    std::lock_guard<std::mutex> lock(mutex);
    return protocols.emplace(name, std::move(protocol)).second;
}

void ProtocolRepository::RemoveProtocol(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = protocols.find(name);
    if (found == protocols.end())
        return;
    // Compared before the erase, while the object still exists; a default left in place would make
    // GetDefaultProtocol hand out a deleted object.
    if (found->second.get() == defaultProtocol)
        defaultProtocol = nullptr;
    protocols.erase(found);
}

Protocol* ProtocolRepository::GetProtocol(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = protocols.find(name);
    return found == protocols.end() ? nullptr : found->second.get();
}

Protocol* ProtocolRepository::GetDefaultProtocol() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return defaultProtocol;
}

void ProtocolRepository::SetDefaultProtocol(Protocol* protocol)
{
    std::lock_guard<std::mutex> lock(mutex);
    defaultProtocol = protocol;
}

} // namespace NET
