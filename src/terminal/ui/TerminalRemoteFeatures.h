#pragma once

#include "model/Session.h"
#include "terminal/TerminalContext.h"

#include <functional>

namespace obre {

class KeychainCredentialStore;
class PasswordAwareTerminalView;
class UserDefaults;

// What a terminal view of a tab carries besides the emulator: the context coordinator fed by
// the view's observations (its stacks go to onContextStack, the trace to the console while
// switched on), and the sudo prompt filler for the tab's saved session. Publishes the
// transport-only stack at once.
void attachRemoteFeatures(PasswordAwareTerminalView &view, const Session &session,
                          std::function<void(const TerminalContextStack &)> onContextStack,
                          KeychainCredentialStore &credentials, UserDefaults &defaults);

} // namespace obre
