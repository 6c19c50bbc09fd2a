/*
 * Holds the message base's virtual destructor, defined out of line.
 */
#include "library/dev/src/msg/RequestMessage.h"

namespace MESSAGE {

RequestMessage::~RequestMessage() = default;

} // namespace MESSAGE
