#pragma once

#include "gaf/InitializableComponent.h"

namespace GAF {

// The display component; holds its place in the start order until the
// display layer brings up the window and the renderer here.
class DpyInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "DPY"; }
};

} // namespace GAF
