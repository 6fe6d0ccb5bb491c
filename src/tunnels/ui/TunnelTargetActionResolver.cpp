/*
 * Carries out the target node's commands: each method has rules() work out the URL or text at the
 * moment of the call, then hands it to the window's model, the desktop or the clipboard.
 */
#include "tunnels/ui/TunnelTargetActionResolver.h"

#include "window/WindowModel.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace obre {

namespace {

void copyText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace

void TunnelTargetActionResolver::performPrimaryAction() const
{
    const TunnelTargetOpen open = rules().primaryAction();
    switch (open.kind) {
    case TunnelTargetOpen::Kind::webTab:
        // Without a model the click does nothing. The tunnel's id goes along with the URL and ties
        // the new tab to its forward.
        if (appState)
            appState->openWebTab(open.url, open.title, tunnel.id);
        break;
    case TunnelTargetOpen::Kind::desktop:
        QDesktopServices::openUrl(open.url);
        break;
    case TunnelTargetOpen::Kind::nothing:
        break;
    }
}

void TunnelTargetActionResolver::openInDefaultBrowser() const
{
    // No URL from the rules means nothing is opened.
    if (const auto url = rules().browserURL())
        QDesktopServices::openUrl(*url);
}

void TunnelTargetActionResolver::copyURL() const
{
    copyText(rules().copiedURL());
}

void TunnelTargetActionResolver::copyEndpoint() const
{
    copyText(rules().copiedEndpoint());
}

} // namespace obre
