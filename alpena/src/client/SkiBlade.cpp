#include "client/SkiBlade.h"

#include <algorithm>
#include <cmath>

namespace Alpena {

void SkiBlade::SetContactSmoothing(float value)
{
    // NaN reads as the smallest value.
    contactSmoothing = std::isnan(value) ? kMinContactSmoothing : std::clamp(value, kMinContactSmoothing, 1.0f);
}

void SkiBlade::Reset()
{
    ankleAngle = 0.0f;
    rearAngle = 0.0f;
    ResetContacts();
}

void SkiBlade::ResetContacts()
{
    frontDistance = std::numeric_limits<float>::max();
    rearDistance = std::numeric_limits<float>::max();
}

} // namespace Alpena
