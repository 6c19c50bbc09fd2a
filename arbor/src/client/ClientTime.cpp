#include "arbor/src/client/ClientTime.h"

namespace Arbor {
namespace Client {

double ClientTime::GetTime()
{
    // An unsigned conversion: a count with its top bit set stays positive.
    return static_cast<double>(engine->GetTimeInMs());
}

} // namespace Client
} // namespace Arbor
