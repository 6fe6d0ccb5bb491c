/*
 * Shows a cluster's health as one of three faces in a stacked widget: the list of issues, a
 * progress bar during evaluation, or a card with a message. reload picks the face from the number
 * of issues and the cluster's state; it runs once at construction and again whenever the issue
 * list or the workspace's cluster signals a change. The list face is emptied and refilled, the
 * evaluating face stays as built, and a card is made anew on each reload that calls for one.
 */
#include "kubernetes/ui/K8sClusterIssuesPanel.h"

#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/ui/K8sIssueRow.h"
#include "kubernetes/ui/K8sWorkspaceState.h"
#include "kubernetes/ui/K8sWorkspaceStyle.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace obre {

// The workspace state and the issue list are held by reference and must outlive the panel.
// showDiagnostics may be empty.
K8sClusterIssuesPanel::K8sClusterIssuesPanel(K8sWorkspaceState &state, KubernetesIssueList &issues,
                                             std::function<void()> showDiagnostics, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_issues(issues)
    , m_showDiagnostics(std::move(showDiagnostics))
    , m_faces(new QStackedWidget(this))
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_card(new QWidget)
{
    setObjectName(QStringLiteral("K8sClusterIssuesPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_faces);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_listLayout->setContentsMargins(14, 10, 14, 10);
    m_listLayout->setSpacing(6);
    scroll->setWidget(m_list);
    m_faces->addWidget(scroll);

    auto *evaluating = new QWidget;
    auto *evaluatingColumn = new QVBoxLayout(evaluating);
    evaluatingColumn->setSpacing(10);
    evaluatingColumn->addStretch(1);
    auto *progress = new QProgressBar(evaluating);
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    progress->setRange(0, 0);
    progress->setFixedSize(120, 4);
    progress->setTextVisible(false);
    evaluatingColumn->addWidget(progress, 0, Qt::AlignHCenter);
    auto *evaluatingText = new QLabel(QStringLiteral("Evaluating cluster health…"), evaluating);
    evaluatingText->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 12px; font-weight: 500;"));
    evaluatingColumn->addWidget(evaluatingText, 0, Qt::AlignHCenter);
    evaluatingColumn->addStretch(1);
    m_faces->addWidget(evaluating);
    // The order of adding fixes the indexes reload uses: 0 for the list, 1 for the evaluating
    // face. m_card starts as an empty widget, so the first real card has something to replace.
    m_faces->addWidget(m_card);

    connect(&m_issues, &KubernetesIssueList::changed, this, &K8sClusterIssuesPanel::reload);
    connect(&m_state, &K8sWorkspaceState::clusterChanged, this, &K8sClusterIssuesPanel::reload);
    // The signals report only later changes, so the first face is chosen here.
    reload();
}

QStringList K8sClusterIssuesPanel::listedTitles() const
{
    return m_listedTitles;
}

void K8sClusterIssuesPanel::reload()
{
    const QList<KubernetesIssueRef> issues = m_issues.issuesOf(m_state.clusterId());
    m_shown = clusterHealthState(issues.size(), m_state.clusterState());
    m_listedTitles.clear();
    // Cleared before the early returns, so that it is set only when the face just chosen has the
    // button.
    m_diagnostics = nullptr;
    if (m_shown == ClusterHealthPanelState::issuesListed) {
        // takeAt hands over the item but leaves its widget alive, so both are deleted, the widget
        // first because it is reached through the item. The closing stretch has no widget, and
        // deleting null does nothing.
        while (QLayoutItem *item = m_listLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const KubernetesIssueRef &issue : issues) {
            m_listLayout->addWidget(new K8sIssueRow(issue));
            // Titles follow the order of the rows, and stay empty when another face is shown.
            m_listedTitles.append(issue.title);
        }
        m_listLayout->addStretch(1);
        m_faces->setCurrentIndex(0);
        return;
    }
    if (m_shown == ClusterHealthPanelState::evaluating) {
        m_faces->setCurrentIndex(1);
        return;
    }
    // The dereference relies on clusterHealthCard having a card for every state that gets this
    // far; issuesListed and evaluating have already returned.
    const ClusterHealthCard card = *clusterHealthCard(m_shown);
    auto *face = new QWidget;
    auto *column = new QVBoxLayout(face);
    column->setSpacing(8);
    column->addStretch(1);
    auto *icon = new QLabel(face);
    icon->setPixmap(Symbols::icon(card.symbol, card.color).pixmap(24, 24));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(card.title, face);
    title->setObjectName(QStringLiteral("K8sHealthCardTitle"));
    title->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 13px; font-weight: 600;"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *message = new QLabel(card.message, face);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    message->setFixedWidth(360);
    message->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 11px;"));
    // Every line of the message shows, however many it wraps to.
    message->ensurePolished();
    // Measured at the same 360 as the fixed width. Polishing first applies the style sheet, so the
    // height is that of the 11px font.
    message->setMinimumHeight(message->heightForWidth(360));
    column->addWidget(message, 0, Qt::AlignHCenter);
    if (card.showsDiagnostics) {
        column->addSpacing(4);
        m_diagnostics = new QPushButton(Symbols::icon(QStringLiteral("stethoscope"), k8sstyle::accent),
                                        QStringLiteral("View diagnostics"), face);
        m_diagnostics->setIconSize({10, 10});
        m_diagnostics->setCursor(Qt::PointingHandCursor);
        m_diagnostics->setStyleSheet(
            QStringLiteral("QPushButton { color: #3B82F6; font-size: 11px; font-weight: 500;"
                           " padding: 6px 12px; background: %1; border: 0.5px solid %2;"
                           " border-radius: 6px; }")
                .arg(k8sstyle::css(k8sstyle::accent, 0.1), k8sstyle::css(k8sstyle::accent, 0.3)));
        connect(m_diagnostics, &QPushButton::clicked, this, [this] {
            // Calling an empty std::function would throw, so without a callback the click does
            // nothing.
            if (m_showDiagnostics)
                m_showDiagnostics();
        });
        column->addWidget(m_diagnostics, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    // removeWidget takes the old card out of the stack without deleting it. deleteLater then waits
    // for the event loop, which matters if reload is reached from a click on that card's own
    // button.
    m_faces->removeWidget(m_card);
    m_card->deleteLater();
    // Remembered so that the next reload replaces this card and the stack never holds more than
    // one.
    m_card = face;
    m_faces->addWidget(m_card);
    m_faces->setCurrentWidget(m_card);
}

} // namespace obre

#include "moc_K8sClusterIssuesPanel.cpp"
