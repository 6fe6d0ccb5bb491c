/*
 * Fills a scrollable page with summary cards, recent events and crash-looping pods of one cluster,
 * or with a single notice that explains why there is nothing to show. reload() empties the two
 * layouts, reads the cluster state afresh and builds new widgets from it. The constructor calls it
 * once and connects to no change signal, so later changes in the state appear after another
 * reload(). Clicks on cards and event rows leave the page as signals carrying a resource kind or
 * an event id.
 */
#include "kubernetes/ui/K8sOverviewPage.h"

#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/K8sWorkspaceState.h"
#include "kubernetes/ui/K8sWorkspaceStyle.h"
#include "kubernetes/ui/PodCompactRow.h"
#include "kubernetes/workspace/K8sOverview.h"
#include "platform/ui/Symbols.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

namespace {

// The card is a button with labels laid over it, which gives it click and hover behaviour for
// free. The summary's colour goes both into style sheets and through QColor::fromString(), so it
// must be written in a form both accept, such as #F59E0B.
QPushButton *card(const K8sSummaryCard &summary, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("K8sSummaryCard"));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(78);
    button->setStyleSheet(QStringLiteral("#K8sSummaryCard { background: #1E1F21; border: 1px solid %1;"
                                         " border-radius: 8px; text-align: left; }"
                                         "#K8sSummaryCard:hover { border-color: %2; }")
                              .arg(k8sstyle::css(k8sstyle::border, 0.6), summary.color));
    auto *grid = new QGridLayout(button);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setVerticalSpacing(2);
    auto *icon = new QLabel(button);
    icon->setPixmap(Symbols::icon(summary.icon, QColor::fromString(summary.color)).pixmap(12, 12));
    auto *label = new QLabel(summary.label.toUpper(), button);
    label->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 9px; font-weight: 700; background: transparent;"));
    auto *value = new QLabel(QString::number(summary.value), button);
    value->setObjectName(QStringLiteral("K8sSummaryValue"));
    value->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 22px; font-weight: 600; background: transparent;"));
    auto *sub = new QLabel(summary.sub, button);
    sub->setStyleSheet(QStringLiteral("color: %1; font-size: 10px; background: transparent;").arg(summary.color));
    grid->addWidget(label, 0, 0);
    grid->addWidget(icon, 0, 1, Qt::AlignRight);
    // The value and the line below it span both columns, because the icon needs the second column
    // in the top row alone.
    grid->addWidget(value, 1, 0, 1, 2);
    grid->addWidget(sub, 2, 0, 1, 2);
    // The labels cover most of the button. Letting mouse events through them makes the whole card
    // clickable and keeps its pointer cursor and hover border working.
    for (QLabel *part : {icon, label, value, sub})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

QLabel *sectionHeader(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title.toUpper(), parent);
    label->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 9px; font-weight: 700; letter-spacing: 0.5px;"
                                        " padding-bottom: 2px;"));
    return label;
}

// Callers add their lines through the frame's layout(), so the frame must keep one.
QWidget *tableFrame(QWidget *parent)
{
    auto *frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("K8sOverviewTable"));
    // Lets this plain widget paint the border set in its style sheet.
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#K8sOverviewTable { border: 1px solid %1; border-radius: 7px; }")
                             .arg(k8sstyle::css(k8sstyle::border, 0.4)));
    auto *column = new QVBoxLayout(frame);
    // The one-pixel margin keeps the lines from painting over the frame's border.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    return frame;
}

