#pragma once

#include "gaf/InitializableComponent.h"

namespace GAF {

// The geolocation component; holds its place in the start order until the
// geolocation services are built.
class GeolocationInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "Geolocation"; }
};

} // namespace GAF
