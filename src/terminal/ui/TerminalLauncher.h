#pragma once

#include "model/Session.h"
#include "terminal/TerminalContext.h"
#include "terminal/TerminalLauncher.h"

#include <functional>
#include <memory>

class QWidget;

namespace obre {

class KeychainCredentialStore;
class PasswordAwareTerminalView;
class TerminalGlyphCache;
class TerminalPreferences;
class TerminalSession;

// What a tab's terminal works with: the window's own, or a test's.
struct TerminalServices {
    TerminalPreferences *preferences = nullptr;
    KeychainCredentialStore *credentials = nullptr; // the saved sudo passwords
    std::shared_ptr<TerminalGlyphCache> glyphs;     // none: each view keeps its own
    const TerminalLaunchConfig *launch = nullptr;   // how a tab's child starts; a tab needs one
};

// A tab's terminal: prepareTerminal, the remote features (context stack, sudo prompts, whose
// save offer shows over the window of view()), then launchThroughGates. onContextStack
// receives the tab's context stack.
void launchTerminal(const Session &session, TerminalSession &terminal,
                    std::function<void(const QString &path)> onPwdChange,
                    std::function<void(const TerminalContextStack &)> onContextStack,
                    KeychainCredentialStore &credentials, const TerminalLaunchConfig &config,
                    std::function<QWidget *()> view);

// A view of the terminal with the font size and the terminal colours, following the preferences.
PasswordAwareTerminalView *makeTerminalView(TerminalSession &terminal, double fontSize,
                                            const TerminalServices &services, QWidget *parent = nullptr);

// The font size new terminals take: "terminalFontSize" when above 0, else 13.
double storedTerminalFontSize();

} // namespace obre
