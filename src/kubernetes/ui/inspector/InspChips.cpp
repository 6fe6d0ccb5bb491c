/*
 * Paints small capsule labels and lines them up in a band. InspStatusChip measures its text in
 * sizeHint and draws it centred in paintEvent with the same font; its fixed size policy holds it
 * to text plus padding in a layout. InspChipBand puts such chips on the left and, when the age
 * text is not empty, an age label on the right that is handed to k8sKeepAgeTrue.
 */
#include "kubernetes/ui/inspector/InspChips.h"

#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/K8sAgeTicker.h"

#include <QHBoxLayout>
#include <QPainter>

namespace obre {

InspStatusChip::InspStatusChip(const QString &text, const QColor &color, QWidget *parent)
    : InspStatusChip(text, color, QFont::Medium, QMargins(5, 2, 5, 2), parent)
{
}

InspStatusChip::InspStatusChip(const QString &text, const QColor &color, QFont::Weight weight, QMargins padding,
                               QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_padding(padding)
{
    setFont(inspFont(9.5, weight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void InspStatusChip::setFill(const QColor &fill)
{
    // A repaint is enough, as the fill has no part in sizeHint. An invalid colour brings back the
    // tint made from the text's colour.
    m_fill = fill;
    update();
}

QSize InspStatusChip::sizeHint() const
{
    // With the default padding, text 30 wide and 12 high gives 40 by 16, and so a corner radius of
    // 8 in paintEvent.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + m_padding.left() + m_padding.right(),
            metrics.height() + m_padding.top() + m_padding.bottom()};
}

void InspStatusChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill.isValid() ? m_fill : withOpacity(m_color, 0.12));
    const QRectF capsule(rect());
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(m_color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

InspChipBand::InspChipBand(const QList<InspChip> &chips, const QString &age, QWidget *parent, qint64 ageSinceMs)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(6);
    for (const InspChip &chip : chips)
        row->addWidget(new InspStatusChip(chip.text, chip.color, this));
    row->addStretch(1);
    if (!age.isEmpty()) {
        auto *ageText = new InspText(age, inspFont(9), InspStyle::tertiary, this);
        ageText->setObjectName(QStringLiteral("age"));
        k8sKeepAgeTrue(*ageText, ageSinceMs);
        row->addWidget(ageText);
    }
}

void InspChipBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), InspStyle::panel);
    painter.fillRect(inspBottomRule(painter, *this, 0.5), withOpacity(InspStyle::border, 0.5));
}

} // namespace obre

#include "moc_InspChips.cpp"
