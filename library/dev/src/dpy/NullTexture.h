#pragma once

#include <string>

#include "dpy/AbstractTexture.h"

namespace DPY {

// The texture of the null back end: every load succeeds without pixels, so
// it always counts as loaded and is never queued.
class NullTexture : public AbstractTexture
{
public:
    explicit NullTexture(const std::string& name) : AbstractTexture(name) {}

    bool IsLoaded() const override { return true; }
    bool NeedsLoading() const override { return false; }
    bool LoadFromImage(const Image&) override { return true; }
    bool LoadFromFileInMemory(const void*, std::size_t, bool) override { return true; }
};

} // namespace DPY
