#pragma once

#include "platform/Keychain.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "security/KeychainCredentialStore.h"
#include "terminal/ReachabilityCoordinator.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/ui/TerminalLauncher.h"

namespace obre::test {

// This test program's terminal preferences, over the test home.
inline TerminalPreferences &terminalPreferences()
{
    static TerminalPreferences preferences(UserDefaults::standard());
    return preferences;
}

// How this test program's terminal tabs start their children: on a reachability coordinator
// of the system, kept to the end of the program as the program keeps its own.
inline TerminalLaunchConfig &terminalLaunch()
{
    static TerminalLaunchConfig config = [] {
        TerminalLaunchConfig made;
        made.reachability = ReachabilityCoordinator::makeForSystem().release();
        made.preferences = &terminalPreferences();
        return made;
    }();
    return config;
}

// The program's kind of terminal preferences and saved passwords, over the test home; each
// view keeps its own glyph cache.
inline TerminalServices appTerminalServices()
{
    static KeychainCredentialStore credentials(Keychain::shared(), UserDefaults::standard(), LocalAuthenticator::shared());
    return {&terminalPreferences(), &credentials, {}, &terminalLaunch()};
}

} // namespace obre::test
