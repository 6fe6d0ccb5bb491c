/*
 * Builds a fixed-size sheet of header, log and footer, and runs one chart install behind it. The
 * first show calls startInstall(), which looks up the cluster, checks for its kubeconfig and then
 * asks the service for a stream of events. Events pass through apply(), which lets m_progress
 * interpret them, appends the lines that were added and calls refresh() to redraw badge and
 * buttons from the new state. A failed check skips the stream and writes its error straight into
 * m_progress. Destroying the sheet cancels a stream it holds.
 */
#include "helm/ui/HelmRepoBrandIcon.h"
#include "helm/ui/HelmInstallSheet.h"

#include "helm/catalog/HelmRepositoryBrand.h"
#include "helm/install/HelmInstallService.h"
#include "helm/ui/HelmChartIcon.h"
#include "helm/ui/HelmPanelParts.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace obre {

namespace {

using namespace helmParts::palette;


QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: rgba(255,255,255,0.15);"_s);
    return line;
}

// Returns the row without a parent and hands its layout back through the reference, so the caller
// must add the row to a layout that takes ownership. The style sheet selects by object name, which
// keeps the background from spreading to the widgets placed inside.
QWidget *panelRow(int padH, int padV, QHBoxLayout *&layout)
{
    auto *row = new QWidget;
    row->setObjectName(u"HelmSheetPanel"_s);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(u"#HelmSheetPanel { background: #161B28; }"_s);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(padH, padV, padH, padV);
    return row;
}

} // namespace

