#include "tunnels/ui/TunnelsSidebarPanel.h"

#include "window/WindowModel.h"
#include "kubernetes/store/KubernetesStore.h"
#include "model/TunnelsStore.h"
#include "platform/ui/Symbols.h"
#include "model/ConnectivityRegistry.h"
#include "model/ConnectivitySelection.h"
#include "tunnels/ui/KubernetesPortForwardCardView.h"
#include "tunnels/ui/KubernetesWebUICardView.h"
#include "tunnels/ui/TunnelCardView.h"
#include "tunnels/ui/TunnelMasterControlBar.h"
#include "tunnels/ui/WizardStyle.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace obre {

using namespace wizardStyle;

namespace {

using KeptCards = QHash<ConnectivitySelection, ConnectivityCard *>;

// The card of the last build for `selection`, handed its new entry, or a new one; true with a
// new one.
template <typename Card, typename Entry>
std::pair<Card *, bool> keptOrNewCard(KeptCards &kept, const ConnectivitySelection &selection, const Entry &entry,
                                      WindowModel &appState, QWidget *parent)
{
    if (auto *card = qobject_cast<Card *>(kept.take(selection))) {
        card->present(entry);
        return {card, false};
    }
    return {new Card(entry, appState, parent), true};
}

QWidget *sectionHeader(const QString &symbol, const QString &title, qsizetype count, int extraTop, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 4 + extraTop, 4, 0);
    row->setSpacing(6);
    auto *icon = new QLabel(header);
    icon->setPixmap(Symbols::icon(symbol, QColor(0xA0, 0xA0, 0xA0)).pixmap(10, 10));
    row->addWidget(icon);
    auto *label = new QLabel(title.toUpper(), header);
    QFont font = pixelFont(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #A0A0A0;"));
    row->addWidget(label);
    auto *badge = new QLabel(QString::number(count), header);
    badge->setFont(pixelFont(9, QFont::DemiBold));
    badge->setStyleSheet(QStringLiteral("color: #6E6E6E; background: rgba(52,55,63,0.4); border-radius: 6px; "
                                        "padding: 1px 5px;"));
    row->addWidget(badge);
    row->addStretch(1);
    return header;
}

} // namespace

