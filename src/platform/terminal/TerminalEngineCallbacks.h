#pragma once

namespace obre {

class TerminalEngine;

// Points the engine's parser (its state layer and its output) at the engine.
void attachTerminalEngineCallbacks(TerminalEngine &engine);

} // namespace obre
