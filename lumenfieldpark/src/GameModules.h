#pragma once

namespace GAF { class Starter; }

namespace LumenfieldPark {

// The data roots of every module, one factory per module, "Quillon" pending.
void RegisterGameModules(GAF::Starter& starter);

} // namespace LumenfieldPark

