#include "kubernetes/ui/crd/CRDGroupSection.h"

#include "kubernetes/ui/crd/CRDSymbolLabel.h"
#include "platform/ui/ElidedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

CRDGroupSection::CRDGroupSection(const CRDGroup &group, QWidget *parent)
    : QWidget(parent)
    , m_group(group)
{
    setObjectName(u"CRDGroupSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const CRDGroupPresentation presentation = CRDGroupPresentation::of(group.id);
    m_header = new QWidget(this);
    m_header->setObjectName(u"CRDGroupHeader"_s);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->installEventFilter(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(10, 6, 8, 6);
    header->setSpacing(5);
    m_chevron = new QLabel(m_header);
    m_chevron->setFixedWidth(10);
    m_chevron->setAlignment(Qt::AlignCenter);
    header->addWidget(m_chevron);
    header->addWidget(crdSymbolLabel(presentation.symbol, presentation.color, 10, m_header, 13));
    auto *label = new QLabel(presentation.displayName, m_header);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(u"color: #E8E8E8; font-size: 10px; font-weight: 600; background: transparent;"_s);
    header->addWidget(label);
    header->addStretch();
    auto *badge = new QLabel(QString::number(group.crds.size()), m_header);
    badge->setObjectName(u"CRDGroupCount"_s);
    badge->setStyleSheet(u"color: #A0A0A0; font-size: 9px; padding: 1px 4px; border-radius: 6px;"
                         " background: rgba(52,55,63,0.5);"_s);
    header->addWidget(badge);
    column->addWidget(m_header);

    m_body = new QWidget(this);
    auto *lines = new QVBoxLayout(m_body);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    for (const kube::CustomResourceDefinition &crd : group.crds) {
        auto *line = new QWidget(m_body);
        line->setObjectName(u"CRDDefinitionLine"_s);
        line->setAttribute(Qt::WA_StyledBackground);
        line->setCursor(Qt::PointingHandCursor);
        line->installEventFilter(this);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(28, 4, 8, 4);
        row->setSpacing(6);
        row->addWidget(crdSymbolLabel(u"cube.transparent"_s, QColor(0x6E, 0x6E, 0x6E), 9, line, 11));
        // One line: a kind wider than the column ends in "…" instead of widening it.
        auto *title = new ElidedLabel(line);
        title->setTextFormat(Qt::PlainText);
        title->setFullText(crdTitle(crd));
        title->setToolTip({});
        row->addWidget(title, 1);
        lines->addWidget(line);
        m_lines << line;
        m_titles << title;
        styleLine(int(m_lines.size()) - 1, false);
    }
    column->addWidget(m_body);
    m_fold.setDuration(120);
    m_fold.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fold, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &height) { m_body->setMaximumHeight(height.toInt()); });
    connect(&m_fold, &QVariantAnimation::finished, this, [this] {
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        m_body->setVisible(m_expanded);
    });
    setExpanded(true);
}

void CRDGroupSection::setExpanded(bool expanded)
{
    m_fold.stop();
    m_body->setMaximumHeight(QWIDGETSIZE_MAX);
    m_expanded = expanded;
    m_body->setVisible(expanded);
    updateChevron();
}

void CRDGroupSection::toggle()
{
    const int from = m_body->isHidden() ? 0 : m_body->height();
    m_fold.stop();
    m_expanded = !m_expanded;
    updateChevron();
    const int full = m_body->sizeHint().height();
    m_body->setMaximumHeight(from);
    m_body->setVisible(true);
    m_fold.setStartValue(from);
    m_fold.setEndValue(m_expanded ? full : 0);
    m_fold.start();
}

void CRDGroupSection::updateChevron()
{
    const bool expanded = m_expanded;
    m_chevron->setPixmap(Symbols::icon(expanded ? u"chevron.down"_s : u"chevron.right"_s, QColor(0x6E, 0x6E, 0x6E))
                             .pixmap(7, 7));
}

void CRDGroupSection::setSelectedName(const std::optional<QString> &name)
{
    for (qsizetype i = 0; i < m_group.crds.size(); ++i)
        styleLine(int(i), name && crdName(m_group.crds.at(i)) == *name);
}

void CRDGroupSection::styleLine(int index, bool selected)
{
    // The selected line: tinted, with a 2-point bar along its leading edge.
    m_lines.at(index)->setProperty("selected", selected);
    m_lines.at(index)->setStyleSheet(
        selected ? u"#CRDDefinitionLine { background: rgba(59,130,246,0.10); border-left: 2px solid #3B82F6; }"_s
                 : u"#CRDDefinitionLine { background: transparent; border-left: 2px solid transparent; }"_s);
    m_titles.at(index)->setStyleSheet(u"color: %1; font-size: 11px; font-weight: %2; background: transparent;"_s.arg(
        selected ? u"#3B82F6"_s : u"#E8E8E8"_s, selected ? u"600"_s : u"400"_s));
}

bool CRDGroupSection::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease
        || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return QWidget::eventFilter(watched, event);
    // As a button: a press dragged off the header or line before release does nothing.
    auto *target = qobject_cast<QWidget *>(watched);
    if (target && !target->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
        return QWidget::eventFilter(watched, event);
    if (watched == m_header) {
        toggle();
        return true;
    }
    const qsizetype index = m_lines.indexOf(static_cast<QWidget *>(watched));
    if (index >= 0) {
        emit chosen(m_group.crds.at(index));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace obre

#include "moc_CRDGroupSection.cpp"
