/*
 * Draws the review page of one runbook change: targets, steps, commands, impact, approval inputs,
 * an error and foldable details. Signals from the coordinator and the workspace lead to refresh,
 * which waits until the page is visible, compares the change with the one last drawn, and then
 * either syncs the approval inputs or calls rebuild. rebuild has the section methods make new
 * widgets, gathers their styles in a Looks object that lives only for that build, and sets the
 * finished sheet before the widgets enter the column. The section methods therefore need m_looks
 * and work only inside rebuild. What the user enters is kept in the workspace, so it outlasts the
 * widgets.
 */
#include "runbooks/ui/RunbookChangeReviewTabView.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/HairlineRule.h"
#include "platform/ui/RevealArea.h"

#include "runbooks/model/RunbookRuntimeTraits.h"

#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "monitoring/HostInventoryService.h"
#include "platform/ui/Symbols.h"
#include "runbooks/review/RunbookChangeReviewText.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"
#include "monitoring/SessionFingerprintService.h"
#include "monitoring/ui/SessionIconView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace obre {

namespace {

namespace T = RunbookChangeReviewText;

// Kept as strings because most of them are put into style sheet text; a QColor is made from them
// where something is painted.
const QString textColour = QStringLiteral("#E8E8E8");
const QString quietColour = QStringLiteral("#A0A0A0");
const QString dimColour = QStringLiteral("#6E6E6E");
const QString borderColour = QStringLiteral("#34373F");
const QString fieldColour = QStringLiteral("#191A1B");
const QString amber = QStringLiteral("#F59E0B");
const QString red = QStringLiteral("#F87171");

// Writes a colour in style sheet form with the opacity as a fraction: "#191A1B" at 0.35 becomes
// "rgba(25,26,27,0.35)".
QString rgba(const QString &hex, double opacity)
{
    const QColor c(hex);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(opacity);
}

} // namespace

// The looks of the page's widgets as the rules of one style sheet, set on the widget that holds
// them: each widget names its rule by a property. A style sheet of their own on each of the
// few hundred widgets of a long runbook's review costs a style and a parse each, which made the
// page slow to come up after Run.
class RunbookChangeReviewTabView::Looks {
public:
    // `type` the widget's class (or a base), `body` its declarations (none: no rule of its own);
    // `more` rules for its sub-controls and states, each the part after the selector
    // ("::indicator { … }").
    template <typename Widget>
    Widget *apply(Widget *widget, const char *type, const QString &body, const QStringList &more = {})
    {
        // The null characters keep the parts apart, so that two looks whose parts merely join to
        // the same text do not share a key.
        const QString key = QLatin1String(type) + QChar(0) + body + QChar(0) + more.join(QChar(0));
        auto found = m_tags.constFind(key);
        if (found == m_tags.cend()) {
            // Entries are only added, so the size is an unused tag: the first look gets 0, the
            // second 1. A look that was seen before adds no rule and reuses its tag, which keeps
            // the sheet short however many rows there are.
            const QString tag = QString::number(m_tags.size());
            const QString selector = QLatin1String(type) + QStringLiteral("[reviewLook=\"") + tag + QStringLiteral("\"]");
            // With an empty body the widget gets no rule of its own, only those in `more`, such as
            // the approval switch with its indicator.
            if (!body.isEmpty())
                m_sheet += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
            for (const QString &rule : more)
                m_sheet += selector + rule + QLatin1Char('\n');
            found = m_tags.insert(key, tag);
        }
        // The property must be set before the sheet reaches the widget, since the selector is
        // matched when the widget is styled. Applying a second look replaces the tag, so the first
        // rule stops matching this widget.
        widget->setProperty("reviewLook", *found);
        return widget;
    }
    const QString &sheet() const { return m_sheet; }

    // Label may be a class derived from QLabel: the "QLabel" selector matches derived classes too,
    // so ElidedLabel takes the same rule.
    template <typename Label = QLabel>
    Label *text(const QString &content, int pixels, QFont::Weight weight, const QString &colour, double spacing = 0)
    {
        auto *label = new Label(content);
        // Font through the style sheet too: a style sheet applied after setFont() would size the
        // label with the inherited font.
        apply(label, "QLabel",
              QStringLiteral("color: %1; background: transparent; font-size: %2px; font-weight: %3; "
                             "letter-spacing: %4px;")
                  .arg(colour)
                  .arg(pixels)
                  .arg(int(weight))
                  .arg(spacing));
        // Names, scripts and error messages are shown character for character; with the default
        // format, text that looks like markup would be rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        return label;
    }