TunnelsSidebarPanel::TunnelsSidebarPanel(WindowModel &appState, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
{
    setObjectName(QStringLiteral("TunnelsSidebarPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TunnelsSidebarPanel { background: #191A1B; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The empty state.
    m_empty = new QWidget(this);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(16, 0, 16, 0);
    empty->setSpacing(14);
    empty->addStretch(1);
    auto *symbol = new QLabel(m_empty);
    symbol->setPixmap(
        Symbols::icon(QStringLiteral("point.3.connected.trianglepath.dotted"), withAlpha(QColor(0x6E, 0x6E, 0x6E), 0.4))
            .pixmap(40, 40));
    symbol->setAlignment(Qt::AlignCenter);
    empty->addWidget(symbol);
    auto *title = new QLabel(QStringLiteral("No connectivity configured"), m_empty);
    title->setFont(pixelFont(13, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: #E8E8E8;"));
    title->setAlignment(Qt::AlignCenter);
    auto *hint = new QLabel(
        QStringLiteral("Create an SSH tunnel here, or open a\nKubernetes port-forward from a cluster."), m_empty);
    hint->setFont(pixelFont(11));
    hint->setStyleSheet(QStringLiteral("color: #A0A0A0;"));
    hint->setAlignment(Qt::AlignCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addWidget(title);
    texts->addWidget(hint);
    empty->addLayout(texts);
    auto *add = new QPushButton(Symbols::icon(QStringLiteral("plus"), QColor(0xE8, 0xE8, 0xE8)),
                                QStringLiteral("New SSH Tunnel"), m_empty);
    add->setFont(pixelFont(12, QFont::DemiBold));
    add->setIconSize(QSize(12, 12)); // the plus at the size of its text
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral("QPushButton { color: #E8E8E8; background: rgba(245,158,11,0.85); border: none; "
                                      "border-radius: 7px; padding: 8px 16px; margin-top: 4px; }"
                                      "QPushButton:focus { border: 1px solid white; }"));
    connect(add, &QPushButton::clicked, this, &TunnelsSidebarPanel::openNewTunnel);
    empty->addWidget(add, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    outer->addWidget(m_empty);

    // The bar and the cards.
    m_list = new QWidget(this);
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    m_bar = new TunnelMasterControlBar(m_appState, m_list);
    list->addWidget(m_bar);
    auto *scroll = new QScrollArea(m_list);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: #191A1B; }"));
    auto *content = new QWidget(scroll);
    m_cards = new QVBoxLayout(content);
    m_cards->setContentsMargins(10, 10, 10, 10);
    m_cards->setSpacing(6);
    scroll->setWidget(content);
    list->addWidget(scroll, 1);
    outer->addWidget(m_list);

    // Cards are made again after the change that asked for it has finished (a card may be
    // the one whose delete changed the list).
    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, &TunnelsSidebarPanel::rebuild);
    const auto later = [this] { m_rebuild.start(); };
    if (ConnectivityRegistry *registry = m_appState.services().connectivity)
        connect(registry, &ConnectivityRegistry::unifiedChanged, this, later);
    if (TunnelsStore *store = m_appState.services().tunnelsStore)
        connect(store, &TunnelsStore::tunnelsChanged, this, later);
    if (KubernetesStore *store = m_appState.services().kubernetesStore)
        connect(store, &KubernetesStore::portForwardsChanged, this, later);
    const auto serveRequest = [this] {
        if (!m_appState.navigation().isAddingTunnel())
            return;
        m_appState.navigation().setAddingTunnel(false);
        openNewTunnel();
    };
    connect(&m_appState.navigation(), &Navigation::isAddingTunnelChanged, this, serveRequest);
    // A request made while no panel was on screen is still set: left so, every later request
    // would set it again without a change, and no wizard would ever open.
    serveRequest();
    rebuild();
}

QList<TunnelCardView *> TunnelsSidebarPanel::cards() const
{
    return m_list->findChildren<TunnelCardView *>();
}

QList<ConnectivityCard *> TunnelsSidebarPanel::allCards() const
{
    // In the list's order: a kept card is older than the cards made around it.
    QList<ConnectivityCard *> cards;
    for (int i = 0; i < m_cards->count(); ++i)
        if (auto *card = qobject_cast<ConnectivityCard *>(m_cards->itemAt(i)->widget()))
            cards.append(card);
    return cards;
}

QStringList TunnelsSidebarPanel::sectionTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_cards->count(); ++i)
        if (QWidget *w = m_cards->itemAt(i)->widget(); w && !qobject_cast<ConnectivityCard *>(w))
            if (const auto labels = w->findChildren<QLabel *>(); labels.size() >= 3)
                titles << labels[1]->text() + QLatin1Char(' ') + labels[2]->text();
    return titles;
}

bool TunnelsSidebarPanel::showsEmptyState() const
{
    return !m_empty->isHidden();
}

void TunnelsSidebarPanel::openNewTunnel()
{
    m_appState.navigation().openTunnelWizard(std::nullopt);
}

void TunnelsSidebarPanel::rebuild()
{
    // A card stays through the rebuild and takes its new entry, so that its look moves from the
    // old state to the new one and the pointer's hover stays; the cards whose entries went are
    // deleted at the end.
    KeptCards kept;
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (auto *card = qobject_cast<ConnectivityCard *>(item->widget()))
            kept.insert(card->selection(), card);
        else
            delete item->widget();
        delete item;
    }
    const ConnectivityRegistry *registry = m_appState.services().connectivity;
    const QList<UnifiedTunnel> entries = registry ? registry->unified() : QList<UnifiedTunnel>();
    m_empty->setVisible(entries.isEmpty());
    m_list->setVisible(!entries.isEmpty());
    QWidget *content = m_cards->parentWidget();
    QList<UnifiedTunnel> ssh, forwards, webUIs;
    for (const UnifiedTunnel &entry : entries) {
        switch (entry.source()) {
        case TunnelSource::ssh:
            ssh << entry;
            break;
        case TunnelSource::kubernetes:
            forwards << entry;
            break;
        case TunnelSource::kubernetesWebUI:
            webUIs << entry;
            break;
        }
    }
    const auto place = [this](std::pair<ConnectivityCard *, bool> made) {
        auto [card, isNew] = made;
        if (isNew)
            connect(card, &ConnectivityCard::clicked, this,
                    [this, selection = card->selection()] { m_appState.navigation().setSelectedConnectivity(selection); });
        m_cards->addWidget(card);
    };
    if (!ssh.isEmpty()) {
        m_cards->addWidget(sectionHeader(QStringLiteral("arrow.left.arrow.right"), QStringLiteral("SSH Tunnels"),
                                         ssh.size(), 0, content));
        const QList<TunnelConfig> &tunnels = m_appState.services().tunnelsStore->tunnels();
        for (const UnifiedTunnel &entry : std::as_const(ssh)) {
            const auto it =
                std::find_if(tunnels.cbegin(), tunnels.cend(), [&](const TunnelConfig &t) { return t.id == entry.id; });
            if (it != tunnels.cend())
                place(keptOrNewCard<TunnelCardView>(kept, {ConnectivitySelection::Kind::ssh, it->id}, *it, m_appState,
                                                    content));
        }
    }
    if (!forwards.isEmpty()) {
        m_cards->addWidget(sectionHeader(QStringLiteral("shippingbox.fill"), QStringLiteral("Kubernetes Port Forwards"),
                                         forwards.size(), ssh.isEmpty() ? 0 : 8, content));
        const KubernetesStore *store = m_appState.services().kubernetesStore;
        const QList<kube::KubernetesPortForward> saved = store ? store->portForwards() : QList<kube::KubernetesPortForward>();
        for (const UnifiedTunnel &entry : std::as_const(forwards)) {
            const auto it = std::find_if(saved.cbegin(), saved.cend(),
                                         [&](const kube::KubernetesPortForward &f) { return f.id == entry.id; });
            if (it != saved.cend())
                place(keptOrNewCard<KubernetesPortForwardCardView>(
                    kept, {ConnectivitySelection::Kind::kubernetes, it->id}, *it, m_appState, content));
        }
    }
    if (!webUIs.isEmpty()) {
        m_cards->addWidget(sectionHeader(QStringLiteral("globe"), QStringLiteral("Kubernetes Web UI"), webUIs.size(),
                                         ssh.isEmpty() && forwards.isEmpty() ? 0 : 8, content));
        for (const UnifiedTunnel &entry : std::as_const(webUIs))
            place(keptOrNewCard<KubernetesWebUICardView>(kept, ConnectivitySelection::kubernetesWebUI(entry.id), entry,
                                                         m_appState, content));
    }
    qDeleteAll(kept);
    m_cards->addStretch(1);
    const QList<ConnectivityCard *> cards = allCards();
    for (qsizetype i = 1; i < cards.size(); ++i)
        QWidget::setTabOrder(cards[i - 1], cards[i]);
}

} // namespace obre

#include "moc_TunnelsSidebarPanel.cpp"
