#include "kubernetes/ui/overview/K8sClusterIssuesPanel.h"

#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/ui/overview/K8sIssueRow.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/K8sClusterIssueModel.h"
#include "platform/ui/Color.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

K8sClusterIssuesPanel::K8sClusterIssuesPanel(K8sWorkspaceState &state, KubernetesIssueList &issues,
                                             std::function<void()> showDiagnostics, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_issues(issues)
    , m_showDiagnostics(std::move(showDiagnostics))
    , m_faces(new QStackedWidget(this))
    , m_model(new K8sClusterIssueModel(this))
    , m_list(new QListView)
    , m_card(new QWidget)
{
    setObjectName(QStringLiteral("K8sClusterIssuesPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_faces);

    // Cards 6 apart (3 around each), 14 in from the sides and 10 from the ends.
    m_list->setObjectName(QStringLiteral("K8sClusterIssueList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new K8sIssueRow(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSpacing(3);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; padding: 7px 11px; }"));
    m_list->viewport()->setAutoFillBackground(false);
    m_faces->addWidget(m_list);

    auto *evaluating = new QWidget;
    auto *evaluatingColumn = new QVBoxLayout(evaluating);
    evaluatingColumn->setSpacing(10);
    evaluatingColumn->addStretch(1);
    m_evaluatingColumn = evaluatingColumn;
    auto *evaluatingText = new QLabel(QStringLiteral("Evaluating cluster health…"), evaluating);
    evaluatingText->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 12px; font-weight: 500;"));
    evaluatingColumn->addWidget(evaluatingText, 0, Qt::AlignHCenter);
    evaluatingColumn->addStretch(1);
    m_faces->addWidget(evaluating);
    m_faces->addWidget(m_card);

    connect(&m_issues, &KubernetesIssueList::clusterIssuesChanged, this, [this](const QUuid &cluster) {
        if (cluster == m_state.clusterId())
            reload();
    });
    connect(&m_state, &K8sWorkspaceState::clusterChanged, this, &K8sClusterIssuesPanel::reload);
    reload();
}

QStringList K8sClusterIssuesPanel::listedTitles() const
{
    if (m_shown != ClusterHealthPanelState::issuesListed)
        return {};
    QStringList titles;
    for (const KubernetesIssueRef &issue : m_model->issues())
        titles.append(issue.title);
    return titles;
}

void K8sClusterIssuesPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_reloadWhenShown)
        reload();
}

// The spinner turns only while its face shows: it is made for it and goes with it.
void K8sClusterIssuesPanel::showSpinner(bool shown)
{
    if (shown == bool(m_spinner))
        return;
    if (!shown) {
        delete m_spinner;
        return;
    }
    // The small indeterminate spinner, as the other small progress marks are drawn.
    m_spinner = new ProgressArc(16, 12, QColor(0xA0, 0xA0, 0xA0), 80);
    m_spinner->setObjectName(QStringLiteral("K8sHealthEvaluatingProgress"));
    m_evaluatingColumn->insertWidget(1, m_spinner, 0, Qt::AlignHCenter);
}

void K8sClusterIssuesPanel::reload()
{
    // Behind another page of a shown window, a rescan's thousands of issues wait until it is back.
    if (!isVisible() && window()->isVisible()) {
        m_reloadWhenShown = true;
        return;
    }
    m_reloadWhenShown = false;
    QList<KubernetesIssueRef> issues = m_issues.issuesOf(m_state.clusterId());
    m_shown = clusterHealthState(issues.size(), m_state.clusterState());
    showSpinner(m_shown == ClusterHealthPanelState::evaluating);
    m_diagnostics = nullptr;
    m_message = nullptr;
    if (m_shown == ClusterHealthPanelState::issuesListed) {
        // A changed list keeps the place the user scrolled to.
        const int scrolled = m_list->verticalScrollBar()->value();
        m_model->setIssues(std::move(issues));
        m_list->verticalScrollBar()->setValue(scrolled);
        m_faces->setCurrentIndex(0);
        return;
    }
    m_model->setIssues({});
    if (m_shown == ClusterHealthPanelState::evaluating) {
        m_faces->setCurrentIndex(1);
        return;
    }
    const ClusterHealthCard card = *clusterHealthCard(m_shown);
    auto *face = new QWidget;
    // The message's width follows the panel's (fitMessage), so it must not hold the panel wide.
    face->setMinimumWidth(1);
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
    message->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 11px;"));
    message->ensurePolished();
    column->addWidget(message, 0, Qt::AlignHCenter);
    m_message = message;
    if (card.showsDiagnostics) {
        column->addSpacing(4);
        // The label is a row of its own: a button's icon stands a fixed 4 pixels off its text,
        // and the symbol is 5 points from the words.
        m_diagnostics = new QPushButton(face);
        m_diagnostics->setAccessibleName(QStringLiteral("View diagnostics"));
        m_diagnostics->setCursor(Qt::PointingHandCursor);
        m_diagnostics->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 6px; }")
                                         .arg(k8sstyle::css(k8sstyle::accent, 0.1)));
        auto *label = new QHBoxLayout(m_diagnostics);
        label->setContentsMargins(12, 6, 12, 6);
        label->setSpacing(5);
        auto *symbol = new QLabel(m_diagnostics);
        symbol->setObjectName(QStringLiteral("K8sDiagnosticsSymbol"));
        symbol->setPixmap(Symbols::icon(QStringLiteral("stethoscope"), k8sstyle::accent).pixmap(10, 10));
        symbol->setFixedSize(10, 10);
        auto *words = new QLabel(QStringLiteral("View diagnostics"), m_diagnostics);
        words->setStyleSheet(QStringLiteral("color: #3B82F6; font-size: 11px; font-weight: 500; background: transparent;"));
        for (QLabel *piece : {symbol, words}) {
            piece->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->addWidget(piece, 0, Qt::AlignVCenter);
        }
        m_diagnostics->setFixedSize(label->sizeHint());
        HairlineOutline::apply(m_diagnostics, Color::withOpacity(k8sstyle::accent, 0.3), 6);
        connect(m_diagnostics, &QPushButton::clicked, this, [this] {
            if (m_showDiagnostics)
                m_showDiagnostics();
        });
        column->addWidget(m_diagnostics, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    m_faces->removeWidget(m_card);
    m_card->deleteLater();
    m_card = face;
    m_faces->addWidget(m_card);
    m_faces->setCurrentWidget(m_card);
    fitMessage();
}

void K8sClusterIssuesPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitMessage();
}

void K8sClusterIssuesPanel::fitMessage()
{
    if (!m_message)
        return;
    // Beside an open inspector the panel can be narrower than the message: it wraps to the
    // width there is, and every line of it still shows.
    const QMargins margins = m_card->layout()->contentsMargins();
    const int width = std::clamp(this->width() - margins.left() - margins.right(), 1, 360);
    m_message->setFixedWidth(width);
    m_message->setMinimumHeight(m_message->heightForWidth(width));
}

} // namespace obre

#include "moc_K8sClusterIssuesPanel.cpp"
