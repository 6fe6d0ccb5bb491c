#include "kubernetes/ui/drawer/KubernetesLogsPanel.h"
#include "platform/ui/DesignFont.h"

#include "core/LocalizedSearch.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/ui/drawer/K8sDrawerPanels.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/K8sLogStreamer.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace obre {

namespace {

const QColor logError(0xF8, 0x71, 0x71);
const QColor logWarn(0xF5, 0x9E, 0x0B);
const QColor logPlain(0xC8, 0xD3, 0xE0);
const QColor live(0x34, 0xC7, 0x59);
// At most this much of a frame goes to adding rows, in slices of this many lines.
constexpr qint64 logFrameBudgetMs = 8;
constexpr qsizetype logFrameSlice = 250;

// A row: 2.5 pt between its wrapped lines, 1 pt above and below.
QTextBlockFormat logRowFormat()
{
    QTextBlockFormat row;
    row.setLineHeight(2.5, QTextBlockFormat::LineDistanceHeight);
    row.setTopMargin(1);
    row.setBottomMargin(1);
    return row;
}

// A turning arc at a share of the platform's 20-point spinner.
QWidget *busyIndicator(double scale, QWidget *parent)
{
    const int size = int(std::lround(20 * scale));
    auto *spinner = new ProgressArc(size, size * 0.8, QColor(0xA0, 0xA0, 0xA0), 80, parent);
    spinner->setObjectName(QStringLiteral("K8sLogsSpinner"));
    return spinner;
}

QLabel *symbolLabel(const QString &symbol, const QColor &tint, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(symbol, tint).pixmap(size, size));
    return label;
}

QLabel *paneText(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 10px; background: transparent;"));
    return label;
}

} // namespace

QStringList logContainerNames(const kube::Pod &pod)
{
    QStringList names;
    if (pod.status && pod.status->containerStatuses)
        for (const kube::ContainerStatus &status : *pod.status->containerStatuses)
            if (status.name)
                names << *status.name;
    if (names.isEmpty() && pod.spec && pod.spec->containers)
        for (const kube::Container &container : *pod.spec->containers)
            names << container.name;
    return names;
}

bool logLineMatches(const QString &line, const QString &search)
{
    return localizedCaseInsensitiveContains(line, search);
}

