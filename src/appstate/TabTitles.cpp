#include "appstate/TabTitles.h"

#include "core/LocalizedSearch.h"
#include "window/Inventory.h"

#include <QSet>

namespace obre {

namespace {

bool isGenericPageTitle(const QString &lowered)
{
    static const QSet<QString> generic{QString(),
                                       QStringLiteral("login"),
                                       QStringLiteral("web login"),
                                       QStringLiteral("index"),
                                       QStringLiteral("home"),
                                       QStringLiteral("untitled"),
                                       QStringLiteral("welcome"),
                                       QStringLiteral("dashboard"),
                                       QStringLiteral("loading\u2026"),
                                       QStringLiteral("loading")};
    return generic.contains(lowered);
}

} // namespace

QString webDestinationLabel(const WorkspaceTab &tab, const Inventory &inventory, const QList<TunnelConfig> &tunnels)
{
    const WebTabData *web = tab.web();
    if (web && web->linkedTunnelId) {
        const auto tunnel = std::find_if(tunnels.cbegin(), tunnels.cend(),
                                         [&](const TunnelConfig &t) { return t.id == *web->linkedTunnelId; });
        if (tunnel != tunnels.cend()) {
            if (tunnel->targetSessionId) {
                if (const qsizetype index = inventory.indexOfSession(*tunnel->targetSessionId); index >= 0) {
                    const Session &target = inventory.sessions().at(index);
                    return target.name.isEmpty() ? target.connectionLabel() : target.name;
                }
            }
            if (!tunnel->targetSessionName.isEmpty())
                return tunnel->targetSessionName;
            if (!tunnel->label.isEmpty())
                return tunnel->label;
        }
    }
    if (!tab.session.name.isEmpty())
        return tab.session.name;
    if (web && web->url && !web->url->host().isEmpty()) {
        const int port = web->url->port();
        return port >= 0 ? web->url->host() + QLatin1Char(':') + QString::number(port) : web->url->host();
    }
    return QStringLiteral("Web");
}

QString tabTitle(const WorkspaceTab &tab, const Inventory &inventory, const QList<TunnelConfig> &tunnels)
{
    if (tab.dashboard())
        return tab.session.name + QStringLiteral(" Dashboard");
    if (const WebTabData *web = tab.web()) {
        const QString label = webDestinationLabel(tab, inventory, tunnels);
        const QString page = web->pageTitle.value_or(QString()).trimmed();
        if (isGenericPageTitle(page.toLower()))
            return label;
        if (localizedCaseInsensitiveContains(page, label))
            return page;
        return label + QStringLiteral(" \u00B7 ") + page;
    }
    if (tab.kind() == TabKind::localTextFile)
        return tab.displayInfo().title;
    return tab.session.name;
}

} // namespace obre
