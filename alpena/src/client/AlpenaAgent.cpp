#include "client/AlpenaAgent.h"

namespace Alpena {

Agent::~Agent() = default;

} // namespace Alpena
