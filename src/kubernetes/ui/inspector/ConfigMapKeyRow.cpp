#include "kubernetes/ui/inspector/ConfigMapKeyRow.h"

#include "kubernetes/ui/inspector/InspChips.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/workspace/ConfigMapLanguage.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace obre {

ConfigMapKeyRow::ConfigMapKeyRow(const QString &keyName, const QString &value, bool isBinary, bool isSelected,
                                 std::function<void()> onSelect, QWidget *parent)
    : InspRuledRow(InspStyle::rowDivider, parent)
    , m_keyName(keyName)
    , m_selected(isSelected)
    , m_onSelect(std::move(onSelect))
    , m_name(new InspText(keyName, inspFont(11.5, isSelected ? QFont::DemiBold : QFont::Normal),
                          InspStyle::valueColor, this))
    , m_badge(new InspStatusChip(isBinary ? QStringLiteral("binary")
                                          : languageBadgeText(detectConfigMapLanguage(keyName, value)),
                                 InspStyle::tertiary, QFont::Medium, QMargins(5, 1, 5, 1), this))
    , m_size(new InspText(configMapValueSizeText(value), inspFont(10.5), InspStyle::secondary, this))
{
    setObjectName(QStringLiteral("ConfigMapKeyRow"));
    setMinimumHeight(InspStyle::rowMinHeight);
    setCursor(Qt::PointingHandCursor);
    m_name->setElideMode(Qt::ElideMiddle);
    m_size->setElideMode(Qt::ElideRight);
    m_badge->setFont(inspFont(9, QFont::Medium));
    m_badge->setFill(QColor::fromRgbF(1, 1, 1, 0.06));
    auto *layout = new QHBoxLayout(this);
    // The selection bar (2 wide, painted) and the gap after it.
    layout->setContentsMargins(2 + 8, 0, 12, 0);
    layout->setSpacing(8);
    layout->addWidget(m_name, 1, Qt::AlignVCenter);
    layout->addSpacing(8);
    layout->addWidget(m_badge, 0, Qt::AlignVCenter);
    layout->addWidget(m_size, 0, Qt::AlignVCenter);
    updateBackground();
}

void ConfigMapKeyRow::updateBackground()
{
    if (m_selected)
        setBackground(withOpacity(InspStyle::accent, 0.1));
    else
        setBackground(m_hovered ? QColor::fromRgbF(0.18, 0.18, 0.18) : QColor(Qt::transparent));
    update();
}

void ConfigMapKeyRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    updateBackground();
    InspRuledRow::enterEvent(event);
}

void ConfigMapKeyRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    updateBackground();
    InspRuledRow::leaveEvent(event);
}

void ConfigMapKeyRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onSelect) {
        // The row may be rebuilt by what the selection sets off.
        const auto select = m_onSelect;
        select();
        return;
    }
    InspRuledRow::mouseReleaseEvent(event);
}

void ConfigMapKeyRow::paintEvent(QPaintEvent *event)
{
    InspRuledRow::paintEvent(event);
    if (m_selected)
        QPainter(this).fillRect(QRect(0, 4, 2, height() - 8), InspStyle::accent);
}

} // namespace obre

#include "moc_ConfigMapKeyRow.cpp"
