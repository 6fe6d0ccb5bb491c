#include "monitoring/ui/HealthCheckSheet.h"

#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace obre {

namespace {

QColor sheetStatusColour(HealthStatus status)
{
    switch (status) {
    case HealthStatus::healthy:
        return {0x34, 0xC7, 0x59};
    case HealthStatus::warning:
        return {0xFB, 0xBF, 0x24};
    case HealthStatus::critical:
        return {0xFC, 0x81, 0x81};
    case HealthStatus::unknown:
        break;
    }
    return {0xA0, 0xA0, 0xA0};
}

QString sheetStatusSymbol(HealthStatus status)
{
    switch (status) {
    case HealthStatus::healthy:
        return QStringLiteral("checkmark.circle.fill");
    case HealthStatus::warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case HealthStatus::critical:
        return QStringLiteral("xmark.circle.fill");
    case HealthStatus::unknown:
        break;
    }
    return QStringLiteral("questionmark.circle");
}

QLabel *sheetText(const QString &value, int size, const QString &colour, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; %3")
                             .arg(colour)
                             .arg(size)
                             .arg(bold ? QStringLiteral("font-weight: 600;") : QString()));
    return label;
}

QWidget *sheetStatusRow(HealthStatus status, const QString &title, const QString &message, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    auto *icon = new QLabel(row);
    icon->setPixmap(Symbols::icon(sheetStatusSymbol(status), sheetStatusColour(status)).pixmap(14, 14));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(sheetText(title, 12, QStringLiteral("#E8E8E8"), row, true));
    if (!message.isEmpty())
        texts->addWidget(sheetText(message, 11, QStringLiteral("#A0A0A0"), row));
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

HealthCheckSheet::HealthCheckSheet(std::function<void()> onDismiss, QWidget *parent)
    : QDialog(parent)
    , m_onDismiss(std::move(onDismiss))
{
    setWindowTitle(QStringLiteral("Health Check"));
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("HealthCheckSheet"));
    setStyleSheet(QStringLiteral("#HealthCheckSheet { background: #232427; }"));
    setMinimumWidth(380);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(sheetText(QStringLiteral("Health Check"), 14, QStringLiteral("#E8E8E8"), this, true));
    header->addStretch(1);
    auto *close = new QToolButton(this);
    close->setIcon(Symbols::icon(QStringLiteral("xmark"), QColor(0xA0, 0xA0, 0xA0)));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &HealthCheckSheet::reject);
    header->addWidget(close);
    column->addLayout(header);
    m_column = column;
    column->addStretch(1);
}

void HealthCheckSheet::present(const std::optional<HealthCheckReport> &report, bool isRunning)
{
    delete m_bodyHost;
    m_bodyHost = new QWidget(this);
    m_column->insertWidget(1, m_bodyHost);
    auto *body = new QVBoxLayout(m_bodyHost);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(6);
    QWidget *host = m_bodyHost;
    const auto fit = qScopeGuard([this] {
        m_bodyHost->show();
        adjustSize();
    });
    if (isRunning) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new ProgressArc(16, 12, QColor(0xA0, 0xA0, 0xA0), 80, host));
        row->addWidget(sheetText(QStringLiteral("Checking\u2026"), 12, QStringLiteral("#A0A0A0"), host));
        row->addStretch(1);
        body->addLayout(row);
        return;
    }
    if (!report) {
        body->addWidget(sheetText(QStringLiteral("No report available."), 12, QStringLiteral("#A0A0A0"), host));
        return;
    }
    body->addWidget(sheetStatusRow(report->overallStatus,
                                report->targetName + QStringLiteral(" \u00B7 ")
                                    + healthStatuses.displayName(report->overallStatus),
                                report->summary, host));
    auto *line = new QFrame(host);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #34373F;"));
    body->addWidget(line);
    for (const HealthCheckItem &item : report->checks)
        body->addWidget(sheetStatusRow(item.status, item.title, item.message, host));
}

QStringList HealthCheckSheet::bodyLines() const
{
    QStringList lines;
    if (!m_bodyHost)
        return lines;
    for (const QLabel *label : m_bodyHost->findChildren<QLabel *>())
        if (!label->text().isEmpty() && label->text() != u"Health Check")
            lines << label->text();
    return lines;
}

void HealthCheckSheet::reject()
{
    QDialog::reject();
    if (m_onDismiss)
        m_onDismiss();
}

} // namespace obre

#include "moc_HealthCheckSheet.cpp"
