#pragma once

#include "mdl/ArchiveItem.h"

namespace MDL {

// Base of the clips a model definition names; the clip kinds and their
// archive forms build on it.
class AbstractClip : public ArchiveItem
{
public:
    static const uint32_t kTypeCode = 7;

    AbstractClip() : ArchiveItem(kTypeCode) {}
    explicit AbstractClip(uint32_t typeCode) : ArchiveItem(typeCode) {}
    ~AbstractClip() override = default;
    const char* GetTypeName() const override { return "animation"; }

    // Frees what the clip built from its definition; run before deletion.
    virtual void Unload() {}
};

} // namespace MDL