KubernetesLogsPanel::KubernetesLogsPanel(K8sLogStreamer &streamer, std::function<void()> onStart, QWidget *parent)
    : QWidget(parent)
    , m_streamer(streamer)
    , m_onStart(std::move(onStart))
    , m_picker(new QComboBox(this))
    , m_connecting(new QWidget(this))
    , m_live(new QWidget(this))
    , m_stream(new QToolButton(this))
    , m_searchBar(new QWidget(this))
    , m_searchField(new QLineEdit(m_searchBar))
    , m_clear(new QToolButton(m_searchBar))
    , m_panes(new QStackedWidget(this))
    , m_error(paneText(this))
    , m_reconnect(new QToolButton(this))
    , m_empty(paneText(this))
    , m_list(new QTextEdit(this))
    , m_frame(new QTimer(this))
{
    setObjectName(QStringLiteral("KubernetesLogsPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("K8sLogsToolbar"));
    toolbar->setAttribute(Qt::WA_StyledBackground);
    toolbar->setStyleSheet(
        QStringLiteral("#K8sLogsToolbar { background: #191A1B; border: none; }"));
    HairlineOutline::apply(toolbar, QColor(0x34, 0x37, 0x3F), 0, HairlineOutline::Edges::bottom);
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    m_picker->setMaximumWidth(140);
    row->addWidget(m_picker);
    row->addStretch(1);

    auto *connectingRow = new QHBoxLayout(m_connecting);
    connectingRow->setContentsMargins(0, 0, 0, 0);
    connectingRow->setSpacing(4);
    connectingRow->addWidget(busyIndicator(0.55, m_connecting));
    auto *connectingText = new QLabel(QStringLiteral("Connecting…"), m_connecting);
    connectingText->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 9px;"));
    connectingRow->addWidget(connectingText);
    row->addWidget(m_connecting);

    auto *liveRow = new QHBoxLayout(m_live);
    liveRow->setContentsMargins(0, 0, 0, 0);
    liveRow->setSpacing(4);
    auto *dot = new QLabel(m_live);
    dot->setFixedSize(5, 5);
    dot->setStyleSheet(QStringLiteral("background: #34C759; border-radius: 2px;"));
    liveRow->addWidget(dot);
    auto *liveText = new QLabel(QStringLiteral("Live"), m_live);
    liveText->setStyleSheet(QStringLiteral("color: #34C759; font-size: 9px; font-weight: 600;"));
    liveRow->addWidget(liveText);
    row->addWidget(m_live);

    m_stream->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_stream);
    column->addWidget(toolbar);

    m_searchBar->setObjectName(QStringLiteral("K8sLogsSearchBar"));
    m_searchBar->setAttribute(Qt::WA_StyledBackground);
    m_searchBar->setStyleSheet(QStringLiteral("#K8sLogsSearchBar { background: #0D1117;"
                                              " border: none; }"
                                              "QLineEdit { background: transparent; border: none; color: #E8E8E8;"
                                              " font-size: 10px; }"
                                              "QToolButton { border: none; background: transparent; }"));
    HairlineOutline::apply(m_searchBar, QColor(0x34, 0x37, 0x3F, 77), 0, HairlineOutline::Edges::bottom);
    auto *searchRow = new QHBoxLayout(m_searchBar);
    searchRow->setContentsMargins(10, 5, 10, 5);
    searchRow->setSpacing(4);
    searchRow->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), k8sstyle::tertiary, 9, m_searchBar));
    m_searchField->setPlaceholderText(QStringLiteral("Search logs…"));
    searchRow->addWidget(m_searchField, 1);
    m_clear->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), k8sstyle::tertiary));
    m_clear->setIconSize({9, 9});
    m_clear->setToolTip(QStringLiteral("Clear"));
    searchRow->addWidget(m_clear);
    column->addWidget(m_searchBar);

    m_error->setObjectName(QStringLiteral("K8sLogsError"));
    m_reconnect->setText(QStringLiteral("Reconnect"));
    m_reconnect->setCursor(Qt::PointingHandCursor);
    m_reconnect->setStyleSheet(QStringLiteral("QToolButton { color: #3B82F6; font-size: 10px; font-weight: 600;"
                                              " border: none; background: transparent; }"));
    m_panes->addWidget(k8sCentredPane(
        QStringLiteral("#0D1117"),
        {symbolLabel(QStringLiteral("exclamationmark.triangle"), logError, 18, this), m_error, m_reconnect}, 6,
        m_panes));
    auto *loadingText = paneText(this);
    loadingText->setText(QStringLiteral("Connecting…"));
    m_panes->addWidget(k8sCentredPane(QStringLiteral("#0D1117"), {busyIndicator(0.7, this), loadingText}, 6, m_panes));
    m_empty->setObjectName(QStringLiteral("K8sLogsEmpty"));
    m_panes->addWidget(k8sCentredPane(QStringLiteral("#0D1117"),
                                      {symbolLabel(QStringLiteral("scroll"), k8sstyle::tertiary, 20, this), m_empty},
                                      6, m_panes));
    m_list->setObjectName(QStringLiteral("K8sDrawerLogView"));
    m_list->setReadOnly(true);
    m_list->setTextInteractionFlags(Qt::NoTextInteraction);
    m_list->setContextMenuPolicy(Qt::NoContextMenu);
    m_list->setLineWrapMode(QTextEdit::WidgetWidth);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral("QTextEdit { background: #0A0E14; color: #C8D3E0; border: none;"
                                         " font-size: %1; padding: 0 8px; }").arg(designFontSizeValue(10.5)));
    m_panes->addWidget(m_list);
    column->addWidget(m_panes, 1);

    connect(m_stream, &QToolButton::clicked, this, [this] {
        if (m_streamer.isStreaming() || m_streamer.isLoading())
            m_streamer.stop();
        else if (m_onStart)
            m_onStart();
    });
    connect(m_reconnect, &QToolButton::clicked, this, [this] {
        if (m_onStart)
            m_onStart();
    });
    connect(m_picker, &QComboBox::activated, this, &KubernetesLogsPanel::chooseContainer);
    connect(m_searchField, &QLineEdit::textChanged, this, &KubernetesLogsPanel::setSearch);
    connect(m_clear, &QToolButton::clicked, this, [this] { setSearch(QString()); });
    connect(&m_streamer, &K8sLogStreamer::stateChanged, this, &KubernetesLogsPanel::refresh);
    m_frame->setSingleShot(true);
    m_frame->setInterval(16);
    connect(m_frame, &QTimer::timeout, this, [this] { appendPending(false); });
    connect(&m_streamer, &K8sLogStreamer::linesAppended, this, &KubernetesLogsPanel::appendLines);
    connect(&m_streamer, &K8sLogStreamer::linesDropping, this, &KubernetesLogsPanel::dropLines);
    setContainers({}, {});
    rebuildList();
    refresh();
}

void KubernetesLogsPanel::setContainers(const QStringList &names, const QString &selected)
{
    m_selected = selected;
    m_picker->clear();
    m_picker->addItems(names);
    m_picker->setCurrentIndex(int(names.indexOf(selected)));
    m_picker->setVisible(names.size() >= 2);
}

void KubernetesLogsPanel::chooseContainer(int index)
{
    const QString name = m_picker->itemText(index);
    if (name == m_selected)
        return;
    m_selected = name;
    // An open stream follows the new container; an idle one waits for "Stream".
    if ((m_streamer.isStreaming() || m_streamer.isLoading()) && m_onStart)
        m_onStart();
}