// A table line; a cell "icon:<symbol>:<colour>" shows that symbol. The last cell of a header
// line and of an event line (the age) is right-aligned.
QWidget *line(const QStringList &cells, const QList<int> &widths, int index, QWidget *parent, bool header = false,
              bool lastRight = true)
{
    // The row is a button so that it can be clicked and highlighted. The function returns it as a
    // QWidget, yet reload() casts event rows back to QPushButton, so this type must not change
    // without changing that cast.
    auto *row = new QPushButton(parent);
    row->setFlat(true);
    row->setFixedHeight(header ? 26 : 30);
    // Even indexes get #252525 and odd ones #1E1E1E, which stripes the table. A header ignores its
    // index.
    const QString background =
        header ? QStringLiteral("#191A1B") : (index % 2 == 0 ? QStringLiteral("#252525") : QStringLiteral("#1E1E1E"));
    row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; text-align: left; }"
                                      "QPushButton:hover { background: rgba(59,130,246,0.1); }")
                           .arg(background));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    // widths needs at least as many entries as cells, because at() does not allow an index past
    // the end.
    for (int i = 0; i < cells.size(); ++i) {
        auto *cell = new QLabel(row);
        if (cells.at(i).startsWith(QStringLiteral("icon:"))) {
            // "icon:info.circle.fill:#3B82F6" splits into "icon", the symbol name and the colour.
            // A symbol name may hold dots but no colon. value() gives an empty string where a part
            // is absent.
            const QStringList parts = cells.at(i).split(QLatin1Char(':'));
            cell->setPixmap(Symbols::icon(parts.value(1), QColor::fromString(parts.value(2))).pixmap(9, 9));
        } else {
            cell->setText(cells.at(i));
        }
        // Lets clicks and hovering reach the button underneath.
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Column 2, the object's name in the events table, is the brightest one, and columns 1 and
        // 2 get a medium weight. The numbers are tied to that column order.
        const QString color =
            header ? QStringLiteral("#6E6E6E") : (i == 2 ? QStringLiteral("#E8E8E8") : QStringLiteral("#A0A0A0"));
        // The transparent background lets the stripe and the hover tint of the row show through
        // the cell.
        cell->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                                .arg(color)
                                .arg(header ? 9 : 10)
                                .arg(header ? 700 : (i == 1 || i == 2 ? 500 : 400)));
        // A positive width fixes the column, while 0 leaves it to share the remaining space.
        // Header and rows line up because both are given the same widths.
        if (widths.at(i) > 0)
            cell->setFixedWidth(widths.at(i));
        if (lastRight && i == cells.size() - 1)
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(cell, widths.at(i) > 0 ? 0 : 1);
    }
    return row;
}

// Why there is nothing to show, in place of the cards.
QWidget *noticeBox(const K8sOverviewNotice &notice, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("K8sOverviewNotice"));
    box->setAttribute(Qt::WA_StyledBackground);
    // An error tints the icon red and an ordinary notice blue; the border stays the same for both.
    const QString tint = notice.isError ? QStringLiteral("#F87171") : QStringLiteral("#3B82F6");
    box->setStyleSheet(QStringLiteral("#K8sOverviewNotice { background: #1E1F21; border: 1px solid %1;"
                                      " border-radius: 8px; }")
                           .arg(k8sstyle::css(k8sstyle::border, 0.6)));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    auto *icon = new QLabel(box);
    icon->setPixmap(Symbols::icon(notice.isError ? QStringLiteral("exclamationmark.triangle.fill")
                                                 : QStringLiteral("info.circle"),
                                  QColor::fromString(tint))
                        .pixmap(16, 16));
    auto *title = new QLabel(notice.title, box);
    title->setObjectName(QStringLiteral("K8sOverviewNoticeTitle"));
    title->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 13px; font-weight: 600; background: transparent;"));
    auto *detail = new QLabel(notice.detail, box);
    detail->setObjectName(QStringLiteral("K8sOverviewNoticeDetail"));
    detail->setWordWrap(true);
    // Makes the detail selectable, so that an error message can be copied.
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 11px; background: transparent;"));
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
    grid->addWidget(title, 0, 1);
    grid->addWidget(detail, 1, 1);
    // The text column takes all spare width, which keeps the icon column narrow and gives the
    // wrapped detail room.
    grid->setColumnStretch(1, 1);
    return box;
}

} // namespace