    QLabel *symbol(const QString &name, const QString &colour, int size)
    {
        auto *label = new QLabel;
        // The colour is fixed in the pixmap, so a later change of symbol, as toggleDetails makes,
        // has to set a new pixmap.
        label->setPixmap(Symbols::icon(name, QColor(colour)).pixmap(size, size));
        label->setFixedSize(size, size);
        return apply(label, "QLabel", QStringLiteral("background: transparent;"));
    }

    QLabel *sectionLabel(const QString &content) { return text(content, 11, QFont::Bold, dimColour, 0.8); }

    // The section card: its rows on a faint fill, under a half-point outline.
    QFrame *sectionCard(const QString &name)
    {
        auto *frame = new QFrame;
        frame->setObjectName(name);
        // QLabel derives from QFrame, so a bare QFrame rule would also reach the labels inside the
        // card; the tag limits it to this frame. The corner radius of 5 is repeated for the
        // outline below and has to stay equal to it.
        apply(frame, "QFrame", QStringLiteral("background: %1; border: none; border-radius: 5px;").arg(rgba(fieldColour, 0.35)));
        HairlineOutline::apply(frame, QColor(borderColour), 5);
        return frame;
    }

    // The half-point line between two rows of a card.
    static QWidget *rowRule()
    {
        QColor colour(borderColour);
        colour.setAlphaF(0.5);
        auto *rule = new HairlineRule(colour);
        rule->setObjectName(QStringLiteral("rowRule"));
        return rule;
    }

    // A card of rows with a hairline between consecutive rows.
    QFrame *card(const QString &name, const QList<QWidget *> &rows)
    {
        // The rows become children of the card through its layout. Three rows get two rules, one
        // row gets none.
        QFrame *frame = sectionCard(name);
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i > 0)
                layout->addWidget(rowRule());
            layout->addWidget(rows[i]);
        }
        // Without rows the layout has no height, and the card's outline would collapse to a line.
        if (rows.isEmpty())
            frame->setMinimumHeight(12);
        return frame;
    }

    // `fill` is the opacity of the background, from 0 to 1, in the same colour as the text. An
    // optional symbol stands before the text at the text's pixel size.
    QFrame *badge(const QString &content, const QString &colour, double fill, int pixels, double spacing,
                  const QString &icon = {})
    {
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("badge"));
        badgeFill(box, colour, fill, 0.35, 3);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(6, 2, 6, 2);
        layout->setSpacing(4);
        if (!icon.isEmpty())
            layout->addWidget(symbol(icon, colour, pixels));
        layout->addWidget(text(content, pixels, QFont::Bold, colour, spacing));
        return box;
    }
    // The fill under a half-point edge: a style sheet border would be a whole pixel.
    void badgeFill(QFrame *box, const QString &colour, double fill, double edge, int radius)
    {
        apply(box, "QFrame",
              QStringLiteral("background: %1; border: none; border-radius: %2px;").arg(rgba(colour, fill)).arg(radius));
        QColor outline(colour);
        outline.setAlphaF(edge);
        HairlineOutline::apply(box, outline, radius);
    }

private:
    QHash<QString, QString> m_tags; // type, body and rules → the tag
    QString m_sheet;
};

namespace {

// The approval switch: the style sheet draws its track, this its knob, at the side of its value.
class ApprovalSwitch : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints first, so that the knob lies on top of the track.
        QCheckBox::paintEvent(event);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style is asked for the indicator's rectangle, so the knob follows the size set in
        // the style sheet instead of repeating it.
        const QRectF track = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        // The track's height less 3 above and 3 below: the 16-pixel track set in approvalSection
        // gives a knob of 10.
        const qreal knob = track.height() - 6;
        const qreal x = isChecked() ? track.right() + 1 - 3 - knob : track.left() + 3;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(Qt::white));
        painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
    }
};

// Takes over both widgets: adding them to the layout makes them children of the returned section.
QWidget *titled(QLabel *label, QWidget *body)
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label);
    layout->addWidget(body);
    return section;
}

// `leading` and `trailing` may be null and are then left out; `middle` is required and takes the
// spare width, which pushes `trailing` to the right edge.
QWidget *row(QWidget *leading, QWidget *middle, QWidget *trailing)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(10);
    if (leading)
        layout->addWidget(leading, 0, Qt::AlignVCenter);
    layout->addWidget(middle, 1, Qt::AlignVCenter);
    layout->addSpacing(8);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return line;
}

} // namespace

