#include "kubernetes/ui/diagnostics/K8sConnectionDiagnosticsView.h"

#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/ui/diagnostics/K8sDiagnosticsStyle.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

using namespace k8sdiag;

namespace {

struct SeverityStyle {
    QString symbol;
    QColor color;
};

SeverityStyle styleOf(K8sConnectionEventSeverity severity)
{
    switch (severity) {
    case K8sConnectionEventSeverity::info:
        return {QStringLiteral("info.circle"), tertiaryText};
    case K8sConnectionEventSeverity::warning:
        return {QStringLiteral("exclamationmark.triangle.fill"), warning};
    case K8sConnectionEventSeverity::error:
        return {QStringLiteral("xmark.circle.fill"), error};
    }
    return {};
}

QWidget *eventRow(const K8sConnectionEvent &event)
{
    auto *row = new QWidget;
    setBackground(
        row, event.severity == K8sConnectionEventSeverity::error ? rgba(error, 0.04) : QStringLiteral("transparent"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 7, 16, 7);
    layout->setSpacing(10);
    const SeverityStyle style = styleOf(event.severity);
    auto *symbol = new QLabel;
    symbol->setPixmap(Symbols::icon(style.symbol, style.color).pixmap(11, 11));
    symbol->setFixedWidth(14);
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    symbol->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(symbol, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    QLabel *stage = label(event.stage.toUpper(), 8,
                          QColor(style.color.red(), style.color.green(), style.color.blue(), 230), QFont::DemiBold);
    QFont stageFont = stage->font();
    stageFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    stage->setFont(stageFont);
    heading->addWidget(stage);
    heading->addWidget(
        label(event.timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss")), 8, QColor(0x6E, 0x6E, 0x6E, 153)));
    heading->addStretch();
    column->addLayout(heading);
    QLabel *message =
        label(event.message, 11,
              event.severity == K8sConnectionEventSeverity::info ? QColor(0xE8, 0xE8, 0xE8, 217) : primaryText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(message);
    if (event.remediation) {
        QLabel *remediation = label(*event.remediation, 10, tertiaryText);
        remediation->setWordWrap(true);
        remediation->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(remediation);
    }
    if (event.command)
        column->addWidget(commandLine(*event.command, QStringLiteral("Copy command")));
    if (event.docsURL) {
        const QUrl url(*event.docsURL, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) {
            QPushButton *docs =
                symbolButton(QStringLiteral("arrow.up.right.square"), QStringLiteral("Open docs"), accent, 10);
            docs->setIconSize(QSize(9, 9)); // a 9-point symbol beside the 10-point text
            QObject::connect(docs, &QPushButton::clicked, docs, [url] { QDesktopServices::openUrl(url); });
            column->addWidget(docs, 0, Qt::AlignLeft);
        }
    }
    layout->addLayout(column, 1);
    return row;
}

bool matches(const K8sConnectionEvent &event, const QString &search)
{
    if (search.isEmpty())
        return true;
    const QString needle = search.toLower();
    return event.message.toLower().contains(needle) || event.stage.toLower().contains(needle)
        || (event.remediation && event.remediation->toLower().contains(needle))
        || (event.command && event.command->toLower().contains(needle));
}

} // namespace

K8sConnectionDiagnosticsView::K8sConnectionDiagnosticsView(QUuid clusterId, K8sConnectionDiagnostics &log,
                                                           std::function<void()> onClose, std::function<void()> onRetry,
                                                           QWidget *parent)
    : QWidget(parent)
    , m_clusterId(clusterId)
    , m_onClose(std::move(onClose))
    , m_onRetry(std::move(onRetry))
    , m_log(&log)
{
    setFixedSize(560, 520);
    setBackground(this, rgba(background));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget;
    header->setFixedHeight(52);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 16, 0);
    headerRow->setSpacing(10);
    auto *symbol = new QLabel;
    symbol->setPixmap(Symbols::icon(QStringLiteral("stethoscope"), accent).pixmap(14, 14));
    headerRow->addWidget(symbol);
    auto *titleBox = new QWidget;
    auto *titles = new QVBoxLayout(titleBox);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(1);
    titles->addWidget(label(QStringLiteral("Connection Updates"), 13, primaryText, QFont::DemiBold));
    m_clusterName = new ElidedLabel;
    m_clusterName->setElideMode(Qt::ElideMiddle);
    m_clusterName->setFont(k8sdiag::font(11));
    m_clusterName->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(secondaryText)));
    titles->addWidget(m_clusterName);
    headerRow->addWidget(titleBox, 1, Qt::AlignVCenter);
    headerRow->addStretch();
    QPushButton *close = symbolButton(QStringLiteral("xmark"), {}, secondaryText, 11);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    headerRow->addWidget(close);
    layout->addWidget(header);
    layout->addWidget(dividerLine());

    auto *filter = new QWidget;
    setBackground(filter, rgba(background, 0.5));
    auto *filterRow = new QHBoxLayout(filter);
    filterRow->setContentsMargins(10, 6, 10, 6);
    filterRow->setSpacing(5);
    auto *glass = new QLabel;
    glass->setPixmap(Symbols::icon(QStringLiteral("magnifyingglass"), tertiaryText).pixmap(10, 10));
    filterRow->addWidget(glass);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Filter updates…"));
    m_search->setFrame(false);
    m_search->setFont(k8sdiag::font(11));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; }").arg(rgba(primaryText)));
    filterRow->addWidget(m_search, 1);
    m_clear = symbolButton(QStringLiteral("xmark.circle.fill"), {}, tertiaryText, 10);
    m_clear->hide();
    connect(m_clear, &QPushButton::clicked, this, [this] { m_search->clear(); });
    filterRow->addWidget(m_clear);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        rebuild();
    });
    layout->addWidget(filter);
    layout->addWidget(dividerLine(0.5));

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_rows = new QWidget;
    setBackground(m_rows, rgba(background));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 4, 0, 4);
    m_rowsLayout->setSpacing(0);
    m_scroll->setWidget(m_rows);
    layout->addWidget(m_scroll, 1);
    m_follow = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", this);
    const Motion follow = Motion::easeInOut(0.35);
    m_follow->setDuration(follow.durationMs);
    m_follow->setEasingCurve(follow.easing());
    // Glides to the newest row once the new rows are laid out and have grown the list.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (!m_followPending || maximum == 0)
            return;
        m_followPending = false;
        QScrollBar *bar = m_scroll->verticalScrollBar();
        m_follow->stop();
        m_follow->setStartValue(bar->value());
        m_follow->setEndValue(maximum);
        m_follow->start();
    });
    layout->addWidget(dividerLine());

    auto *footer = new QWidget;
    setBackground(footer, rgba(background, 0.5));
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 12, 16, 12);
    footerRow->setSpacing(8);
    m_copyAll = copyChip(QStringLiteral("Copy diagnostics"), [this] { return m_log->diagnosticsText(m_clusterId); });
    m_copyAll->setIconSize(QSize(10, 10)); // as Retry's arrow beside it
    footerRow->addWidget(m_copyAll);
    footerRow->addStretch();
    if (m_onRetry) {
        QPushButton *retry = retryChip();
        connect(retry, &QPushButton::clicked, this, [this] { m_onRetry(); });
        footerRow->addWidget(retry);
    }
    layout->addWidget(footer);

    connect(m_log, &K8sConnectionDiagnostics::eventsChanged, this, [this](const QUuid &id) {
        if (id == m_clusterId)
            rebuild();
    });
    rebuild();
}

