#pragma once

#include <cstdint>
#include <string>

namespace PHY {

// Base of objects shared by several holders: the holders add to and subtract
// from the count themselves and delete the object when it reaches 0.
class ReferenceCounted
{
public:
    explicit ReferenceCounted(const char* debugKey) : debugText(std::string(debugKey) + " Unreferenced") {}
    virtual ~ReferenceCounted() = default;
    ReferenceCounted(const ReferenceCounted&) = delete;
    ReferenceCounted& operator=(const ReferenceCounted&) = delete;

    // Called when a release brings the count from 1 to 0.
    virtual void OnLastReference() {}
    // Called when a reference is taken while the count is 0.
    virtual void OnFirstReference() {}

    void AddReference()
    {
        if (referenceCount == 0)
            OnFirstReference();
        ++referenceCount;
    }
    // True when that was the last reference (the hook has run; the caller deletes).
    bool RemoveReference()
    {
        if (referenceCount <= 0 || --referenceCount != 0)
            return false;
        OnLastReference();
        return true;
    }

    int32_t GetReferenceCount() const { return referenceCount; }
    const std::string& GetDebugText() const { return debugText; }

private:
    int32_t referenceCount = 0;
    std::string debugText;
};

} // namespace PHY