// The title bar and the scrolling page are made once here; only the contents of m_column are
// replaced later. The coordinator in `services` must be set, while the workspace and the lookup
// services may be missing.
RunbookChangeReviewTabView::RunbookChangeReviewTabView(QUuid changeId, QString projectName, Services services,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_changeId(changeId)
    , m_projectName(std::move(projectName))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("runbookChangeReviewTab"));
    // A widget class derived from QWidget does not paint its style sheet background without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#runbookChangeReviewTab { background: #1E1E1E; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *title = new QFrame;
    title->setObjectName(QStringLiteral("reviewTitleBar"));
    title->setFixedHeight(28);
    // The title bar lies outside the column that rebuild restyles, so it has looks and a sheet of
    // its own. Its tags also start at 0, but they cannot clash with the column's, as each sheet
    // reaches only the widgets below the one it is set on.
    Looks titleLooks;
    auto *titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(10, 0, 10, 0);
    titleLayout->setSpacing(5);
    QLabel *shield = titleLooks.symbol(QStringLiteral("shield.lefthalf.filled"), amber, 10);
    shield->setObjectName(QStringLiteral("reviewTitleSymbol"));
    titleLayout->addWidget(shield);
    // A long project name is shortened here rather than widening the tab.
    auto *titleText = titleLooks.text<ElidedLabel>({}, 12, QFont::DemiBold, textColour);
    titleText->setFullText(QStringLiteral("Review · ") + m_projectName);
    titleText->setObjectName(QStringLiteral("reviewTitle"));
    titleLayout->addWidget(titleText);
    titleLayout->addStretch();
    // Read after the symbol and the text have been made: looks applied later would not be in this
    // copy of the sheet.
    title->setStyleSheet(QStringLiteral("QFrame#reviewTitleBar { background: %1; }\n").arg(fieldColour)
                         + titleLooks.sheet());
    HairlineOutline::apply(title, QColor(borderColour), 0, HairlineOutline::Edges::bottom);
    outer->addWidget(title);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: #1E1E1E; }"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("reviewPage"));
    page->setStyleSheet(QStringLiteral("QWidget#reviewPage { background: #1E1E1E; }"));
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(16, 48, 16, 48);
    // The page grows with its sections; the scroll area scrolls what the window can't hold.
    pageLayout->setSizeConstraint(QLayout::SetMinimumSize);
    auto *column = new QWidget;
    column->setMaximumWidth(contentMaxWidth);
    m_columnWidget = column;
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(22);
    // The column's factor of 100 against plain stretches gives it the whole width up to
    // contentMaxWidth; past that, the two stretches share the rest and centre it.
    pageLayout->addStretch();
    pageLayout->addWidget(column, 100);
    pageLayout->addStretch();
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    connect(&coordinator(), &RunbookChangeCoordinator::liveChangesChanged, this, &RunbookChangeReviewTabView::refresh);
    // Without a workspace the page still draws, but it has no error message and its approval
    // inputs are not stored.
    if (m_services.workspace)
        connect(m_services.workspace, &RunbookWorkspaceState::changed, this, &RunbookChangeReviewTabView::refresh);
    refresh();
}

// Defaulted here, where Looks is a complete type: the unique_ptr m_looks cannot delete a class
// that is only declared.
RunbookChangeReviewTabView::~RunbookChangeReviewTabView() = default;

RunbookChangeCoordinator &RunbookChangeReviewTabView::coordinator() const
{
    // Not checked for null, unlike the other services: the page cannot work without a coordinator.
    return *m_services.coordinator;
}

void RunbookChangeReviewTabView::showEvent(QShowEvent *event)
{
    // Signals that came while the page was hidden drew nothing, so showing it catches up. The
    // radius is asked for before refresh, so that one build can include the impact section.
    QWidget::showEvent(event);
    prepareReview();
    refresh();
}

void RunbookChangeReviewTabView::prepareReview()
{
    // A radius already present is kept, so going back and forth between tabs does not compute it
    // again.
    const auto it = coordinator().liveChanges().constFind(m_changeId);
    if (it != coordinator().liveChanges().cend() && it->blastRadius)
        return;
    // A failure shows nothing here: the review tries again the next time it comes on screen.
    (void)coordinator().computeBlastRadius(m_changeId);
}

// Opening needs rows that do not exist yet and so goes through a full rebuild. Folding only closes
// the existing area, and falls back to a rebuild when there is no area to close.
void RunbookChangeReviewTabView::toggleDetails()
{
    m_detailsExpanded = !m_detailsExpanded;
    if (m_detailsExpanded || !m_detailsArea) {
        // Tells executionDetails to slide the rows open in this build. It is false when the
        // fallback folds the details.
        m_revealDetails = m_detailsExpanded;
        // The change itself is the same, so refresh would find it alike and draw nothing; clearing
        // m_built gets past that comparison.
        m_built = false;
        refresh();
        return;
    }
    // Folding keeps the page as it is: the rows fold away, then go.
    if (m_detailsChevron)
        m_detailsChevron->setPixmap(Symbols::icon(QStringLiteral("chevron.right"), QColor(dimColour)).pixmap(11, 11));
    m_detailsArea->setOpen(false);
}

