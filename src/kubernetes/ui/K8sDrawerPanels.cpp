/*
 * Builds two drawer tabs, one for a cluster's events and one for its port forwards. Both put a
 * list and an empty state into one stack, and both reload() methods clear the list, fill it again
 * from the current data and pick the face to show. The events panel gathers bursts of store
 * changes behind a short timer, while the port forward panel reloads on each change its manager
 * reports.
 */
#include "kubernetes/ui/K8sDrawerPanels.h"

#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "platform/ui/Symbols.h"

#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace {

// The list is for reading only, so rows take neither selection nor keyboard focus. Uniform row
// heights let Qt measure one row instead of all, which relies on row texts staying on a single
// line.
QTreeWidget *makeList(const QStringList &headers, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->header()->setStretchLastSection(true);
    list->setStyleSheet(QStringLiteral("QTreeWidget { background: #191A1B; color: #E8E8E8; border: none;"
                                       " font-size: 11px; }"
                                       "QHeaderView::section { background: #191A1B; color: #6E6E6E; border: none;"
                                       " font-size: 10px; font-weight: 600; padding: 3px 6px; }"));
    return list;
}

// The order of the two pages matters: the empty state is index 0 and the list is index 1, and both
// reload() methods switch by these numbers. The stack takes over both widgets as their parent.
QStackedWidget *faces(QWidget *owner, QWidget *empty, QWidget *list)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    auto *stack = new QStackedWidget(owner);
    stack->addWidget(empty);
    stack->addWidget(list);
    column->addWidget(stack);
    return stack;
}

// The event's last sighting as the API wrote it, for newest-first ordering.
QString eventTime(const kube::KubeEvent &event)
{
    // Falls back from the last sighting to the first one, then to the creation time. An event with
    // none of the three yields an empty string, which sorts after all dated events.
    if (event.lastTimestamp)
        return *event.lastTimestamp;
    if (event.firstTimestamp)
        return *event.firstTimestamp;
    return event.metadata && event.metadata->creationTimestamp ? *event.metadata->creationTimestamp : QString();
}

} // namespace

