#pragma once

#include <string>

namespace MESSAGE {

// The code of a real-time service a message is addressed to (a lobby's
// three letters, a monitoring service's "MS..." code).
class ServiceId
{
public:
    ServiceId() = default;
    explicit ServiceId(std::string code) : code(std::move(code)) {}

    const std::string& GetCode() const { return code; }
    bool IsEmpty() const { return code.empty(); }
    bool operator==(const ServiceId& other) const { return code == other.code; }

private:
    std::string code;
};

} // namespace MESSAGE
