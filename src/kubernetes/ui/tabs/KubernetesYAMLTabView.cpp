/*
 * Shows one YAML workspace tab as a breadcrumb header over a K8sYamlPanel, or an empty state when
 * the tab's fields name nothing to show. The static helpers decide from those fields alone whether
 * the tab is bound, whether it creates an object and which document its editor uses. The
 * constructor wires the panel and then calls showObject, which picks the text and records in
 * m_hadClient whether the cluster had a client. If the object still has to be loaded and there was
 * no client, a store signal calls showObject again once one appears.
 */
#include "kubernetes/ui/tabs/KubernetesYAMLTabView.h"

#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

namespace {

// `opacity` is the alpha of the text colour, from 0 to 1, and `weight` a CSS font weight: 0.65 and
// 400 give a faint plain crumb, 1.0 and 600 a bright semi-bold one.
QLabel *crumb(const QString &text, int weight, double opacity, QWidget *parent, bool elideable = false)
{
    QLabel *label = nullptr;
    if (elideable) {
        // The last crumb gives way to the room left, keeping both ends of the name.
        auto *elided = new ElidedLabel(parent);
        elided->setElideMode(Qt::ElideMiddle);
        elided->setFullText(text);
        elided->setMinimumWidth(24);
        // Ignored makes the layout disregard the text's own width, so a long name cannot widen the
        // tab; the minimum of 24 keeps a stub of it visible.
        elided->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label = elided;
    } else {
        label = new QLabel(text, parent);
    }
    label->setStyleSheet(QStringLiteral("color: rgba(232, 232, 232, %1); font-size: 11px; font-weight: %2;"
                                        " background: transparent;")
                             .arg(opacity)
                             .arg(weight));
    return label;
}

QLabel *chevron(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QColor tint(0xA0, 0xA0, 0xA0);
    tint.setAlphaF(0.55f);
    label->setPixmap(Symbols::icon(QStringLiteral("chevron.right"), tint).pixmap(8, 8));
    label->setContentsMargins(5, 0, 5, 0);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

} // namespace

// A template makes a new object only in a create tab; any other tab shows its path.
bool KubernetesYAMLTabView::creates(const KubernetesYAMLTabData &tab)
{
    // A template holding an empty string still counts: the test is whether one was given, not
    // whether it has text.
    return tab.isCreate && tab.templateText.has_value();
}

bool KubernetesYAMLTabView::isBound(const KubernetesYAMLTabData &tab)
{
    if (!tab.cluster.id)
        return false;
    // A new object needs no path yet. A create tab without a template falls through and must name
    // a path like any other tab.
    if (creates(tab))
        return true;
    return tab.path && !tab.path->isEmpty();
}

K8sWrite KubernetesYAMLTabView::object(const KubernetesYAMLTabData &tab)
{
    // Fields the tab lacks become empty strings, so callers get a complete K8sWrite even from an
    // unbound tab.
    return {tab.path.value_or(QString()), tab.resourceKind.value_or(QString()), tab.namespace_.value_or(QString()),
            tab.resourceName.value_or(QString())};
}

QString KubernetesYAMLTabView::documentId(const KubernetesYAMLTabData &tab, const QUuid &tabId)
{
    // A new object's text is the tab's own, even when the tab names a path.
    const bool creating = creates(tab);
    return K8sYamlPanel::documentId(true, tab.cluster.id.value_or(QUuid()),
                                    creating ? QString() : tab.path.value_or(QString()), tabId);
}

// `services` is moved into m_services before the panel is built, so the panel's arguments must be
// read from the member. This relies on m_services being declared before m_panel, as members are
// initialised in declaration order.
KubernetesYAMLTabView::KubernetesYAMLTabView(const KubernetesYAMLTabData &tab, Services services, const QUuid &tabId,
                                             QWidget *parent)
    : QWidget(parent)
    , m_tab(tab)
    , m_services(std::move(services))
    , m_panel(new K8sYamlPanel(m_services.confirm, this, m_services.editorHosts, documentId(tab, tabId)))
{
    setObjectName(QStringLiteral("KubernetesYAMLTabView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#KubernetesYAMLTabView { background: #0D1117; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = makeHeader();
    column->addWidget(m_header);
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #34373F;"));
    column->addWidget(divider);
    column->addWidget(m_panel, 1);
    // An unbound tab keeps its panel, hidden, so panel() still returns a widget. The early return
    // leaves that panel without actions, cache or client source, and showObject is not called.
    if (!isBound(m_tab)) {
        m_panel->hide();
        m_empty = new QWidget(this);
        m_empty->setObjectName(QStringLiteral("YAMLTabEmptyState"));
        auto *centre = new QVBoxLayout(m_empty);
        centre->addStretch(1);
        auto *glyph = new QLabel(m_empty);
        glyph->setPixmap(Symbols::icon(QStringLiteral("doc.badge.gearshape"), QColor(0x6E, 0x6E, 0x6E)).pixmap(22, 22));
        centre->addWidget(glyph, 0, Qt::AlignHCenter);
        auto *words = new QLabel(QStringLiteral("YAML tab has no resource bound."), m_empty);
        words->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 11px;"));
        centre->addWidget(words, 0, Qt::AlignHCenter);
        centre->addStretch(1);
        column->addWidget(m_empty, 1);
        return;
    }
    m_panel->setTitleVisible(false);
    m_panel->setActions(m_services.actions, m_tab.cluster.id.value_or(QUuid()));
    m_panel->setDocumentCache(m_services.yamlDocuments);
    // The panel gets a function rather than a pointer, so a lookup made after a reconnect finds
    // the client of that moment.
    m_panel->setClientSource([this] { return client(m_tab.cluster.id.value_or(QUuid())); });
    // Has to come before the test below, which reads the m_hadClient set here.
    showObject();
    // Opened while the cluster was not connected: the object loads once it is.
    if (m_services.store && !m_hadClient && !m_tab.initialText && !creates(m_tab))
        connect(m_services.store, &KubernetesStore::clusterStateChanged, this, [this](const QUuid &id) {
            // The first load that finds a client sets m_hadClient, which turns this handler into a
            // no-op: later state changes of the cluster do not load the object over the text on
            // screen.
            if (id == m_tab.cluster.id && !m_hadClient && client(id))
                showObject();
        });
}

QWidget *KubernetesYAMLTabView::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("YAMLTabHeader"));
    header->setFixedHeight(36);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#YAMLTabHeader { background: #191A1B; }"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(0);
    // The provider's logo, or the Kubernetes mark for a generic or unknown cluster.
    using Provider = KubernetesClusterRecord::CloudProvider;
    const std::optional<QUuid> &clusterId = m_tab.cluster.id;
    const Provider provider =
        clusterId && m_services.store ? m_services.store->providerName(*clusterId) : Provider::generic;
    // The mark is also the context object of the connection below, so the connection ends with it
    // and the lambda cannot run on a deleted mark.
    auto *mark = new K8sClusterMark(provider, 14, header);
    mark->setObjectName(QStringLiteral("YAMLTabProviderMark"));
    // A cluster edited or deleted while the tab is open: the mark follows its record.
    if (clusterId && m_services.store)
        connect(m_services.store, &KubernetesStore::clustersChanged, mark,
                [mark, store = m_services.store, id = *clusterId] { mark->setProvider(store->providerName(id)); });
    row->addWidget(mark);
    row->addSpacing(6);
    const auto text = [](const std::optional<QString> &value) { return value.value_or(QString()); };
    const QString clusterName = text(m_tab.clusterName);
    row->addWidget(crumb(clusterName.isEmpty() ? QStringLiteral("cluster") : clusterName, 500, 0.85, header));
    row->addWidget(chevron(header));
    if (m_tab.isCreate) {
        row->addWidget(crumb(QStringLiteral("Create Resource"), 600, 1.0, header));
        row->addWidget(chevron(header));
        row->addWidget(crumb(text(m_tab.resourceKind), 500, 0.85, header, true), 1);
    } else {
        // An object without a namespace, such as a node, skips this crumb and its chevron: cluster
        // › kind › name.
        if (const QString ns = text(m_tab.namespace_); !ns.isEmpty()) {
            row->addWidget(crumb(ns, 400, 0.65, header));
            row->addWidget(chevron(header));
        }
        row->addWidget(crumb(text(m_tab.resourceKind), 500, 0.85, header));
        row->addWidget(chevron(header));
        // The stretch of 1 gives the last crumb the spare width, which also holds the close button
        // at the right edge.
        row->addWidget(crumb(text(m_tab.resourceName), 600, 1.0, header, true), 1);
    }
    row->addSpacing(12);
    {
        auto *close = new QToolButton(header);
        m_close = close;
        // Stays hidden until setCloseAction supplies something to call.
        close->hide();
        close->setObjectName(QStringLiteral("YAMLTabClose"));
        close->setToolTip(QStringLiteral("Close YAML tab"));
        close->setIcon(Symbols::icon(QStringLiteral("xmark"), QColor(0xA0, 0xA0, 0xA0)));
        close->setIconSize(QSize(10, 10));
        close->setFixedSize(22, 22);
        close->setCursor(Qt::PointingHandCursor);
        close->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 5px;"
                                            " background: rgba(255, 255, 255, 10); }"));
        // After the click returns: the close takes this view down.
        connect(close, &QToolButton::clicked, this, [this] {
            // The queued lambda owns a copy of the action, because running it may destroy this
            // view and m_closeAction with it. With `this` as context, the call is dropped if the
            // view goes first.
            QMetaObject::invokeMethod(
                this, [close = m_closeAction] { close(); }, Qt::QueuedConnection);
        });
        row->addWidget(close);
    }
    return header;
}

