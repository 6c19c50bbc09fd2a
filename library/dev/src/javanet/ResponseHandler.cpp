#include "javanet/ResponseHandler.h"

namespace JavaNET {

ResponseHandler::~ResponseHandler() = default;

} // namespace JavaNET
