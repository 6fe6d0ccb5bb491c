#include "terminal/ui/TerminalLauncher.h"
#include "terminal/ui/TerminalRemoteFeatures.h"

#include "platform/UserDefaults.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalAccessories.h"
#include "terminal/ui/TerminalAppearance.h"

namespace obre {

double storedTerminalFontSize()
{
    const double stored = UserDefaults::standard().doubleOr(terminalFontSizeKey, 0);
    return stored > 0 ? stored : defaultTerminalFontSize;
}

void launchTerminal(const Session &session, TerminalSession &terminal,
                    std::function<void(const QString &path)> onPwdChange,
                    std::function<void(const TerminalContextStack &)> onContextStack,
                    KeychainCredentialStore &credentials, const TerminalLaunchConfig &config,
                    std::function<QWidget *()> view)
{
    prepareTerminal(session, terminal, std::move(onPwdChange), config);
    attachRemoteFeatures(terminal, session, std::move(onContextStack), credentials, UserDefaults::standard(),
                         std::move(view));
    launchThroughGates(session, terminal, config);
}

PasswordAwareTerminalView *makeTerminalView(TerminalSession &terminal, double fontSize,
                                            const TerminalServices &services, QWidget *parent)
{
    auto *view = new PasswordAwareTerminalView(parent);
    if (services.glyphs)
        view->setGlyphCache(services.glyphs);
    view->setPreferences(*services.preferences);
    applyFont(*view, fontSize, view->fontFamily());
    applyTerminalAppearance(*view, *services.preferences);
    new TerminalScrollToBottomButton(*view);
    view->attachSession(&terminal);
    return view;
}

} // namespace obre
