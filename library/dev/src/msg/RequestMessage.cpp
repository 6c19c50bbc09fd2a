#include "msg/RequestMessage.h"

namespace MESSAGE {

RequestMessage::~RequestMessage() = default;

} // namespace MESSAGE
