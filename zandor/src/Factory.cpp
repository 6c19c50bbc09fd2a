#include "src/Factory.h"

#include "src/Match.h"

namespace Zandor {

Match* Factory::CreateMatch()
{
    return new Match;
}

} // namespace Zandor
