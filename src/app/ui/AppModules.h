#pragma once

#include "modules/ui/AppModule.h"

#include <span>

namespace obre {

// The program's areas in the order they start: an area comes after those whose services it uses.
std::span<const AppModule> appModules();

// Makes the program's tab kinds and sidebar sections those the modules of appModules()
// register; before anything asks for them.
void registerAppModules();

} // namespace obre
