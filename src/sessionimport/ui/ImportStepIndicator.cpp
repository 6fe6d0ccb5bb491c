#include "sessionimport/ui/ImportStepIndicator.h"

#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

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

QFont ImportStepIndicator::labelFont(bool current) const
{
    QFont label = font();
    label.setPixelSize(9);
    label.setWeight(current ? QFont::DemiBold : QFont::Normal);
    return label;
}

QList<QRectF> ImportStepIndicator::items() const
{
    const int count = int(allImportWizardSteps.size());
    const int current = int(m_state.step());
    QList<qreal> widths;
    qreal taken = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = importWizardSteps.displayName(allImportWizardSteps[std::size_t(i)]);
        const qreal width = std::max<qreal>(circle, QFontMetricsF(labelFont(i == current)).horizontalAdvance(name));
        widths << width;
        taken += width;
    }
    const qreal height = circle + 4 + QFontMetricsF(labelFont(false)).height();
    const qreal connector = std::max<qreal>(0, (width() - taken) / (count - 1));
    QList<QRectF> rects;
    qreal x = 0;
    for (const qreal width : std::as_const(widths)) {
        rects << QRectF(x, 0, width, height);
        x += width + connector;
    }
    return rects;
}

void ImportStepIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int current = int(m_state.step());
    const QList<QRectF> rects = items();
    for (int i = 0; i < rects.size(); ++i) {
        const bool isCurrent = i == current;
        const bool done = i < current;
        const QRectF &item = rects[i];
        if (i + 1 < rects.size()) {
            // 1 high, 4 clear of the steps on either side, 16 of room below it, centred on the
            // steps' height (on a whole pixel row, so the line stays crisp).
            const QRectF connector(item.right() + 4, std::round((item.height() - 17) / 2),
                                   rects[i + 1].left() - item.right() - 8, 1);
            painter.fillRect(connector, done ? tint(accent, 0.4) : tint(line, 0.35));
        }
        const QRectF disc(item.center().x() - circle / 2.0, 0, circle, circle);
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
        painter.setFont(labelFont(isCurrent));
        painter.setPen(tint(isCurrent ? accent : done ? secondaryText : mutedText));
        painter.drawText(QRectF(item.left(), circle + 4, item.width(), item.height() - circle - 4),
                         Qt::AlignHCenter | Qt::AlignTop, importWizardSteps.displayName(allImportWizardSteps[std::size_t(i)]));
    }
}

void ImportStepIndicator::mouseMoveEvent(QMouseEvent *event)
{
    const int current = m_state.step() == ImportWizardStep::result ? 0 : int(m_state.step());
    const QList<QRectF> rects = items();
    bool overDone = false;
    for (int i = 0; i < current && i < rects.size(); ++i)
        overDone = overDone || rects[i].contains(event->position());
    setCursor(overDone ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ImportStepIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    // After the import the rows are written: going back would only offer to write them twice.
    if (m_state.step() == ImportWizardStep::result)
        return;
    const int current = int(m_state.step());
    const QList<QRectF> rects = items();
    for (int i = 0; i < current && i < rects.size(); ++i)
        if (rects[i].contains(event->position())) {
            emit stepChosen();
            m_state.setStep(allImportWizardSteps[std::size_t(i)]);
            return;
        }
}

} // namespace obre

#include "moc_ImportStepIndicator.cpp"
