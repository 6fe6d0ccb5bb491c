#pragma once

#include "model/Session.h"
#include "terminal/TerminalContext.h"

#include <functional>

class QWidget;

namespace obre {

class KeychainCredentialStore;
class SudoPromptFiller;
class TerminalSession;
class UserDefaults;

// What a tab's terminal session carries besides the emulator: the context coordinator fed by
// the session's observations (its stacks go to onContextStack, the trace to the console while
// switched on), and the sudo prompt filler for the tab's saved session, whose save offer shows
// over dialogParent(). Publishes the transport-only stack at once.
void attachRemoteFeatures(TerminalSession &terminal, const Session &session,
                          std::function<void(const TerminalContextStack &)> onContextStack,
                          KeychainCredentialStore &credentials, UserDefaults &defaults,
                          std::function<QWidget *()> dialogParent);

// The terminal's sudo prompt filler, made on the first call with `session` as its fallback scope
// and kept with the terminal; every call points its save offer at dialogParent(). A terminal
// that views come and go over (the runbook workbench's SSH panes) gets its filler once.
SudoPromptFiller *sudoPromptFiller(TerminalSession &terminal, std::optional<Session> session,
                                   KeychainCredentialStore &credentials, std::function<QWidget *()> dialogParent);

} // namespace obre
