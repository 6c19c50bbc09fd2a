#pragma once

#include <cstdint>
#include <string>

namespace SYS {

// Base of objects shared by several holders, instantiated with the address
// of a debug key (`ReferenceCounted<&PHY::materialDebugKey>`). The holders
// add to and subtract from the count themselves and delete the object when
// it reaches 0.
template <const char* const* DebugKey>
class ReferenceCounted
{
public:
    ReferenceCounted() : debugText(std::string(*DebugKey) + " Unreferenced") {}
    virtual ~ReferenceCounted() = default;
    ReferenceCounted(const ReferenceCounted&) = delete;
    ReferenceCounted& operator=(const ReferenceCounted&) = delete;

    // Called when a release brings the count from 1 to 0.
    virtual void OnUnreferenced() {}
    // Called when a reference is taken while the count is 0.
    virtual void OnReferencedAgain() {}

    void AddReference()
    {
        if (referenceCount == 0)
            OnReferencedAgain();
        ++referenceCount;
    }
    // True when that was the last reference (the hook has run; the caller deletes).
    bool RemoveReference()
    {
        if (referenceCount <= 0 || --referenceCount != 0)
            return false;
        OnUnreferenced();
        return true;
    }

    int32_t GetReferenceCount() const { return referenceCount; }
    const std::string& GetDebugText() const { return debugText; }

private:
    int32_t referenceCount = 0;
    std::string debugText;
};

} // namespace SYS
