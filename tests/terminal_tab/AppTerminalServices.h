#pragma once

#include "security/KeychainCredentialStore.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/ui/TerminalLauncher.h"

namespace obre::test {

// The application's own terminal preferences and saved passwords, over the test home; each
// view keeps its own glyph cache.
inline TerminalServices appTerminalServices()
{
    return {&TerminalPreferences::shared(), &KeychainCredentialStore::shared(), {}};
}

} // namespace obre::test