void KubernetesYAMLTabView::setCloseAction(std::function<void()> close)
{
    m_closeAction = std::move(close);
    // An empty function hides the button again. m_close exists even in an unbound tab, since the
    // header is built before the empty state.
    m_close->setVisible(bool(m_closeAction));
}

KubernetesAPIClient *KubernetesYAMLTabView::client(const QUuid &clusterId) const
{
    // A supplied lookup has the last word: when it returns null, the store is not asked.
    if (m_services.client)
        return m_services.client(clusterId);
    return m_services.store ? m_services.store->apiClient(clusterId) : nullptr;
}

void KubernetesYAMLTabView::showObject()
{
    const QUuid clusterId = m_tab.cluster.id.value_or(QUuid());
    KubernetesStore *store = m_services.store;
    // `this->` is needed because the local variable hides the method of the same name.
    KubernetesAPIClient *client = this->client(clusterId);
    m_hadClient = client != nullptr;
    const auto record = store ? store->cluster(clusterId) : std::nullopt;
    // Stays false when there is no store or the store has no record of the cluster.
    const bool production = record && record->environmentId == EnvironmentID::prod;
    const K8sWrite target = object(m_tab);
    // Handed-over text wins over the template. A create tab that has both shows the handed-over
    // text, still in create mode because creates() is passed along. The template is dereferenced
    // only after creates() has confirmed it is there.
    if (m_tab.initialText)
        m_panel->showText(client, target, *m_tab.initialText, creates(m_tab), production);
    else if (creates(m_tab))
        m_panel->showText(client, target, *m_tab.templateText, true, production);
    else
        m_panel->show(client, target, production);
}

} // namespace obre

#include "moc_KubernetesYAMLTabView.cpp"
