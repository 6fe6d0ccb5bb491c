#include "sessionimport/ui/ImportStepIndicator.h"

#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QMouseEvent>
#include <QPainter>

namespace obre {

using namespace importParts;

namespace {

constexpr int circle = 24;

} // namespace

ImportStepIndicator::ImportStepIndicator(SSHImportState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setMouseTracking(true);
    setMinimumHeight(44);
    connect(&m_state, &SSHImportState::changed, this, qOverload<>(&QWidget::update));
}

QList<QPointF> ImportStepIndicator::centres() const
{
    // Labels take about 60 points; the connectors share what is left.
    const int count = int(allImportWizardSteps.size());
    const qreal slot = 60;
    const qreal gap = (width() - count * slot) / (count - 1);
    QList<QPointF> points;
    for (int i = 0; i < count; ++i)
        points << QPointF(slot / 2 + i * (slot + gap), circle / 2.0);
    return points;
}

void ImportStepIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int current = int(m_state.step());
    const QList<QPointF> points = centres();
    for (int i = 0; i < points.size(); ++i) {
        const bool isCurrent = i == current;
        const bool done = i < current;
        if (i + 1 < points.size()) {
            const QRectF connector(points[i].x() + 30 + 4, points[i].y(), points[i + 1].x() - points[i].x() - 60 - 8, 1);
            painter.fillRect(connector, done ? tint(accent, 0.4) : tint(line, 0.35));
        }
        const QRectF disc(points[i].x() - circle / 2.0, 0, circle, circle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isCurrent ? tint(accent) : done ? tint(accent, 0.3) : tint(line, 0.5));
        painter.drawEllipse(disc);
        if (done) {
            Symbols::icon(QStringLiteral("checkmark"), tint(accent)).paint(&painter, disc.adjusted(7, 7, -7, -7).toRect());
        } else {
            QFont number = font();
            number.setPixelSize(10);
            number.setWeight(QFont::DemiBold);
            painter.setFont(number);
            painter.setPen(isCurrent ? QColor(Qt::black) : tint(mutedText));
            painter.drawText(disc, Qt::AlignCenter, QString::number(i + 1));
        }
        QFont label = font();
        label.setPixelSize(9);
        label.setWeight(isCurrent ? QFont::DemiBold : QFont::Normal);
        painter.setFont(label);
        painter.setPen(tint(isCurrent ? accent : done ? secondaryText : mutedText));
        painter.drawText(QRectF(points[i].x() - 30, circle + 4, 60, 14), Qt::AlignCenter,
                         importWizardSteps.displayName(allImportWizardSteps[std::size_t(i)]));
    }
}

void ImportStepIndicator::mouseMoveEvent(QMouseEvent *event)
{
    const int current = m_state.step() == ImportWizardStep::result ? 0 : int(m_state.step());
    const QList<QPointF> points = centres();
    bool overDone = false;
    for (int i = 0; i < current && i < points.size(); ++i)
        overDone = overDone || std::abs(event->position().x() - points[i].x()) < 30;
    setCursor(overDone ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ImportStepIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    // After the import the rows are written: going back would only offer to write them twice.
    if (m_state.step() == ImportWizardStep::result)
        return;
    const int current = int(m_state.step());
    const QList<QPointF> points = centres();
    for (int i = 0; i < current && i < points.size(); ++i)
        if (std::abs(event->position().x() - points[i].x()) < 30) {
            emit stepChosen();
            m_state.setStep(allImportWizardSteps[std::size_t(i)]);
            return;
        }
}

} // namespace obre

#include "moc_ImportStepIndicator.cpp"
