#pragma once

namespace obre {

// The web engine's sandbox cannot run as root (CI, containers): a process run as root starts
// the engine without it, unless the environment already says otherwise. Anyone else keeps it.
// Call before the application object is made.
void allowWebEngineAsRoot();

} // namespace obre