void RunbookChangeReviewTabView::refresh()
{
    // Built once it is on screen: showing it computes the blast radius, which the first build
    // then draws (a build before would be thrown away at once).
    if (!isVisible())
        return;
    // The change is looked up by id each time and copied. One that is no longer live leaves
    // `change` empty, and the page then shows the placeholder.
    const auto it = coordinator().liveChanges().constFind(m_changeId);
    std::optional<RunbookChange> change;
    if (it != coordinator().liveChanges().cend())
        change = *it;
    const std::optional<QString> error = m_services.workspace ? m_services.workspace->reviewErrorMessage() : std::nullopt;
    // Typing a reason or flipping the switch must not rebuild the form under the cursor, nor
    // does a move of the change that changes nothing the page shows (approved, then executing,
    // as Execute is pressed, with the details folded).
    if (m_built && drawsAlike(change, m_shownChange) && error == m_shownError) {
        // The newer copy is kept although nothing is redrawn, so that the next comparison is with
        // the latest state and not with the last one built.
        m_shownChange = change;
        // The workspace may have changed the switch or the reason by itself, which drawsAlike does
        // not look at.
        syncApprovalInputs();
        return;
    }
    m_shownChange = change;
    // Stored before rebuild, which reads m_shownError for the banner.
    m_shownError = error;
    m_built = true;
    rebuild(change ? &*change : nullptr);
}

// Compares only what the sections draw, so a section that starts to show another field of the
// change needs that field here, or it will go stale.
bool RunbookChangeReviewTabView::drawsAlike(const std::optional<RunbookChange> &a,
                                            const std::optional<RunbookChange> &b) const
{
    // Two missing changes are alike, as both show the placeholder; one present and one missing are
    // not.
    if (!a || !b)
        return a.has_value() == b.has_value();
    // Folded, the state matters only for whether the approval section is there: going from
    // pendingApproval to approved removes it and needs a rebuild. With the details open the state
    // and both times are on the page, so any difference in them counts.
    const auto pending = [](const RunbookChange &change) { return change.state == RunbookChangeState::pendingApproval; };
    if (a->id != b->id || a->targetSnapshot != b->targetSnapshot || a->pipelineSnapshot != b->pipelineSnapshot
        || a->blastRadius != b->blastRadius || pending(*a) != pending(*b))
        return false;
    return !m_detailsExpanded || (a->state == b->state && a->createdAt == b->createdAt && a->updatedAt == b->updatedAt);
}

void RunbookChangeReviewTabView::rebuild(const RunbookChange *change)
{
    // Empties the column down to the last item, including the spacings and stretches of the
    // previous build.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // Out of the tree at once, deleted later: the press that rebuilds may come from inside.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller. Spacers have no widget and are simply freed;
        // for a widget this frees only its layout item.
        delete item;
    }
    // The old inputs are on their way out, and only approvalSection makes new ones. Left as they
    // were, these pointers would let syncApprovalInputs write to widgets that are going away.
    m_confirm = nullptr;
    m_reason = nullptr;
    // A new object for each build keeps styles that are no longer used out of the sheet. Tags are
    // numbered by first use, so the same sections in the same order give the same text, and the
    // comparison below can then skip setting it.
    m_looks = std::make_unique<Looks>();
    QList<QWidget *> sections;
    if (!change) {
        sections << preparingPlaceholder();
    } else {
        // The order here is the order on the page.
        sections << reviewHeader() << targetSection(*change) << stepSection(*change) << commandSection(*change);
        if (change->blastRadius)
            sections << impactSection(*change->blastRadius);
        // Once the change leaves pendingApproval there is no input, and m_confirm and m_reason
        // stay null.
        if (change->state == RunbookChangeState::pendingApproval)
            sections << approvalSection();
        if (m_shownError)
            sections << errorBanner(*m_shownError);
        sections << executionDetails(*change);
    }
    // The sheet before the sections join the column: each is styled once, as it comes in.
    if (m_columnWidget->styleSheet() != m_looks->sheet())
        m_columnWidget->setStyleSheet(m_looks->sheet());
    // The widgets keep their tags as properties and the column has its copy of the sheet, so the
    // looks are no longer needed.
    m_looks.reset();
    if (!change) {
        m_column->addSpacing(40);
        // Without a change the placeholder is the only section.
        m_column->addWidget(sections.front(), 0, Qt::AlignHCenter);
        m_column->addStretch();
        return;
    }
    for (QWidget *section : std::as_const(sections))
        m_column->addWidget(section);
    m_column->addStretch();
    // The new switch starts off and the new field empty; this puts back what the workspace holds.
    syncApprovalInputs();
}

