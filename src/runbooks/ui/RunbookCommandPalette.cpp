/*
 * Shows a searchable command list over its parent and hands the chosen command to a dispatch
 * callback. The query, the visibility and the selected index live in the workspace state, not
 * here: typing and closing write to it, and its changed signal brings follow() to update the
 * widget. Return and a click on a row both end in run(), which dispatches and then closes. Rows
 * are thrown away and built anew for a new query, so nothing should keep a pointer to one.
 */
#include "runbooks/ui/RunbookCommandPalette.h"

#include "platform/ui/FilledBackground.h"
#include "platform/ui/RoundedClip.h"
#include "platform/ui/Symbols.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

// The parent must not be null, since its size is read and its events are filtered here. The
// workspace is kept by reference and has to outlive the palette.
RunbookCommandPalette::RunbookCommandPalette(RunbookWorkspaceState &workspace, Dispatch onDispatch, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_dispatch(std::move(onDispatch))
{
    setObjectName(QStringLiteral("RunbookCommandPalette"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 88, 0, 0);
    column->setSpacing(0);

    m_card = new RoundedBox(P::background, P::line, 8, this);
    m_card->setObjectName(QStringLiteral("paletteCard"));
    m_card->setFixedWidth(620);
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setColor(QColor(0, 0, 0, 89));
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    m_card->setGraphicsEffect(shadow);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    auto *queryRow = new QHBoxLayout;
    queryRow->setContentsMargins(14, 10, 14, 10);
    queryRow->setSpacing(8);
    queryRow->addWidget(P::symbol(QStringLiteral("magnifyingglass"), P::muted, 12, m_card));
    m_query = new QLineEdit(m_card);
    m_query->setObjectName(QStringLiteral("paletteQuery"));
    m_query->setPlaceholderText(QStringLiteral("Type a command…"));
    m_query->setFrame(false);
    m_query->setFont(P::font(13));
    m_query->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; border: none; }"));
    queryRow->addWidget(m_query, 1);
    auto *escape = new QToolButton(m_card);
    escape->setObjectName(QStringLiteral("paletteClose"));
    escape->setAutoRaise(true);
    escape->setIcon(Symbols::icon(QStringLiteral("escape"), P::muted));
    escape->setIconSize(QSize(10, 10));
    escape->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(escape, &QToolButton::clicked, this, &RunbookCommandPalette::close);
    queryRow->addWidget(escape);
    card->addLayout(queryRow);
    card->addWidget(RunViewParts::hairline(Qt::Horizontal, m_card));

    auto *scroll = new QScrollArea(m_card);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, so rows span the card and their highlight reaches both
    // edges.
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    fillBackground(list, P::background);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(list);
    card->addWidget(scroll);

    column->addWidget(m_card, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The card's content is clipped to its rounded shape and its outline drawn above that
    // content (the card's last child): the list fills the card's lower corners and a
    // highlighted row its edges, which the card's own painting lies beneath.
    clipToRoundedRect(m_card, 8);
    // No layout manages the outline, so eventFilter() sizes it to the card. It must exist before
    // the filter is installed on the card, because the filter uses it without a check.
    m_outline = new RoundedBox(Qt::transparent, P::line, 8, m_card);
    m_outline->setObjectName(QStringLiteral("paletteOutline"));
    // The outline covers the whole card; without this it would take the clicks meant for the rows
    // and the query field.
    m_outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_card->installEventFilter(this);

    // textEdited fires for the user's typing but not for setText(), so the text follow() writes
    // into the field is not sent back to the workspace.
    connect(m_query, &QLineEdit::textEdited, &m_workspace, &RunbookWorkspaceState::setPaletteQuery);
    connect(m_query, &QLineEdit::returnPressed, this, &RunbookCommandPalette::runSelected);
    // Return typed into the query belongs to the palette, not to a Return key of the workbench
    // underneath (the change review's primary button).
    m_query->installEventFilter(this);
    connect(&m_workspace, &RunbookWorkspaceState::changed, this, &RunbookCommandPalette::follow);
    // The palette is in no layout of the parent, so it covers it by copying its rectangle now and
    // again on each resize.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    // Hidden explicitly, so that showing the parent does not show the palette too. follow() then
    // compares this state with the workspace's and builds the first rows.
    hide();
    follow();
}

// Watches three objects: the parent and the card for their size, and the query field for Return.
// The events are only observed and go on to their targets.
bool RunbookCommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == m_card && event->type() == QEvent::Resize)
        m_outline->setGeometry(m_card->rect());
    if (watched == m_query && event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Accepting a ShortcutOverride makes Qt deliver the key to the field as an ordinary press,
        // which leads to returnPressed, instead of triggering a shortcut. The keypad's Enter
        // carries KeypadModifier, so that bit is masked out; Ctrl+Return still counts as modified
        // and is left alone.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            event->accept();
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the widget in line with the workspace. It runs on every changed signal, whatever changed,
// so each step first checks whether there is something to do.
void RunbookCommandPalette::follow()
{
    const bool shown = m_workspace.isPaletteVisible();
    // Setting equal text would still move the cursor to the end, which would disturb someone
    // typing in the middle of the query.
    if (m_query->text() != m_workspace.paletteQuery())
        m_query->setText(m_workspace.paletteQuery());
    // True only when the wanted and the current state differ: shown while hidden, or not shown
    // while visible. isHidden() reports the widget's own flag, so a parent that is not on screen
    // yet does not upset the comparison.
    if (shown == isHidden()) {
        // The fade out starts while the palette is still visible, the fade in only after it has
        // been shown and raised.
        if (!shown)
            fadeOut(this, WorkbenchPalette::overlayFade);
        setVisible(shown);
        if (shown) {
            raise();
            fadeIn(this, WorkbenchPalette::overlayFade);
            m_query->setFocus();
            m_query->selectAll();
        }
    }
    // The layout is empty only before the first build; afterwards it holds at least the closing
    // stretch, so an unchanged query leaves the rows in place.
    if (m_drawnQuery != m_workspace.paletteQuery() || m_rows->isEmpty())
        redrawRows();
}

void RunbookCommandPalette::redrawRows()
{
    m_drawnQuery = m_workspace.paletteQuery();
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, because a rebuild may start inside a row's own
            // click handler. Until then the row is still a child of the list, so it is hidden to
            // keep it from being painted among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QList<RunbookPaletteCommand> commands = RunbookPaletteCommands::filtered(m_drawnQuery);
    if (commands.isEmpty()) {
        auto *none = P::label(QStringLiteral("No commands match"), 11, QFont::Normal, P::muted);
        none->setObjectName(QStringLiteral("noCommands"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 20, 0, 20);
        m_rows->addWidget(none);
    }
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const RunbookPaletteCommand &command = commands[i];
        const bool highlighted = i == m_workspace.paletteSelectedIndex();
        auto *row = new BoxButton(highlighted ? P::withOpacity(P::hex(QStringLiteral("#3B82F6")), 0.14)
                                              : QColor(Qt::transparent),
                                  Qt::transparent, 0);
        row->setObjectName(QStringLiteral("paletteRow"));
        row->setAccessibleText(command.title);
        row->setProperty("commandId", command.id);
        row->setProperty("highlighted", highlighted);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 8, 14, 8);
        line->setSpacing(10);
        auto *icon = P::symbol(command.icon, command.tint.value_or(P::secondary), 12, row);
        // A fixed icon width keeps the titles of all rows aligned, however wide each symbol is.
        icon->setFixedWidth(18);
        icon->setAlignment(Qt::AlignCenter);
        line->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(P::label(command.title, 12, QFont::DemiBold, P::primary, row));
        if (command.subtitle)
            texts->addWidget(P::label(*command.subtitle, 10, QFont::Normal, P::muted, row));
        line->addLayout(texts, 1);
        if (command.shortcut)
            line->addWidget(P::label(*command.shortcut, 10, QFont::Normal, P::muted, row));
        // The command is captured by value, since the list it comes from is gone when this method
        // returns.
        connect(row, &QAbstractButton::clicked, this, [this, command] { run(command); });
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    // The list is as tall as its rows, up to 400.
    int height = 0;
    // The stretch has no widget and adds nothing. Three rows of 40 give a height of 120; twelve
    // would need 480, so they are cut to 400 and scroll.
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget *widget = m_rows->itemAt(i)->widget())
            height += widget->sizeHint().height();
    if (auto *scroll = m_card->findChild<QScrollArea *>())
        scroll->setFixedHeight(std::min(height, 400));
}

void RunbookCommandPalette::runSelected()
{
    // Filtering again by the workspace's query gives the list that the selected index counts in.
    // With no matches the size is 0, so every index fails the range check and Return does nothing.
    const QList<RunbookPaletteCommand> commands = RunbookPaletteCommands::filtered(m_workspace.paletteQuery());
    const int index = m_workspace.paletteSelectedIndex();
    if (index < 0 || index >= commands.size())
        return;
    run(commands[index]);
}

void RunbookCommandPalette::run(const RunbookPaletteCommand &command)
{
    // Dispatch comes first, so the command runs while the workspace still has the palette marked
    // visible.
    if (m_dispatch)
        m_dispatch(command);
    close();
}

void RunbookCommandPalette::close()
{
    // Only the workspace's flag is cleared here; the widget is hidden by follow() once the change
    // is signalled.
    m_workspace.setPaletteVisible(false);
}

void RunbookCommandPalette::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 71));
}

void RunbookCommandPalette::mousePressEvent(QMouseEvent *event)
{
    // Presses that the card's children leave unhandled also arrive here, so the position decides:
    // inside the card nothing happens, on the dimmed area around it the palette closes.
    if (!m_card->geometry().contains(event->position().toPoint()))
        close();
}

} // namespace obre
