#include "kubernetes/ui/inspector/K8sNavLinks.h"

#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/workspace/K8sNavigation.h"
#include "platform/ui/PlainToolTip.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace obre {

namespace {
const QColor greyed(0x6E, 0x6E, 0x6E);
}

K8sLinkLabel::K8sLinkLabel(const QString &text, const QColor &tint, QWidget *parent)
    : QLabel(text, parent)
    , m_tint(tint)
{
    // Node names come from the cluster (a lease's holder is free text): shown as written.
    setTextFormat(Qt::PlainText);
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    setFont(font);
    restyle();
}

void K8sLinkLabel::setLive(bool live, const QColor &deadColor)
{
    m_live = live;
    m_dead = deadColor;
    if (!live)
        m_hovered = false;
    restyle();
}

void K8sLinkLabel::restyle()
{
    QColor color = m_live ? m_tint : (m_dead.isValid() ? m_dead : greyed);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
    QFont font = this->font();
    font.setUnderline(m_live && m_hovered);
    setFont(font);
    if (m_live)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // A screen reader hears a link only while it leads somewhere.
    setAccessibleDescription(m_live ? QStringLiteral("link") : QString());
}

void K8sLinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (!m_live)
        return;
    m_hovered = true;
    restyle();
}

void K8sLinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    m_hovered = false;
    restyle();
}

void K8sLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (m_live && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
}

void K8sLinkLabel::setElidedInMiddle(bool elided)
{
    m_elided = elided;
    // A label is otherwise never laid out narrower than its whole text.
    if (elided)
        setMinimumWidth(1);
    update();
}

QString K8sLinkLabel::shownText() const
{
    if (!m_elided)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void K8sLinkLabel::paintEvent(QPaintEvent *event)
{
    if (!m_elided) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), int(Qt::AlignLeading | Qt::AlignVCenter) | Qt::TextSingleLine, shownText());
}

InspNavRow::InspNavRow(const QString &label, const QString &value, const QColor &tint, std::function<void()> onTap,
                       QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_value(new K8sLinkLabel(value, tint, this))
{
    layOut(true);
    connect(m_value, &K8sLinkLabel::activated, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

InspNavRow::InspNavRow(const QString &label, K8sLinkLabel *value, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_value(value)
{
    m_value->setParent(this);
    layOut(false);
}

void InspNavRow::setLabelColor(const QColor &color)
{
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

void InspNavRow::layOut(bool fill)
{
    setMinimumHeight(30);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(14, 1, 12, 1);
    line->setSpacing(0);
    QFont font = m_label->font();
    font.setPixelSize(11);
    m_label->setFont(font);
    setLabelColor(InspStyle::linkLabelColor);
    m_label->setFixedWidth(110);
    line->addWidget(m_label);
    m_value->setTextInteractionFlags(Qt::NoTextInteraction);
    m_value->setElidedInMiddle(true);
    if (!fill) {
        m_value->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        line->addWidget(m_value);
        line->addStretch(1);
        return;
    }
    QFont valueFont = m_value->font();
    valueFont.setWeight(QFont::Normal);
    m_value->setFont(valueFont);
    m_value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    line->addWidget(m_value, 1);
}

void InspNavRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(255, 255, 255, 46));
}

NamespaceLink::NamespaceLink(const QString &namespaceName, const QUuid &clusterId, K8sNavigator &navigator,
                             QWidget *parent)
    : K8sLinkLabel(namespaceName, QColor(0x3B, 0x82, 0xF6), parent)
{
    setToolTip(plainToolTip(QStringLiteral("View namespace '%1'").arg(namespaceName)));
    const QPointer<K8sNavigator> nav(&navigator);
    const auto open = [nav, namespaceName, clusterId] {
        if (nav)
            nav->openNamespaceReference(namespaceName, clusterId);
    };
    connect(this, &K8sLinkLabel::activated, this, open);
    auto *copy = new QAction(QStringLiteral("Copy Namespace"), this);
    connect(copy, &QAction::triggered, this,
            [namespaceName] { QGuiApplication::clipboard()->setText(namespaceName); });
    auto *view = new QAction(QStringLiteral("View Namespace"), this);
    connect(view, &QAction::triggered, this, open);
    addAction(copy);
    addAction(view);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

NodeLink::NodeLink(const QString &nodeName, const QUuid &clusterId, K8sNavigator &navigator,
                   const KubernetesStore &store, QWidget *parent)
    : K8sLinkLabel(nodeName, QColor(0x3B, 0x82, 0xF6), parent)
    , m_nodeName(nodeName)
    , m_clusterId(clusterId)
    , m_navigator(&navigator)
    , m_store(store)
{
    connect(this, &K8sLinkLabel::activated, this, [this] {
        if (m_navigator)
            m_navigator->openNodeReference(m_nodeName, m_clusterId);
    });
    connect(&store, &KubernetesStore::kindRowsChanged, this, [this](const QUuid &id, K8sResource kind) {
        if (id == m_clusterId && kind == K8sResource::nodes)
            refresh();
    });
    connect(&store, &KubernetesStore::clusterStateRemoved, this, [this](const QUuid &id) {
        if (id == m_clusterId)
            refresh();
    });
    refresh();
}

bool NodeLink::nodeExists() const
{
    return k8sref::nodeNamed(m_store.state(m_clusterId), m_clusterId, m_nodeName).has_value();
}

void NodeLink::refresh()
{
    const bool exists = nodeExists();
    QColor dead = greyed;
    dead.setAlphaF(0.65f);
    setLive(exists, dead);
    setToolTip(plainToolTip(exists ? QStringLiteral("View node '%1'").arg(m_nodeName)
                                   : QStringLiteral("Node '%1' not present in cluster state").arg(m_nodeName)));
}

} // namespace obre

#include "moc_K8sNavLinks.cpp"