void RunbookChangeReviewTabView::syncApprovalInputs()
{
    if (!m_services.workspace)
        return;
    if (m_confirm && m_confirm->isChecked() != m_services.workspace->reviewSelfApproveConfirmed()) {
        // setChecked would send toggled, which is connected to the workspace, and so write back
        // the value that was just read from it.
        const QSignalBlocker blocker(m_confirm);
        m_confirm->setChecked(m_services.workspace->reviewSelfApproveConfirmed());
    }
    // The comparison protects typing: setText moves the cursor to the end. When the user types
    // "fix", the workspace stores "fix" and its signal comes back here, where the texts are equal
    // and the field is left alone.
    if (m_reason && m_reason->text() != m_services.workspace->reviewApprovalReason()) {
        const QSignalBlocker blocker(m_reason);
        m_reason->setText(m_services.workspace->reviewApprovalReason());
    }
}

QWidget *RunbookChangeReviewTabView::reviewHeader()
{
    auto *header = new QWidget;
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(6);
    layout->addWidget(m_looks->sectionLabel(QStringLiteral("REVIEW EXECUTION")), 0, Qt::AlignHCenter);
    // One line, shortened at its end when the column is narrower.
    auto *name = m_looks->text<ElidedLabel>({}, 24, QFont::DemiBold, textColour);
    name->setFullText(m_projectName);
    name->setObjectName(QStringLiteral("reviewProjectName"));
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name);
    return header;
}

// The box has the same size for each kind of target, so the names beside the icons line up from
// row to row.
QWidget *RunbookChangeReviewTabView::targetIcon(const RunbookChangeTarget &target, const std::optional<Session> &session)
{
    auto *box = new QWidget;
    box->setFixedSize(24, 24);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    switch (target.targetKind) {
    case RunbookTargetKind::session:
        if (session) {
            // Fingerprint and inventory are both optional refinements: where the service or the
            // entry is missing, a null pointer goes to sessionIconLook.
            std::optional<SessionFingerprint> fingerprint;
            if (m_services.fingerprints)
                fingerprint = m_services.fingerprints->fingerprint(*session);
            const HostInventory *inventory = nullptr;
            if (m_services.hostInventory) {
                const auto &inventories = m_services.hostInventory->inventories();
                const auto found = inventories.constFind(session->id);
                // Points at the entry inside `inventories`, so it is used at once to work out the
                // look and is not kept.
                inventory = found == inventories.cend() ? nullptr : &*found;
            }
            const SessionIconLook look = sessionIconLook(*session, fingerprint ? &*fingerprint : nullptr, inventory);
            layout->addWidget(new SessionIconView(look, 20), 0, Qt::AlignCenter);
        } else {
            // The snapshot names a session that the lookup did not find, so a plain server symbol
            // stands in for its icon.
            layout->addWidget(m_looks->symbol(QStringLiteral("server.rack"), dimColour, 18), 0, Qt::AlignCenter);
        }
        break;
    case RunbookTargetKind::kubernetesCluster: {
        // A cluster no longer saved, or of no known provider: the Kubernetes logo.
        const std::optional<KubernetesClusterRecord> record =
            m_services.findCluster ? m_services.findCluster(target.targetId) : std::nullopt;
        auto *mark = new K8sClusterMark(record ? record->cloudProvider : KubernetesClusterRecord::CloudProvider::generic,
                                        21);
        mark->setObjectName(QStringLiteral("clusterIcon"));
        layout->addWidget(mark, 0, Qt::AlignCenter);
        break;
    }
    case RunbookTargetKind::operatorLocal:
        layout->addWidget(m_looks->symbol(QStringLiteral("applelogo"), QStringLiteral("#FFFFFF"), 16), 0, Qt::AlignCenter);
        break;
    }
    return box;
}

QWidget *RunbookChangeReviewTabView::targetSection(const RunbookChange &change)
{
    QList<QWidget *> rows;
    for (const RunbookChangeTarget &target : change.targetSnapshot) {
        std::optional<Session> session;
        // Only session targets are looked up. The others, and sessions not found, keep the
        // subtitle made from the snapshot and get no environment badge.
        if (target.targetKind == RunbookTargetKind::session && m_services.findSession)
            session = m_services.findSession(target.targetId);
        auto *lines = new QWidget;
        auto *stack = new QVBoxLayout(lines);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        stack->addWidget(m_looks->text(target.displayName, 13, QFont::DemiBold, textColour));
        QString subtitle = T::targetSubtitle(target);
        if (session) {
            const QString user = session->username;
            const QString host = session->host;
            // User "root" and host "db1" give "root@db1"; with one of them empty the other stands
            // alone. If both are empty the subtitle is empty too, even if the snapshot had one,
            // and its line is left out.
            subtitle = !user.isEmpty() && !host.isEmpty() ? user + u'@' + host : (host.isEmpty() ? user : host);
        }
        if (!subtitle.isEmpty())
            stack->addWidget(m_looks->text(subtitle, 12, QFont::Normal, quietColour));
        QWidget *environment = nullptr;
        if (session)
            environment = m_looks->badge(session->sidebarGroupName().toUpper(), session->environmentColorHex(), 0.12, 10, 0.5);
        rows << row(targetIcon(target, session), lines, environment);
    }
    return titled(m_looks->sectionLabel(T::listLabel(QStringLiteral("TARGET"), change.targetSnapshot.size())),
                  m_looks->card(QStringLiteral("reviewTargets"), rows));
}

