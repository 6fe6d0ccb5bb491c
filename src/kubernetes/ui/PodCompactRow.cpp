#include "kubernetes/ui/PodCompactRow.h"

#include "kubernetes/ui/inspector/InspShapes.h"
#include "kubernetes/ui/inspector/InspText.h"

#include <QFontMetrics>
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

QString phaseText(const kube::Pod &pod)
{
    return pod.status ? pod.status->phase.value_or(QStringLiteral("Unknown")) : QStringLiteral("Unknown");
}

qsizetype containerCount(const kube::Pod &pod)
{
    return pod.spec && pod.spec->containers ? pod.spec->containers->size() : 0;
}

QColor borderOf(bool crashLooping)
{
    QColor border = crashLooping ? hex("#F87171") : hex("#34373F");
    border.setAlphaF(crashLooping ? 0.4 : 0.5);
    return border;
}

void paintCard(QPainter &painter, const QRectF &rect, bool crashLooping)
{
    // The 1-point border lies inside the card's rounded edge.
    const QRectF card = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 6, 6);
    painter.fillPath(shape, hex("#191A1B"));
    painter.setPen(QPen(borderOf(crashLooping), 1));
    painter.drawPath(shape);
}

} // namespace

int podCompactRowHeight()
{
    const int names = QFontMetrics(inspFont(11, QFont::Medium)).height() + 1 + QFontMetrics(inspFont(9)).height();
    return names + 12;
}

void paintPodCompactRow(QPainter &painter, const QRect &rect, const kube::Pod &pod)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool crashLooping = pod.isCrashLooping();
    const QColor phase = podCompactPhaseColor(pod);
    paintCard(painter, QRectF(rect), crashLooping);
    const QRect inner = rect.adjusted(10, 6, -10, -6);
    int right = inner.right() + 1;
    // From the trailing edge: containers, the phase chip, the restarts.
    const auto trailing = [&](const QString &text, const QFont &font, const QColor &color, int padX, int padY,
                              std::optional<QColor> chip) {
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(text) + 2 * padX;
        const int height = metrics.height() + 2 * padY;
        const QRect box(right - width, inner.center().y() - height / 2, width, height);
        if (chip) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*chip);
            painter.drawRoundedRect(QRectF(box), height / 2.0, height / 2.0);
        }
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(box, Qt::AlignCenter, text);
        right = box.left() - 10;
    };
    trailing(QObject::tr("%1 ctr").arg(containerCount(pod)), inspFont(9), hex("#6E6E6E"), 0, 0, std::nullopt);
    QColor chipBackground = phase;
    chipBackground.setAlphaF(0.1);
    trailing(phaseText(pod), inspFont(9, QFont::Medium), phase, 6, 2, chipBackground);
    if (const qint64 restarts = pod.totalRestarts(); restarts > 0)
        trailing(QObject::tr("%1\u21A9").arg(restarts), inspFont(9, QFont::Medium), hex("#F87171"), 0, 0,
                 std::nullopt);

    painter.setPen(Qt::NoPen);
    painter.setBrush(phase);
    painter.drawEllipse(QRectF(inner.left(), inner.center().y() - 2.5, 6, 6));
    const int left = inner.left() + 16;
    const QFont nameFont = inspFont(11, QFont::Medium);
    const QFont namespaceFont = inspFont(9);
    const int nameHeight = QFontMetrics(nameFont).height();
    const QRect nameBox(left, inner.top(), std::max(0, right - left), nameHeight);
    painter.setFont(nameFont);
    painter.setPen(hex("#E8E8E8"));
    // A long name is cut at the card's edge, as in the widget.
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, kube::nameOrEmpty(pod.metadata));
    painter.setFont(namespaceFont);
    painter.setPen(hex("#A0A0A0"));
    painter.drawText(QRect(left, nameBox.bottom() + 2, nameBox.width(), QFontMetrics(namespaceFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, kube::namespaceOrDefault(pod.metadata));
    painter.restore();
}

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

    const QString phase = phaseText(pod);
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

    const qsizetype containers = containerCount(pod);
    QLabel *count = text(tr("%1 ctr").arg(containers), inspFont(9, QFont::Normal), hex("#6E6E6E"), this);
    row->addWidget(count, 0, Qt::AlignVCenter);
    m_texts << count;
}

QColor PodCompactRow::borderColor() const
{
    return borderOf(m_crashLooping);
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
    paintCard(painter, QRectF(rect()), m_crashLooping);
}

} // namespace obre

#include "moc_PodCompactRow.cpp"
