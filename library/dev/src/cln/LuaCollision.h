#pragma once

namespace CLN {

// Makes the global function registration fill the script table "CLN" with
// the collision functions; call it once before the script state is set up.
void RegisterScriptFunctions();

} // namespace CLN