QWidget *RunbookChangeReviewTabView::stepSection(const RunbookChange &change)
{
    const QList<RunbookPipelineStep> &steps = change.pipelineSnapshot.steps;
    QList<QWidget *> rows;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        QLabel *number = nullptr;
        // A single step needs no number. From two steps up, the fixed width and right alignment
        // keep the file names in line and put the units of 9 and 10 under each other.
        if (steps.size() >= 2) {
            number = m_looks->text(QString::number(i + 1), 11, QFont::DemiBold, dimColour);
            number->setFixedWidth(18);
            number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        const RunbookRuntime runtime = steps[i].runtime;
        rows << row(number, m_looks->text(T::stepFileName(steps[i]), 13, QFont::DemiBold, textColour),
                    m_looks->badge(displayName(runtime), colorHex(runtime), 0.1, 10, 0.4, runtimeSymbolName(runtime)));
    }
    return titled(m_looks->sectionLabel(T::listLabel(QStringLiteral("STEP"), steps.size())),
                  m_looks->card(QStringLiteral("reviewSteps"), rows));
}

// Shows each step's script in full in one dark block, in pipeline order.
QWidget *RunbookChangeReviewTabView::commandSection(const RunbookChange &change)
{
    const QList<RunbookPipelineStep> &steps = change.pipelineSnapshot.steps;
    auto *block = new QFrame;
    block->setObjectName(QStringLiteral("reviewCommands"));
    m_looks->apply(block, "QFrame", QStringLiteral("background: rgba(0,0,0,0.35); border: none; border-radius: 5px;"));
    HairlineOutline::apply(block, QColor(borderColour), 5);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A single step shows its command alone, 12 from each edge. Three steps have their file names
    // above the commands, with top margins of 10, 8 and 8 and bottom margins of 4.
    const bool several = steps.size() >= 2;
    QColor ruleColour(borderColour);
    ruleColour.setAlphaF(0.4);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        auto *piece = new QWidget;
        piece->setObjectName(QStringLiteral("reviewCommand"));
        auto *pieceLayout = new QVBoxLayout(piece);
        // The command has 4 above and below it under a file-name line, 12 when it stands alone.
        pieceLayout->setContentsMargins(12, several ? (i == 0 ? 10 : 8) : 12, 12, several ? 4 : 12);
        pieceLayout->setSpacing(several ? 4 : 0);
        if (several)
            pieceLayout->addWidget(m_looks->text(T::stepFileName(steps[i]), 12, QFont::DemiBold, dimColour));
        QLabel *command = m_looks->text(T::commandText(steps[i].script), 13, QFont::Normal, textColour);
        command->setObjectName(QStringLiteral("reviewCommandText"));
        // Long lines wrap instead of widening the page, and the text can be selected for copying.
        command->setWordWrap(true);
        command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pieceLayout->addWidget(command);
        layout->addWidget(piece);
        // A rule only between pieces: three steps get two, and none follows the last.
        if (i + 1 < steps.size()) {
            auto *rule = new HairlineRule(ruleColour);
            rule->setObjectName(QStringLiteral("commandRule"));
            layout->addWidget(rule);
        }
    }
    // As in an empty card, this keeps the outline from collapsing.
    if (steps.isEmpty())
        block->setMinimumHeight(12);
    return titled(m_looks->sectionLabel(QStringLiteral("COMMAND")), block);
}

