#pragma once

#include "modules/ui/AppModule.h"

#include <span>

namespace obre {

// The program's areas in the order they start: an area comes after those whose services it uses.
std::span<const AppModule> appModules();

} // namespace obre