// The service is kept as a reference and must outlive the sheet. The inputs are moved into the
// member, so the body reads m_inputs and never the emptied parameter. Widgets created here without
// a parent get one when their layout is installed or they are added to the scroll area.
HelmInstallSheet::HelmInstallSheet(Inputs inputs, HelmInstallService &service, ClusterLookup clusters,
                                   HelmIconCache *icons, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_service(service)
    , m_clusters(std::move(clusters))
    , m_dismiss(std::move(dismiss))
    , m_badge(new QLabel)
    , m_running(new QWidget)
    , m_button(new QToolButton)
    , m_scroll(new QScrollArea)
{
    setObjectName(u"HelmInstallSheet"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#HelmInstallSheet { background: #0D1117; }"_s);
    setFixedSize(540, 400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: icon, title, repository and target, state badge.
    QHBoxLayout *head = nullptr;
    QWidget *header = panelRow(20, 14, head);
    head->setSpacing(12);
    // A chart may have no current version, and a version may have no icon; both cases pass an
    // empty address, leaving the icon widget the repository id to go by.
    const HelmChartVersion *current = m_inputs.chart.current();
    head->addWidget(new HelmChartIcon(current && current->icon ? *current->icon : QString(), m_inputs.chart.repoId,
                                      32, icons));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(helmParts::text(u"Installing "_s + m_inputs.releaseName, 13, QColor(0xE8, 0xE8, 0xE8),
                                      QFont::DemiBold));
    auto *where = new QHBoxLayout;
    where->setSpacing(5);
    where->addWidget(new HelmRepoBrandRow(m_inputs.chart.repoId));
    where->addWidget(helmParts::text(u"/ "_s + m_inputs.chart.name + u"  "_s + m_inputs.version + u"  → "_s
                                         + m_inputs.namespaceName,
                                     10, muted));
    where->addStretch(1);
    titles->addLayout(where);
    head->addLayout(titles, 1);
    head->addWidget(m_badge, 0, Qt::AlignVCenter);
    column->addWidget(header);
    column->addWidget(divider());

    // The log.
    auto *logContent = new QWidget;
    logContent->setObjectName(u"HelmInstallLog"_s);
    logContent->setStyleSheet(u"#HelmInstallLog { background: #0D1117; }"_s);
    m_log = new QVBoxLayout(logContent);
    m_log->setContentsMargins(16, 16, 16, 16);
    m_log->setSpacing(0);
    // The stretch stays the last item of the log and pushes the lines to the top while they are
    // fewer than the view can hold. appendLine() relies on it being there.
    m_log->addStretch(1);
    m_scroll->setWidget(logContent);
    // The content follows the viewport's width, so long lines wrap instead of running out of reach
    // with the horizontal bar switched off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(u"QScrollArea { background: #0D1117; border: none; }"_s);
    column->addWidget(m_scroll, 1);
    // New lines reach the scroll range only once the log's layout has run, after they were added.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_followLog)
            followLog();
    });
    column->addWidget(divider());

    // Footer: the spinner while running, and the button.
    QHBoxLayout *foot = nullptr;
    QWidget *footer = panelRow(20, 12, foot);
    foot->addStretch(1);
    auto *running = new QHBoxLayout(m_running);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(4);
    running->addWidget(helmParts::spinner(12));
    running->addWidget(helmParts::text(u"Running…"_s, 11, muted));
    foot->addWidget(m_running);
    foot->addStretch(1);
    m_cancel = new QToolButton(footer);
    m_cancel->setObjectName(u"HelmInstallCancelButton"_s);
    m_cancel->setText(u"Cancel"_s);
    m_cancel->setFont(helmParts::font(12, QFont::Medium));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(u"QToolButton { color: #E8E8E8; background: rgba(255,255,255,0.06); border: none;"
                            " border-radius: 6px; padding: 7px 16px; }"
                            "QToolButton:disabled { color: #6E6E6E; }"_s);
    connect(m_cancel, &QToolButton::clicked, this, [this] {
        // Disabled at once so that one click sends one cancel. The handler leaves m_progress
        // alone: badge and buttons change when the stream reports an event.
        m_cancel->setEnabled(false);
        if (m_stream)
            m_stream->cancel();
    });
    foot->addWidget(m_cancel);
    m_button->setObjectName(u"HelmInstallSheetButton"_s);
    m_button->setFont(helmParts::font(12, QFont::Medium));
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    foot->addWidget(m_button);
    column->addWidget(footer);
    // Gives the badge and the buttons their texts and looks before any event has arrived.
    refresh();
}

// Closing the sheet, however it goes, ends its install: nothing is left running unseen.
HelmInstallSheet::~HelmInstallSheet()
{
    // Null when the install never got as far as the service, for instance because the cluster was
    // not found.
    if (m_stream)
        m_stream->cancel();
}

void HelmInstallSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show, also after the sheet was hidden; startInstall() itself ignores the
    // repeats.
    startInstall();
}

void HelmInstallSheet::startInstall()
{
    if (m_started)
        return;
    // Set before the checks, so an attempt that fails below counts as started too and showing the
    // sheet again does not repeat it.
    m_started = true;
    // Calling an empty std::function throws, so an unset lookup is treated like a missing record.
    const std::optional<KubernetesClusterRecord> cluster = m_clusters ? m_clusters(m_inputs.clusterId) : std::nullopt;
    if (!cluster) {
        m_progress.fail(u"Cluster record not found"_s,
                        u"Error: cluster not found for id "_s + m_inputs.clusterId.toString(QUuid::WithoutBraces).toUpper());
        // last() needs a non-empty list, so this depends on fail() having left its log line at the
        // end.
        appendLine(m_progress.lines.last());
        refresh();
        return;
    }
    // The check is read here once, so setKubeconfigCheck() has an effect only when called before
    // the first show.
    const bool hasKubeconfig = m_hasKubeconfig ? m_hasKubeconfig(cluster->id)
                                               : QFileInfo::exists(KubeconfigSnapshot::filePath(cluster->id));
    if (!hasKubeconfig) {
        m_progress.fail(HelmInstallError{HelmInstallError::Kind::kubeconfigMissing, {}, 0}.description(),
                        u"Error: kubeconfig not found"_s);
        appendLine(m_progress.lines.last());
        refresh();
        return;
    }
    m_stream = m_service.install({m_inputs.chart, m_inputs.releaseName, m_inputs.namespaceName, m_inputs.version,
                                  *cluster, m_inputs.customValues});
    // Events the stream already holds were added before the sheet was connected. They are replayed
    // in order first, and later ones arrive by the signal; without the loop the log would lack its
    // opening lines.
    for (const HelmInstallEvent &event : m_stream->events())
        apply(event);
    connect(m_stream.get(), &HelmInstallStream::eventAdded, this, &HelmInstallSheet::apply);
}

