#pragma once

namespace GAF { class Starter; }

namespace Arbor {

// The data roots of every module, one factory per module, "Quillon" pending.
void RegisterGameModules(GAF::Starter& starter);

} // namespace Arbor

