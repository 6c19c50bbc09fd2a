#pragma once

namespace Avatar {

// The text of an avatar service reply code (command 79); "Unknown error" for
// a code without one.
const char* ReplyCodeName(unsigned int code);

} // namespace Avatar
