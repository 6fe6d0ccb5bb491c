#include "kubernetes/ui/workspace/K8sGeometryReporters.h"

#include "core/SidebarPerfTrace.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/ui/workspace/K8sTableHeader.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <utility>

namespace obre {

namespace {

const char *spaceProperty = "k8sCoordinateSpace";

QString figure(double value)
{
    return QString::number(std::isfinite(value) ? qint64(std::trunc(value)) : 0);
}

} // namespace

void setK8sCoordinateSpace(QWidget *widget, const QString &name)
{
    widget->setProperty(spaceProperty, name);
}

K8sFrameReporter::K8sFrameReporter(QWidget *measured, QString label, QString coordinateSpace,
                                   std::function<void(const QRectF &)> onChange, Area area)
    : QObject(measured)
    , m_measured(measured)
    , m_label(std::move(label))
    , m_space(std::move(coordinateSpace))
    , m_onChange(std::move(onChange))
    , m_area(std::move(area))
{
    setObjectName(QStringLiteral("K8sFrameReporter:") + m_label);
    // The frame also moves with any ancestor below the coordinate space.
    for (QWidget *widget = measured; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        if (widget->property(spaceProperty).toString() == m_space)
            break;
    }
    if (measured->isVisible())
        QTimer::singleShot(0, this, &K8sFrameReporter::refresh);
}

QString K8sFrameReporter::frameId(const QRectF &frame)
{
    return figure(frame.x()) + u'_' + figure(frame.y()) + u'_' + figure(frame.width()) + u'_' + figure(frame.height());
}

QRectF K8sFrameReporter::measure() const
{
    if (!m_measured)
        return {};
    const QRect local = m_area ? m_area() : m_measured->rect();
    QWidget *space = m_measured->window();
    for (QWidget *ancestor = m_measured; ancestor; ancestor = ancestor->parentWidget())
        if (ancestor->property(spaceProperty).toString() == m_space) {
            space = ancestor;
            break;
        }
    return QRectF(m_measured->mapTo(space, local.topLeft()), QSizeF(local.size()));
}

void K8sFrameReporter::refresh()
{
    if (!m_measured || !m_measured->isVisible())
        return;
    const QRectF frame = measure();
    const QString id = frameId(frame);
    if (id == m_lastId)
        return;
    m_lastId = id;
    if (m_onChange)
        m_onChange(frame);
}

bool K8sFrameReporter::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        refresh();
        break;
    case QEvent::Hide:
        // Shown again, it reports its frame again.
        if (m_measured && !m_measured->isVisible())
            m_lastId.clear();
        break;
    default:
        break;
    }
    return false;
}

K8sFrameReporter *k8sProbeReporter(QWidget *measured, const QString &label, K8sPerfMonitor &monitor,
                                   K8sFrameReporter::Area area)
{
    QPointer<K8sPerfMonitor> sink = &monitor;
    return new K8sFrameReporter(
        measured, label, QString::fromLatin1(k8sWorkspaceSpace),
        [sink, label](const QRectF &frame) {
            if (sink)
                sink->recordLabeledFrame(label, frame);
        },
        std::move(area));
}

K8sScrollViewInspector::K8sScrollViewInspector(QAbstractScrollArea *area, Sample onSample, ContentSize contentSize)
    : QObject(area)
    , m_area(area)
    , m_onSample(std::move(onSample))
    , m_contentSize(std::move(contentSize))
{
    area->installEventFilter(this);
    // The viewport is resized without the area when a scroll bar comes or goes.
    area->viewport()->installEventFilter(this);
}

void K8sScrollViewInspector::sample()
{
    if (!m_area || !m_onSample)
        return;
    const QScrollBar *across = m_area->horizontalScrollBar();
    const QScrollBar *down = m_area->verticalScrollBar();
    const QPointF offset(across->value(), down->value());
    const QSizeF viewport(m_area->viewport()->size());
    const QRectF bounds(offset, viewport);
    const QSizeF content = m_contentSize
        ? m_contentSize()
        : QSizeF(across->maximum() + viewport.width(), down->maximum() + viewport.height());
    m_onSample(offset, bounds.intersected(QRectF(QPointF(0, 0), content)), bounds);
}

