#pragma once

#include <cstdint>
#include <string>

namespace SYS {

// Each logs "%s: %s" first; a box shows only when boxes are enabled and a
// display is there. The fatal box ends the process with code 69.
void MessageBox(const std::string& title, const std::string& text);
void MessageBoxWarning(const std::string& title, const std::string& text);
void MessageBoxError(const std::string& title, const std::string& text);
[[noreturn]] void MessageBoxFatal(const std::string& title, const std::string& text);

void DisableMessageBoxes();
// Boxes enabled again, as at start (a test that disabled them).
void EnableMessageBoxes();
bool AreMessageBoxesEnabled();

// Shows the out-of-memory box and ends the process with code 70.
[[noreturn]] void OutOfMemoryHandler(uint32_t value);

} // namespace SYS
