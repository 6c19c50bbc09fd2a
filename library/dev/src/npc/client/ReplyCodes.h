#pragma once

#include <cstdint>

namespace npc {
namespace client {

// Code the client gives a request that timed out.
constexpr std::uint32_t kRequestTimeoutCode = 19;

// The text of an NPC reply code; "Unknown error" for codes without one.
const char* GetReplyCodeText(std::uint32_t code);

} // namespace client
} // namespace npc
