#pragma once

#include <string>

namespace SYS {

// Reversible, randomised scrambling of passwords held in memory. A scrambled
// code unit is 16 bits whose two bytes are never 0, so the joined form travels
// as an ordinary narrow string.

// A gets the scrambled low byte of each source unit, B its high byte.
void ScrambleToHalves(const std::u16string& text, std::u16string& a, std::u16string& b);
// Every unit of A, then every unit of B, each as two bytes, low byte first.
std::string JoinHalves(const std::u16string& a, const std::u16string& b);
// The joined form: four bytes a source unit; differs from call to call.
std::string ScrambleText(const std::u16string& text);

// Bytes that do not make whole units in both halves are ignored.
std::u16string UnscrambleToWide(const std::string& joined);
std::string UnscrambleText(const std::string& joined);

} // namespace SYS