QWidget *k8sDrawerEmptyState(const QString &symbol, const QString &message, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(6);
    // Equal stretches here and after the text keep the icon and the message in the vertical
    // middle.
    column->addStretch(1);
    auto *icon = new QLabel(page);
    icon->setPixmap(Symbols::icon(symbol, k8sstyle::tertiary).pixmap(18, 18));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *text = new QLabel(message, page);
    text->setObjectName(QStringLiteral("K8sDrawerEmptyText"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 11px;"));
    column->addWidget(text);
    column->addStretch(1);
    return page;
}

K8sDrawerEventsPanel::K8sDrawerEventsPanel(KubernetesStore &store, const QUuid &clusterId, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_clusterId(clusterId)
    , m_list(makeList({QStringLiteral("Type"), QStringLiteral("Reason"), QStringLiteral("Object"),
                       QStringLiteral("Count"), QStringLiteral("Age"), QStringLiteral("Message")},
                      this))
{
    // The stack is made here and not in the initializer list because it needs the finished m_list.
    m_faces = faces(this, k8sDrawerEmptyState(QStringLiteral("bell.fill"), QStringLiteral("No events"), this), m_list);
    // Message, column 5, gets no width, since the last section stretches over the remaining space.
    for (const auto &[column, width] : {std::pair{0, 70}, {1, 140}, {2, 240}, {3, 50}, {4, 50}})
        m_list->setColumnWidth(column, width);
    // The first matching change starts the timer and the later ones are dropped until it fires.
    // Changes at 0, 30 and 90 ms therefore give one reload at about 100 ms. None is lost, because
    // reload() reads the store's state at that moment.
    connect(&m_store, &KubernetesStore::kindRowsChanged, this, [this](const QUuid &id, K8sResource kind) {
        if (id != m_clusterId || kind != K8sResource::events || m_reloadPending)
            return;
        // Batches come up to ten a second; the list is rebuilt at most as often.
        m_reloadPending = true;
        QTimer::singleShot(100, this, [this] {
            // Cleared before the reload, so that a change arriving from now on can start a new
            // timer.
            m_reloadPending = false;
            reload();
        });
    });
    // Removal of the cluster's state skips the timer, so its old events leave the list at once.
    connect(&m_store, &KubernetesStore::clusterStateRemoved, this, [this](const QUuid &id) {
        if (id == m_clusterId)
            reload();
    });
    reload();
}

void K8sDrawerEventsPanel::reload()
{
    const auto &events = m_store.state(m_clusterId).list<kube::KubeEvent>();
    // Sorting pointers avoids moving whole events around. They point into the list read above and
    // must not be kept beyond this call. The stable sort leaves events with equal times in the
    // store's order.
    QList<const kube::KubeEvent *> sorted;
    sorted.reserve(events.size());
    for (const kube::KubeEvent &event : events)
        sorted.append(&event);
    // RFC 3339 texts in UTC order as their times do.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const kube::KubeEvent *a, const kube::KubeEvent *b) { return eventTime(*a) > eventTime(*b); });
    m_list->clear();
    // One reading of the clock serves all rows, so their ages are comparable.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const kube::KubeEvent *event : sorted) {
        const auto &object = event->involvedObject;
        // Kind "Pod" and name "web-1" give "Pod/web-1". A missing part becomes empty but the slash
        // stays, while an event without an object gives an empty cell.
        const QString target =
            object ? object->kind.value_or(QString()) + QLatin1Char('/') + object->name.value_or(QString()) : QString();
        // simplified() turns line breaks and runs of whitespace in the message into single spaces,
        // which keeps the row one line high.
        auto *item = new QTreeWidgetItem(m_list,
                                         {event->type.value_or(QString()), event->reason.value_or(QString()), target,
                                          event->count ? QString::number(*event->count) : QString(), event->age(now),
                                          event->message.value_or(QString()).simplified()});
        if (event->type == u"Warning") {
            item->setForeground(0, k8sstyle::warning);
            item->setForeground(1, k8sstyle::warning);
        }
    }
    m_faces->setCurrentIndex(sorted.isEmpty() ? 0 : 1);
}

K8sDrawerPortForwardsPanel::K8sDrawerPortForwardsPanel(KubernetesPortForwardManager &forwards, const QUuid &clusterId,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_forwards(forwards)
    , m_clusterId(clusterId)
    , m_list(makeList({QStringLiteral("Status"), QStringLiteral("Label"), QStringLiteral("Local"),
                       QStringLiteral("Target"), QStringLiteral("Namespace")},
                      this))
{
    m_faces = faces(
        this,
        k8sDrawerEmptyState(QStringLiteral("arrow.left.arrow.right"), QStringLiteral("No active port forwards"), this),
        m_list);
    // The panel keeps no copy of the forwards, so each change signal leads to a full refill.
    connect(&m_forwards, &KubernetesPortForwardManager::changed, this, &K8sDrawerPortForwardsPanel::reload);
    reload();
}

void K8sDrawerPortForwardsPanel::reload()
{
    m_list->clear();
    const QList<kube::KubernetesPortForward> forwards = m_forwards.forwards(m_clusterId);
    for (const kube::KubernetesPortForward &forward : forwards) {
        const bool running = m_forwards.isRunning(forward.id);
        // The port that is being listened on wins over the saved one. With 8080 saved and 50123
        // reported, the row shows localhost:50123; with nothing reported it shows localhost:8080.
        const qint64 port = m_forwards.listeningPort(forward.id).value_or(forward.localPort);
        // The target cell joins kind, name and remote port, so "pod", "web" and 80 read
        // "pod/web:80".
        auto *item = new QTreeWidgetItem(
            m_list,
            {running ? QStringLiteral("Running") : QStringLiteral("Stopped"), forward.label,
             QStringLiteral("localhost:%1").arg(port),
             QStringLiteral("%1/%2:%3").arg(forward.targetKind, forward.targetName).arg(forward.remotePort),
             forward.namespaceName});
        item->setForeground(0, running ? k8sstyle::healthy : k8sstyle::secondary);
    }
    m_faces->setCurrentIndex(forwards.isEmpty() ? 0 : 1);
}

} // namespace obre

#include "moc_K8sDrawerPanels.cpp"
