/*
 * Hands out one shared key set that is never deleted, so the reference stays usable even during
 * static destruction.
 */
#include "meridel/src/CityKeys.h"

namespace Meridel {

const CityKeys& GetCityKeys()
{
    static const CityKeys* const keys = new CityKeys;
    return *keys;
}

} // namespace Meridel
