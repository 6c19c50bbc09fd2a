#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace NET {

class Protocol;

// The protocol stacks by name, owned; the default one is set at start-up.
class ProtocolRepository
{
public:
    // Created on first use, kept to the end of the process.
    static ProtocolRepository* GetInstance();
    virtual ~ProtocolRepository();

    // A name already present keeps its stack: the one offered is deleted and
    // the answer is false.
    bool AddProtocol(const std::string& name, std::unique_ptr<Protocol> protocol);
    // Deletes the stack of that name; an unknown name is ignored.
    void RemoveProtocol(const std::string& name);
    // Null when none has that name.
    Protocol* GetProtocol(const std::string& name) const;

    Protocol* GetDefaultProtocol() const;
    void SetDefaultProtocol(Protocol* protocol);

private:
    ProtocolRepository();

    mutable std::mutex mutex;
    Protocol* defaultProtocol = nullptr;
    std::map<std::string, std::unique_ptr<Protocol>> protocols;
};

} // namespace NET
