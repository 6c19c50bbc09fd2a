/*
 * Holds the out-of-line definition of Vehicle's virtual destructor.
 */
#include "library/dev/src/msg/inventory/InventoryMessages.h"

namespace Inventory {

Vehicle::~Vehicle() = default;

} // namespace Inventory
