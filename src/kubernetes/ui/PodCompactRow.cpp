#include "kubernetes/ui/PodCompactRow.h"

#include "kubernetes/ui/inspector/InspShapes.h"
#include "kubernetes/ui/inspector/InspText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace obre {

namespace {

QColor hex(const char *text)
{
    return QColor(QLatin1StringView(text));
}

QString rgba(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

// A fixed text of the row: one line, never selectable.
QLabel *text(const QString &value, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(color)));
    return label;
}

} // namespace

QColor podCompactPhaseColor(const kube::Pod &pod)
{
    if (pod.isCrashLooping())
        return hex("#F87171");
    const QString phase = pod.status ? pod.status->phase.value_or(QString()) : QString();
    if (phase == u"Running")
        return hex("#34C759");
    if (phase == u"Pending")
        return hex("#F59E0B");
    if (phase == u"Failed")
        return hex("#F87171");
    return hex("#6E6E6E");
}

PodCompactRow::PodCompactRow(const kube::Pod &pod, bool, QWidget *parent)
    : QWidget(parent)
    , m_phase(podCompactPhaseColor(pod))
    , m_crashLooping(pod.isCrashLooping())
{
    setObjectName(QStringLiteral("PodCompactRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    row->addWidget(new InspDot(m_phase, 6, this), 0, Qt::AlignVCenter);

    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    QLabel *name = text(kube::nameOrEmpty(pod.metadata), inspFont(11, QFont::Medium), hex("#E8E8E8"), this);
    // One line: a long name is cut at the card's edge rather than widening it.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QLabel *namespaceName = text(kube::namespaceOrDefault(pod.metadata), inspFont(9, QFont::Normal), hex("#A0A0A0"), this);
    names->addWidget(name);
    names->addWidget(namespaceName);
    row->addLayout(names, 1);
    m_texts << name << namespaceName;

    const qint64 restarts = pod.totalRestarts();
    if (restarts > 0) {
        QLabel *restartText = text(tr("%1\u21A9").arg(restarts), inspFont(9, QFont::Medium), hex("#F87171"), this);
        row->addWidget(restartText, 0, Qt::AlignVCenter);
        m_texts << restartText;
    }

    const QString phase = pod.status ? pod.status->phase.value_or(QStringLiteral("Unknown")) : QStringLiteral("Unknown");
    QLabel *chip = text(phase, inspFont(9, QFont::Medium), m_phase, this);
    QColor chipBackground = m_phase;
    chipBackground.setAlphaF(0.1);
    chip->setContentsMargins(6, 2, 6, 2);
    // A capsule: the radius is half the chip's height.
    chip->setStyleSheet(chip->styleSheet() + QStringLiteral(" background: %1; border-radius: %2px;")
                                                 .arg(rgba(chipBackground))
                                                 .arg(chip->sizeHint().height() / 2));
    row->addWidget(chip, 0, Qt::AlignVCenter);
    m_texts << chip;

    const qsizetype containers = pod.spec && pod.spec->containers ? pod.spec->containers->size() : 0;
    QLabel *count = text(tr("%1 ctr").arg(containers), inspFont(9, QFont::Normal), hex("#6E6E6E"), this);
    row->addWidget(count, 0, Qt::AlignVCenter);
    m_texts << count;
}

QColor PodCompactRow::borderColor() const
{
    QColor border = m_crashLooping ? hex("#F87171") : hex("#34373F");
    border.setAlphaF(m_crashLooping ? 0.4 : 0.5);
    return border;
}

QStringList PodCompactRow::texts() const
{
    QStringList shown;
    for (const QLabel *label : m_texts)
        shown << label->text();
    return shown;
}

void PodCompactRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1-point border lies inside the card's rounded edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 6, 6);
    painter.fillPath(shape, hex("#191A1B"));
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(shape);
}

} // namespace obre

#include "moc_PodCompactRow.cpp"
