/*
 * Builds one line of the instance table from a resource and its definition, and paints its hover
 * background itself. Texts are set once in the constructor; afterwards only the age changes, when
 * the pane's ticker calls refreshAge. The copy function is used by the menu's action.
 */
#include "kubernetes/ui/crd/DynamicResourceRow.h"

#include "kubernetes/store/K8sRow.h"
#include "platform/ui/ElidedLabel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void styleCell(QLabel *label, int pixelSize, int weight, const QString &color)
{
    // Names come from the cluster: shown as written, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(u"color: %1; font-size: %2px; font-weight: %3; background: transparent;"_s.arg(color)
                             .arg(pixelSize)
                             .arg(weight));
    // The cells let the mouse through to the row, which handles hovering and the menu.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QLabel *cell(const QString &text, int pixelSize, int weight, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    styleCell(label, pixelSize, weight, color);
    return label;
}

// A one-line cell: what does not fit ends in "…". The row has no tooltips.
ElidedLabel *oneLineCell(const QString &text, int pixelSize, int weight, const QString &color, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    styleCell(label, pixelSize, weight, color);
    label->setFullText(text);
    // Cleared after the text is set, so that no tooltip set along with it remains.
    label->setToolTip({});
    return label;
}

} // namespace

DynamicResourceRow::DynamicResourceRow(const DynamicResource &resource, const kube::CustomResourceDefinition &crd,
                                       std::function<void(const QString &)> copy, QWidget *parent)
    : QWidget(parent)
    , m_resource(resource)
    , m_copy(std::move(copy))
    , m_ageSinceMs(k8sAgeSinceMs(resource.metadata ? resource.metadata->creationTimestamp : std::nullopt))
{
    setObjectName(u"DynamicResourceRow"_s);
    setFixedHeight(rowHeight);
    setMouseTracking(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row->setSpacing(0);
    m_name = oneLineCell(kube::nameOrEmpty(resource.metadata), 11, 500, u"#E8E8E8"_s, this);
    m_name->setMinimumWidth(0);
    // The name's own length is ignored, so a long name is elided instead of widening the row and
    // pushing the other cells out of line with their titles.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_name, 1);
    // The cell is made only for namespaced definitions; otherwise m_namespace stays null, which
    // namespaceText checks.
    if (crdIsNamespaced(crd)) {
        m_namespace = oneLineCell(kube::namespaceOrDefault(resource.metadata), 10, 400, u"#A0A0A0"_s, this);
        m_namespace->setFixedWidth(namespaceWidth);
        row->addWidget(m_namespace);
    }
    m_age = cell(kube::ageText(resource.metadata), 10, 400, u"#6E6E6E"_s, this);
    // A creation date over a year old is wider than the column: it takes more lines.
    m_age->setWordWrap(true);
    m_age->setFixedWidth(ageWidth);
    row->addWidget(m_age);
}

QString DynamicResourceRow::nameText() const
{
    return m_name->fullText();
}

QString DynamicResourceRow::namespaceText() const
{
    return m_namespace ? m_namespace->fullText() : QString();
}

QString DynamicResourceRow::ageText() const
{
    return m_age->text();
}

// A row without a creation time keeps the text it was built with.
void DynamicResourceRow::refreshAge(const QDateTime &now)
{
    if (m_ageSinceMs != K8sRow::noAge)
        m_age->setText(k8sAgeText(m_ageSinceMs, now));
}

void DynamicResourceRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void DynamicResourceRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// The name is captured by value, and the row is the action's context, so the action does nothing
// once the row is gone. An empty copy function makes the entry a no-op.
void DynamicResourceRow::fillMenu(QMenu &menu)
{
    const QString name = kube::nameOrEmpty(m_resource.metadata);
    menu.addAction(u"Copy Name"_s, this, [this, name] {
        if (m_copy)
            m_copy(name);
    });
}

void DynamicResourceRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.setObjectName(u"DynamicResourceRowMenu"_s);
    fillMenu(menu);
    menu.exec(event->globalPos());
}

// Paints nothing unless hovered, so the list's background shows. The cells are transparent, which
// lets the fill appear behind the whole line.
void DynamicResourceRow::paintEvent(QPaintEvent *)
{
    if (!m_hovered)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(K8sRowStyle::hoverBackground));
}

} // namespace obre

#include "moc_DynamicResourceRow.cpp"
