#pragma once

// The DDE application name the city module offers: other programs of the
// user reach a running client through it ("[SetForeground]", "[Quit]").
namespace Arbor {

constexpr const char* kQuillonDdeApplicationName = "Vyr-{01E8633C-352E-4322-80A2-E96F44578F0F}";

} // namespace Arbor