// Called only when the blast radius has been computed; until then the page has no impact section.
QWidget *RunbookChangeReviewTabView::impactSection(const RunbookBlastRadius &radius)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("reviewImpact"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(14);
    // An empty `icon` leaves only the text, which the environment breakdown uses.
    const auto chip = [&](const QString &icon, const QString &content) {
        auto *pair = new QHBoxLayout;
        pair->setSpacing(4);
        if (!icon.isEmpty())
            pair->addWidget(m_looks->symbol(icon, dimColour, 12));
        pair->addWidget(m_looks->text(content, 12, QFont::Medium, quietColour));
        chips->addLayout(pair);
    };
    chip(QStringLiteral("server.rack"), T::countText(radius.targetCount, QStringLiteral("target")));
    chip(QStringLiteral("square.stack.3d.up"), T::countText(radius.stepCount, QStringLiteral("step")));
    // An empty breakdown adds no chip, so it leaves no gap in the row.
    if (const QString environments = T::environmentBreakdownText(radius); !environments.isEmpty())
        chip({}, environments);
    const QString riskColour = T::riskColorHex(radius.declaredRiskLevel);
    QFrame *risk = m_looks->badge(T::riskLabel(radius.declaredRiskLevel).toUpper(), riskColour, 0.14, 10, 0.6);
    risk->setObjectName(QStringLiteral("reviewRiskBadge"));
    // A second look on the same frame: it overwrites the tag set by badge(), so the rule with a
    // radius of 3 no longer matches and this one with 4 does.
    m_looks->apply(risk, "QFrame",
                   QStringLiteral("background: %1; border: none; border-radius: 4px;").arg(rgba(riskColour, 0.14)));
    QColor riskEdge(riskColour);
    riskEdge.setAlphaF(0.45);
    HairlineOutline::apply(risk, riskEdge, 4);
    chips->addWidget(risk, 0, Qt::AlignVCenter);
    chips->addStretch();
    layout->addLayout(chips);
    // An empty notice means no line at all, neither symbol nor text.
    if (const QString notice = T::approvalNoticeText(radius); !notice.isEmpty()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(m_looks->symbol(QStringLiteral("hand.raised.fill"), amber, 13));
        QLabel *label = m_looks->text(notice, 12, QFont::Medium, amber);
        label->setObjectName(QStringLiteral("reviewApprovalNotice"));
        line->addWidget(label);
        line->addStretch();
        layout->addLayout(line);
    }
    return titled(m_looks->sectionLabel(QStringLiteral("IMPACT")), body);
}

// The inputs made here are reached later through m_confirm and m_reason. They hold nothing
// lasting: what is entered goes to the workspace, and rebuild calls syncApprovalInputs to fill in
// new ones.
QWidget *RunbookChangeReviewTabView::approvalSection()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("reviewApproval"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *toggleRow = new QHBoxLayout;
    toggleRow->setSpacing(6);
    m_confirm = new ApprovalSwitch;
    m_confirm->setObjectName(QStringLiteral("reviewConfirm"));
    m_confirm->setAccessibleName(QStringLiteral("I approve this change"));
    // These rules draw the track that ApprovalSwitch paints its knob on. The radius of 8 is half
    // the height of 16, which makes the ends round; a different height needs a different radius.
    m_looks->apply(m_confirm, "QCheckBox", {},
                   {QStringLiteral("::indicator { width: 28px; height: 16px; border-radius: 8px; background: #3A3D45; }"),
                    QStringLiteral("::indicator:checked { background: #3B82F6; }")});
    toggleRow->addWidget(m_confirm);
    QLabel *approve = m_looks->text(QStringLiteral("I approve this change"), 13, QFont::DemiBold, textColour);
    approve->setBuddy(m_confirm);
    toggleRow->addWidget(approve);
    toggleRow->addWidget(m_looks->text(QStringLiteral("· self-approve"), 13, QFont::Normal, amber));
    toggleRow->addStretch();
    layout->addLayout(toggleRow);
    m_reason = new QLineEdit;
    m_reason->setObjectName(QStringLiteral("reviewReason"));
    m_reason->setPlaceholderText(QStringLiteral("Optional reason (e.g. hotfix ref)"));
    m_looks->apply(m_reason, "QLineEdit",
                   QStringLiteral("background: %1; border: none; border-radius: 5px; color: %2; padding: 5px 8px;")
                       .arg(fieldColour, textColour));
    HairlineOutline::apply(m_reason, QColor(borderColour), 5);
    layout->addWidget(m_reason);
    if (RunbookWorkspaceState *workspace = m_services.workspace) {
        // toggled is also sent when code changes the switch, which is why syncApprovalInputs
        // blocks signals. textEdited comes only from the user's typing.
        connect(m_confirm, &QCheckBox::toggled, workspace, &RunbookWorkspaceState::setReviewSelfApproveConfirmed);
        connect(m_reason, &QLineEdit::textEdited, workspace, &RunbookWorkspaceState::setReviewApprovalReason);
    }
    return titled(m_looks->sectionLabel(QStringLiteral("APPROVAL")), body);
}

// Symbol and text are both aligned to the top, so the symbol stays beside the first line when a
// long message wraps.
QWidget *RunbookChangeReviewTabView::errorBanner(const QString &message)
{
    auto *banner = new QWidget;
    banner->setObjectName(QStringLiteral("reviewErrorBanner"));
    auto *layout = new QHBoxLayout(banner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_looks->symbol(QStringLiteral("exclamationmark.triangle.fill"), red, 13), 0, Qt::AlignTop);
    QLabel *label = m_looks->text(message, 12, QFont::Medium, red);
    label->setWordWrap(true);
    layout->addWidget(label, 1, Qt::AlignTop);
    return banner;
}