void HelmInstallSheet::apply(const HelmInstallEvent &event)
{
    // One event may add no line or several. With 3 lines before and 5 after, the loop appends
    // indices 3 and 4 and leaves the labels already shown untouched.
    const qsizetype before = m_progress.lines.size();
    m_progress.handle(event);
    for (qsizetype i = before; i < m_progress.lines.size(); ++i)
        appendLine(m_progress.lines[i]);
    refresh();
    if (m_progress.lines.size() != before) {
        // From now on a change of the scroll range also triggers followLog(). The direct call
        // below may still see the old maximum, as the new labels are not laid out yet.
        m_followLog = true;
        followLog();
    }
}

void HelmInstallSheet::followLog()
{
    // The newest line slides into view (0.1 s, linear) rather than jumping.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    auto *follow = new QPropertyAnimation(bar, "value", bar);
    follow->setDuration(100);
    follow->setEasingCurve(QEasingCurve::Linear);
    follow->setStartValue(bar->value());
    // The target is fixed when the animation starts; a log that grows afterwards needs another
    // call to reach its new end.
    follow->setEndValue(bar->maximum());
    follow->start(QAbstractAnimation::DeleteWhenStopped);
}

void HelmInstallSheet::appendLine(const QString &line)
{
    // The "$ " is added for display alone; the stored line stays without it.
    const bool command = HelmInstallProgress::isCommandLine(line);
    auto *label = helmParts::text(command ? u"$ "_s + line : line, 10,
                                  command ? QColor(0xF9, 0x73, 0x16) : QColor(0x94, 0xA3, 0xB8));
    label->setWordWrap(true);
    label->setContentsMargins(0, 1, 0, 1);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Inserts just before the trailing stretch: with 3 labels and the stretch, count() is 4 and
    // the new label goes to index 3.
    m_log->insertWidget(m_log->count() - 1, label);
}

void HelmInstallSheet::refresh()
{
    const QColor color = QColor::fromRgba(m_progress.badgeColor());
    m_badge->setText(m_progress.badgeText());
    m_badge->setFont(helmParts::font(8, QFont::Bold));
    m_badge->setStyleSheet(u"color: %1; background: %2; border-radius: 3px; padding: 2px 5px;"_s.arg(
        helmParts::rgba(color), helmParts::rgba(color, 0.12)));
    // Spinner and Cancel share one condition, so both disappear as soon as the state is no longer
    // running, while the closing button stays and is enabled by canClose().
    m_running->setVisible(m_progress.state == HelmInstallProgress::State::running);
    m_cancel->setVisible(m_progress.state == HelmInstallProgress::State::running);
    m_button->setText(m_progress.buttonText());
    m_button->setEnabled(m_progress.canClose());
    m_button->setStyleSheet(m_progress.state == HelmInstallProgress::State::succeeded
                                ? u"QToolButton { color: #F97316; background: rgba(249,115,22,0.15); border: none;"
                                  " border-radius: 6px; padding: 7px 16px; }"_s
                                : u"QToolButton { color: #A0A0A0; background: rgba(255,255,255,0.06); border: none;"
                                  " border-radius: 6px; padding: 7px 16px; }"_s);
}

} // namespace obre

#include "moc_HelmInstallSheet.cpp"