void KubernetesLogsPanel::setSearch(const QString &text)
{
    if (m_searchField->text() != text)
        m_searchField->setText(text); // comes back here through textChanged
    if (m_search == text)
        return;
    m_search = text;
    m_clear->setVisible(!m_search.isEmpty());
    rebuildList();
}

KubernetesLogsPanel::Pane KubernetesLogsPanel::pane() const
{
    if (!m_streamer.error().isEmpty())
        return Pane::error;
    if (m_streamer.isLoading())
        return Pane::loading;
    if (m_streamer.entries().isEmpty())
        return Pane::empty;
    return Pane::list;
}

QString KubernetesLogsPanel::statusText() const
{
    if (m_streamer.isLoading())
        return QStringLiteral("Connecting…");
    return m_streamer.isStreaming() ? QStringLiteral("Live") : QString();
}

QString KubernetesLogsPanel::emptyText() const
{
    return m_empty->text();
}

QString KubernetesLogsPanel::errorText() const
{
    return m_error->text();
}

void KubernetesLogsPanel::refresh()
{
    const bool open = m_streamer.isStreaming() || m_streamer.isLoading();
    m_stream->setText(open ? QStringLiteral("Stop") : QStringLiteral("Stream"));
    const QColor tint = m_streamer.isStreaming() ? logError : live;
    if (tint != m_tint) {
        m_tint = tint;
        m_stream->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; font-size: 9px;"
                                               " font-weight: 600; border: none; border-radius: 4px;"
                                               " padding: 2px 6px; }")
                                    .arg(tint.name(), k8sstyle::css(tint, 0.12)));
    }
    m_connecting->setVisible(m_streamer.isLoading());
    m_live->setVisible(!m_streamer.isLoading() && m_streamer.isStreaming());
    m_searchBar->setVisible(!m_streamer.entries().isEmpty());
    m_clear->setVisible(!m_search.isEmpty());
    m_error->setText(m_streamer.error());
    m_empty->setText(m_streamer.isStreaming() ? QStringLiteral("Waiting for log output…")
                                              : QStringLiteral("Press Stream to load logs"));
    m_panes->setCurrentIndex(int(pane()));
    if (m_streamer.isLoading() && (m_shown > 0 || m_rendered > 0))
        rebuildList(); // a start cleared the lines
}

void KubernetesLogsPanel::dropLines(qsizetype count)
{
    // Only rows already in the list go; dropped lines still waiting for a frame are simply skipped.
    const qsizetype rendered = std::min(count, m_rendered);
    m_rendered -= rendered;
    const QList<K8sLogLine> &entries = m_streamer.entries();
    qsizetype shown = 0;
    for (qsizetype i = 0; i < rendered && i < entries.size(); ++i)
        shown += logLineMatches(entries.at(i).text, m_search) ? 1 : 0;
    if (shown == 0)
        return;
    if (shown >= m_shown) {
        m_list->clear();
        m_shown = 0;
        return;
    }
    QTextCursor cursor(m_list->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, int(shown));
    cursor.removeSelectedText();
    cursor.endEditBlock();
    m_shown -= shown;
}

void KubernetesLogsPanel::rebuildList()
{
    m_list->clear();
    m_shown = 0;
    m_rendered = 0;
    m_frame->stop();
    appendPending(true);
}

void KubernetesLogsPanel::appendLines(qsizetype from)
{
    m_rendered = std::min(m_rendered, from);
    // Lines arrive in many small batches; the list takes them once per frame.
    if (!m_frame->isActive())
        m_frame->start();
}

void KubernetesLogsPanel::appendPending(bool rebuilt)
{
    const QList<K8sLogLine> &entries = m_streamer.entries();
    QElapsedTimer clock;
    clock.start();
    QTextCursor cursor(m_list->document());
    cursor.movePosition(QTextCursor::End);
    bool newestShown = false;
    // One edit block per slice: the document lays the slice out once, not row by row.
    while (m_rendered < entries.size() && clock.elapsed() < logFrameBudgetMs) {
        const qsizetype end = std::min(entries.size(), m_rendered + logFrameSlice);
        cursor.beginEditBlock();
        for (; m_rendered < end; ++m_rendered) {
            const K8sLogLine &line = entries.at(m_rendered);
            const bool shown = logLineMatches(line.text, m_search);
            newestShown = shown;
            if (!shown)
                continue;
            QTextCharFormat format;
            format.setForeground(line.isError ? logError : line.isWarn ? logWarn : logPlain);
            if (m_shown++ > 0)
                cursor.insertBlock(logRowFormat());
            else
                cursor.setBlockFormat(logRowFormat());
            cursor.insertText(line.text, format);
        }
        cursor.endEditBlock();
    }
    // A burst larger than a frame's share goes on in the next frame.
    if (m_rendered < entries.size())
        m_frame->start();
    // The list follows the newest line, unless a search hides it.
    if (newestShown || rebuilt)
        m_list->verticalScrollBar()->setValue(m_list->verticalScrollBar()->maximum());
    refresh();
}

} // namespace obre

#include "moc_KubernetesLogsPanel.cpp"