bool K8sScrollViewInspector::eventFilter(QObject *, QEvent *event)
{
    // One sample after the event for what changed together (the area and its viewport).
    if ((event->type() == QEvent::Show || event->type() == QEvent::Resize) && !std::exchange(m_samplePending, true))
        QTimer::singleShot(0, this, [this] {
            m_samplePending = false;
            sample();
        });
    return false;
}

K8sWorkspaceWidthWatcher::K8sWorkspaceWidthWatcher(QWidget *workspace, K8sPerfMonitor &monitor,
                                                   K8sColumnLayouts *columns)
    : QObject(workspace)
    , m_workspace(workspace)
    , m_monitor(&monitor)
    , m_columns(columns)
    , m_debounce(new QTimer(this))
{
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(debounceMs);
    connect(m_debounce, &QTimer::timeout, this, &K8sWorkspaceWidthWatcher::runPass);
    workspace->installEventFilter(this);
}

int K8sWorkspaceWidthWatcher::widthBucket(double width)
{
    return int(width * 0.25) * 4;
}

bool K8sWorkspaceWidthWatcher::eventFilter(QObject *, QEvent *event)
{
    if (!m_workspace)
        return false;
    // A workspace that leaves the screen drops its waiting pass; back on screen it runs one.
    if (event->type() == QEvent::Hide) {
        m_debounce->stop();
        m_bucket.reset();
        return false;
    }
    if (event->type() != QEvent::Resize && event->type() != QEvent::Show)
        return false;
    const int bucket = widthBucket(m_workspace->width());
    if (m_bucket == bucket)
        return false;
    m_bucket = bucket;
    m_debounce->start();
    return false;
}

void K8sWorkspaceWidthWatcher::runPass()
{
    if (!m_workspace || !m_monitor)
        return;
    const double startMs = SidebarPerfTrace::nowMs();
    const int width = m_workspace->width();
    if (m_columns && m_workspace->isVisible()) {
        // The layouts are every cluster tab's: only the workspace on screen sets them. A table
        // on screen lays out its own layout from its viewport (scroll bar and header labels
        // counted); every other table's layout takes the workspace's width, so that a table
        // shown later starts at the right widths.
        QSet<const K8sColumnLayout *> shown;
        for (const K8sTableHeader *header : m_workspace->findChildren<K8sTableHeader *>())
            if (header->isVisible())
                shown.insert(&header->layout());
        for (K8sColumnLayout *layout : m_columns->allTables(K8sKindRegistry::shared()))
            if (!shown.contains(layout)) {
                layout->updateFlex(width);
                m_monitor->countColumnLayoutPass(*layout);
            }
    }
    if (m_monitor->isEnabled() && m_columns)
        if (const K8sColumnLayout *pods = m_columns->find(QStringLiteral("pods")))
            m_monitor->logColumnLayout(QStringLiteral("pods"), *pods, m_workspace->window()->width(), width, width);
    // The report follows once the tables have taken their new widths; a pass that has set
    // them ends with its report even when the workspace goes away meanwhile.
    QTimer::singleShot(reportDelayMs, m_monitor.data(), [self = QPointer(this), monitor = m_monitor.data(), startMs] {
        monitor->reportWorkspaceGeometry();
        if (SidebarPerfTrace &trace = SidebarPerfTrace::shared(); trace.isActive())
            trace.counters().workspace.add(SidebarPerfTrace::nowMs() - startMs);
        if (self) {
            ++self->m_passes;
            emit self->passFinished();
        }
    });
}

} // namespace obre

#include "moc_K8sGeometryReporters.cpp"
