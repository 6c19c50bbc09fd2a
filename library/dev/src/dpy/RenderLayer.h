#pragma once

#include <cstdint>
#include <string>

namespace DPY {

// The render layers by number: "Opaque", "Mask", "Gradual", "FX",
// "Highlight", "Outline", "Picking", "Shadow", "Ghost". Definitions that
// name a layer turn the name into its number here.
namespace RenderLayer {
const int32_t kCount = 9;
// Exact comparison; a name outside the table is 0 ("Opaque").
int32_t GetIndex(const std::string& name);
// Empty for an index outside the table.
std::string GetName(int32_t index);
} // namespace RenderLayer

} // namespace DPY