K8sOverviewPage::K8sOverviewPage(K8sWorkspaceState &state, QWidget *parent)
    : QScrollArea(parent)
    , m_state(state)
    , m_body(new QWidget)
    , m_cards(new QGridLayout)
    , m_sections(new QVBoxLayout)
{
    // m_body is created without a parent and becomes owned by the scroll area in setWidget(). The
    // two inner layouts are owned by the body's column once they are added to it.
    setObjectName(QStringLiteral("K8sOverviewPage"));
    setWidgetResizable(true);
    setFrameShape(NoFrame);
    setStyleSheet(QStringLiteral("QScrollArea { background: #191A1B; } #K8sOverviewBody { background: #191A1B; }"));
    m_body->setObjectName(QStringLiteral("K8sOverviewBody"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    m_cards->setSpacing(8);
    column->addLayout(m_cards);
    m_sections->setSpacing(12);
    column->addLayout(m_sections);
    // Takes up spare height below the content, so that short pages stay at the top and are not
    // stretched.
    column->addStretch(1);
    setWidget(m_body);
    // Comes last, since it fills the layouts prepared above.
    reload();
}

// Returns the inner table for the caller to fill, while m_sections holds the outer widget.
// Removing that one widget in reload() therefore takes the header and all table lines with it.
QWidget *K8sOverviewPage::addSection(const QString &title)
{
    auto *section = new QWidget(m_body);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(sectionHeader(title, section));
    QWidget *table = tableFrame(section);
    column->addWidget(table);
    m_sections->addWidget(section);
    return table;
}

void K8sOverviewPage::reload()
{
    // The casts give both pointers the same type, which the braced list needs. takeAt(0) shrinks
    // the layout each time and returns null once it is empty.
    for (QLayout *layout : {static_cast<QLayout *>(m_cards), static_cast<QLayout *>(m_sections)})
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                // deleteLater() waits for the event loop, so a reload set off by a click on one of
                // these widgets does not destroy it inside its own signal. Hiding it first keeps
                // the old content from showing beside the new.
                widget->hide();
                widget->deleteLater();
            }
            // A layout item does not own its widget, so the two are disposed of separately.
            delete item;
        }
    const KubernetesClusterRuntimeState &state = m_state.clusterState();
    // The notice stands alone: the return leaves the cards empty and skips the tables. The layouts
    // must have been cleared before this point, or old cards would remain next to it.
    if (const std::optional<K8sOverviewNotice> notice = overviewNotice(state)) {
        m_sections->addWidget(noticeBox(*notice, m_body));
        return;
    }
    const QList<K8sSummaryCard> cards = summaryCards(state);
    for (int i = 0; i < cards.size(); ++i) {
        QPushButton *button = card(cards.at(i), m_body);
        // Copied out for the click handler, because cards is gone when reload() returns.
        const K8sResource target = cards.at(i).navigate;
        connect(button, &QPushButton::clicked, this, [this, target] { emit navigate(target); });
        // Four cards fill a row, so card 5 lands in row 1, column 1, counting from 0.
        m_cards->addWidget(button, i / 4, i % 4);
    }
    const auto &events = state.list<kube::KubeEvent>();
    // Without events the section is left out altogether, header included.
    if (!events.isEmpty()) {
        QWidget *table = addSection(QStringLiteral("Recent Events"));
        // Icon, reason, object, message and age. The message has width 0 and so takes what the
        // other four leave.
        const QList<int> widths{16, 90, 120, 0, 50};
        // The first header cell is empty because it stands above the icons.
        table->layout()->addWidget(line(
            {{}, QStringLiteral("REASON"), QStringLiteral("OBJECT"), QStringLiteral("MESSAGE"), QStringLiteral("AGE")},
            widths, 0, table, true));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Shows the first ten events in the order of the state's list, without sorting them here.
        // Three events give three rows, forty give ten.
        for (qsizetype i = 0; i < qMin<qsizetype>(events.size(), 10); ++i) {
            const kube::KubeEvent &event = events.at(i);
            const bool warning = event.type == u"Warning";
            // A missing reason, object name or message becomes an empty cell, so the columns keep
            // their places.
            QWidget *row = line({warning ? QStringLiteral("icon:exclamationmark.triangle.fill:#F59E0B")
                                         : QStringLiteral("icon:info.circle.fill:#3B82F6"),
                                 event.reason.value_or(QString()),
                                 event.involvedObject ? event.involvedObject->name.value_or(QString()) : QString(),
                                 event.message.value_or(QString()), event.age(now)},
                                widths, int(i), table);
            // The handler keeps the id and not the event, whose reference may no longer be valid
            // when the row is clicked.
            const QString id = event.id();
            // The cast holds because line() creates a QPushButton.
            connect(static_cast<QPushButton *>(row), &QPushButton::clicked, this,
                    [this, id] { emit eventSelected(id); });
            table->layout()->addWidget(row);
        }
    }
    // Collects pointers to spare copying the pods. They refer to entries of the state's list and
    // are used within this call alone.
    QList<const kube::Pod *> crashLooping;
    for (const kube::Pod &pod : state.list<kube::Pod>())
        if (pod.isCrashLooping())
            crashLooping << &pod;
    // The pods are gathered before the section is made, so that no empty table appears when none
    // is crash-looping.
    if (!crashLooping.isEmpty()) {
        QWidget *table = addSection(QStringLiteral("CrashLoopBackOff Pods"));
        for (int i = 0; i < crashLooping.size(); ++i) {
            // Each pod row sits in a striped wrapper with the same two alternating colours as
            // line(), since line() itself builds text cells and not pod rows.
            auto *stripe = new QWidget(table);
            stripe->setObjectName(QStringLiteral("crashLoopStripe"));
            stripe->setAttribute(Qt::WA_StyledBackground);
            stripe->setStyleSheet(QStringLiteral("#crashLoopStripe { background: %1; }")
                                      .arg(i % 2 == 0 ? QStringLiteral("#252525") : QStringLiteral("#1E1E1E")));
            auto *stack = new QVBoxLayout(stripe);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->addWidget(new PodCompactRow(*crashLooping.at(i), false, stripe));
            table->layout()->addWidget(stripe);
        }
    }
}

} // namespace obre

#include "moc_K8sOverviewPage.cpp"
