/*
 * Four empty bodies: text, line numbers and values passed in are neither stored nor printed.
 */
#include "library/dev/src/lsd/DebugMessage.h"

namespace LSD {

void EngineDebugMessage::Print(const std::string&) {}

void EngineDebugMessage::PrintAt(int, const std::string&) {}

void EngineDebugMessage::SetValue(const std::string&, const std::string&) {}

void EngineDebugMessage::SetValue(const std::string&, float) {}

} // namespace LSD