void K8sConnectionDiagnosticsView::setSearch(const QString &text)
{
    m_search->setText(text);
}

void K8sConnectionDiagnosticsView::rebuild()
{
    const QString name = m_log->clusterName(m_clusterId);
    m_clusterName->setFullText(name.isEmpty() ? QStringLiteral("Cluster") : name);
    const QList<K8sConnectionEvent> events = m_log->events(m_clusterId);
    const QString search = m_search->text();
    QList<const K8sConnectionEvent *> shown;
    QSet<QUuid> shownIds;
    for (const K8sConnectionEvent &event : events)
        if (matches(event, search)) {
            shown.append(&event);
            shownIds.insert(event.id);
        }
    // Rows that stay are only taken out of the column and put back in order.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0))
        delete item;
    for (auto it = m_rowById.begin(); it != m_rowById.end();) {
        if (shownIds.contains(it.key()) && it.value()) {
            ++it;
            continue;
        }
        delete it.value().data();
        it = m_rowById.erase(it);
    }
    for (const K8sConnectionEvent *event : std::as_const(shown)) {
        QPointer<QWidget> &row = m_rowById[event->id];
        if (!row) {
            row = new QWidget(m_rows);
            auto *stack = new QVBoxLayout(row);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
            stack->addWidget(eventRow(*event));
            stack->addWidget(dividerLine(0.12));
        }
        m_rowsLayout->addWidget(row);
    }
    if (!m_empty) {
        m_empty = label(QString(), 11, tertiaryText, QFont::Normal, m_rows);
        m_empty->setAlignment(Qt::AlignHCenter);
        m_empty->setContentsMargins(0, 40, 0, 0);
    }
    m_empty->setText(search.isEmpty() ? QStringLiteral("No updates yet.")
                                      : QStringLiteral("No updates match “%1”.").arg(search));
    m_empty->setVisible(shown.isEmpty());
    m_rowsLayout->addWidget(m_empty);
    m_rowsLayout->addStretch();
    m_lastShownRow = shown.isEmpty() ? nullptr : m_rowById.value(shown.last()->id);
    QList<QUuid> shownOrder;
    shownOrder.reserve(shown.size());
    for (const K8sConnectionEvent *event : std::as_const(shown))
        shownOrder.append(event->id);
    const bool sameRows = shownOrder == m_shownOrder;
    m_shownOrder = std::move(shownOrder);
    // Follow the newest step when the count changes. New rows grow the list, and the range
    // change glides to its end; a step the filter hides changes no range, so the list goes
    // to the last row shown from here.
    m_followPending = m_lastCount >= 0 && events.size() != m_lastCount && !shown.isEmpty();
    m_lastCount = events.size();
    if (m_followPending && sameRows)
        QMetaObject::invokeMethod(this, &K8sConnectionDiagnosticsView::followLastShownRow, Qt::QueuedConnection);
}

void K8sConnectionDiagnosticsView::followLastShownRow()
{
    if (!m_followPending || !m_lastShownRow)
        return;
    m_followPending = false;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int target = std::clamp(m_lastShownRow->geometry().bottom() + 1 - m_scroll->viewport()->height(),
                                  bar->minimum(), bar->maximum());
    if (target == bar->value())
        return;
    m_follow->stop();
    m_follow->setStartValue(bar->value());
    m_follow->setEndValue(target);
    m_follow->start();
}

} // namespace obre

#include "moc_K8sConnectionDiagnosticsView.cpp"