// The header is always made. The rows exist only while the details are open, so a folded page does
// not spend widgets on them.
QWidget *RunbookChangeReviewTabView::executionDetails(const RunbookChange &change)
{
    auto *details = new QWidget;
    auto *layout = new QVBoxLayout(details);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QPushButton;
    header->setObjectName(QStringLiteral("reviewDetailsHeader"));
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    m_looks->apply(header, "QPushButton", QStringLiteral("border: none; background: transparent; text-align: left;"));
    // The header's symbol and text are labels laid out inside the button; they let mouse presses
    // through, so a click on them still counts as a click on the button.
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 4, 0, 4);
    headerLayout->setSpacing(6);
    m_detailsChevron = m_looks->symbol(m_detailsExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                       dimColour, 11);
    headerLayout->addWidget(m_detailsChevron);
    headerLayout->addWidget(m_looks->text(QStringLiteral("Execution details"), 12, QFont::DemiBold, quietColour));
    headerLayout->addStretch();
    // A button takes its height from its own text, which is empty here, and not from a layout
    // inside it; the minimum makes room for the labels.
    header->setMinimumHeight(24);
    connect(header, &QPushButton::clicked, this, &RunbookChangeReviewTabView::toggleDetails);
    layout->addWidget(header);
    if (!m_detailsExpanded)
        return details;

    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("reviewDetailRows"));
    auto *rowsLayout = new QVBoxLayout(rows);
    // The left margin of 17 is the chevron's 11 plus the header's spacing of 6, so the rows start
    // under the header's text.
    rowsLayout->setContentsMargins(17, 6, 0, 0);
    rowsLayout->setSpacing(6);
    const auto detailRow = [&](const QString &label, const QString &value) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        QLabel *name = m_looks->text(label, 12, QFont::Medium, dimColour);
        // One width for all names puts the values in a column of their own.
        name->setFixedWidth(130);
        line->addWidget(name, 0, Qt::AlignTop);
        QLabel *shown = m_looks->text(value, 12, QFont::Normal, quietColour);
        shown->setWordWrap(true);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(shown, 1, Qt::AlignTop);
        rowsLayout->addLayout(line);
    };
    // Times are shown in the operator's local zone.
    const auto stamp = [](const QDateTime &at) { return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    detailRow(QStringLiteral("Correlation ID"), change.id.toString(QUuid::WithoutBraces).toUpper());
    detailRow(QStringLiteral("State"), T::stateDisplayName(change.state));
    // These three rows need the blast radius and are left out until there is one.
    if (change.blastRadius) {
        detailRow(QStringLiteral("Estimated duration"), T::estimatedDurationText(*change.blastRadius));
        detailRow(QStringLiteral("Runtimes"), T::runtimesText(change.blastRadius->runtimesUsed));
        detailRow(QStringLiteral("Environment policy"),
                  runbookEnvironmentPolicies.toRaw(change.blastRadius->environmentPolicy));
    }
    detailRow(QStringLiteral("Created"), stamp(change.createdAt));
    detailRow(QStringLiteral("Updated"), stamp(change.updatedAt));
    // They open and fold with a short ease; a build for another reason shows them at once.
    auto *area = new RevealArea(rows, Motion::easeInOut(0.12), !m_revealDetails);
    if (m_revealDetails)
        area->reveal();
    // Used up by this build: a rebuild for a change of state while the details are open then finds
    // it false and shows the rows at once.
    m_revealDetails = false;
    // When the fold has ended the area deletes itself, so folding needs no rebuild of the page.
    connect(area, &RevealArea::folded, area, &QObject::deleteLater);
    // Kept so that toggleDetails can close this area when the details are folded.
    m_detailsArea = area;
    layout->addWidget(area);
    return details;
}

// Shown whenever the change is not among the coordinator's live changes, whether it has yet to
// appear or has gone.
QWidget *RunbookChangeReviewTabView::preparingPlaceholder()
{
    auto *placeholder = new QWidget;
    placeholder->setObjectName(QStringLiteral("reviewPlaceholder"));
    auto *layout = new QVBoxLayout(placeholder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_looks->symbol(QStringLiteral("shield.lefthalf.filled"), dimColour, 26), 0, Qt::AlignHCenter);
    layout->addWidget(m_looks->text(QStringLiteral("Preparing review…"), 13, QFont::Medium, quietColour), 0, Qt::AlignHCenter);
    return placeholder;
}

} // namespace obre

#include "moc_RunbookChangeReviewTabView.cpp"
