#include "library/dev/src/javanet/ResponseHandler.h"

namespace JavaNET {

ResponseHandler::~ResponseHandler() = default;

} // namespace JavaNET
