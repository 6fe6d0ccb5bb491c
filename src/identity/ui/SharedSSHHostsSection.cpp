/*
 * Mirrors the hosts shared by other members as a column of clickable rows under a heading with
 * their count. A change signal from the shared state leads to rebuild(), which compares the new
 * rows with the ones on display and replaces all widgets only if they differ. A click, a key or
 * the context menu of a row ends in connectRow(), which converts the row to a local session again
 * before passing it to the callback given at construction. The same conversion decides whether a
 * row looks usable or shows an error.
 */
#include "identity/ui/SharedSSHHostsSection.h"

#include "identity/SharedInventoryState.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Symbols.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSizePolicy>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace {

const QColor primaryText(QStringLiteral("#E8E8E8"));
const QColor secondaryText(QStringLiteral("#A0A0A0"));
const QColor tertiaryText(QStringLiteral("#6E6E6E"));
const QColor refusedText(QStringLiteral("#F87171"));

// Sets font and colour on the label's own copies of font and palette, so other properties it
// already has are kept.
void style(QLabel *l, int pixelSize, const QColor &color, QFont::Weight weight)
{
    QFont font = l->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    // Labels let the pointer through, so that clicks and the cursor belong to the row beneath
    // them.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QLabel *label(const QString &text, int pixelSize, const QColor &color, QFont::Weight weight = QFont::Normal)
{
    auto *l = new QLabel(text);
    style(l, pixelSize, color, weight);
    return l;
}

// One line, shortened with "…" when the sidebar is narrower than the text; the row's tooltip
// stays the only one.
QLabel *oneLine(const QString &text, int pixelSize, const QColor &color, QFont::Weight weight = QFont::Normal)
{
    auto *l = new ElidedLabel;
    style(l, pixelSize, color, weight);
    // The text comes from shared data, so it must not be read as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFullText(text);
    l->setToolTip({});
    return l;
}

// A symbol at its size; frameWidth widens its place (the row's leading symbol sits in 16 points).
QLabel *symbolLabel(const QString &name, const QColor &color, int size, int frameWidth = 0)
{
    auto *l = new QLabel;
    l->setPixmap(Symbols::icon(name, color).pixmap(size, size));
    // The larger width wins: size 11 in a frame of 16 gives 16, while size 8 with no frame gives
    // 8.
    l->setFixedWidth(std::max(size, frameWidth));
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// One host row: the whole row is the button; a rounded fill shows while the pointer is on it.
class SharedHostRow : public QWidget {
public:
    SharedHostRow(std::function<void()> activate, std::function<void(const QPoint &)> menu, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_activate(std::move(activate))
        , m_menu(std::move(menu))
    {
        // Makes Qt send the HoverEnter and HoverLeave events that event() relies on.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

    // Assigned by makeRow() after construction; until then it is null and hovering skips it.
    QLabel *chevron = nullptr;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
            m_hovered = e->type() == QEvent::HoverEnter;
            if (chevron)
                chevron->setVisible(m_hovered);
            update();
        }
        // Hover events are only observed here; the base class still handles them along with the
        // rest.
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!m_hovered)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = primaryText;
        fill.setAlphaF(0.06f);
        QPainterPath path;
        // The fill is inset by 6 on the left and right: a row 240 wide gets a fill 228 wide
        // starting at 6.
        path.addRoundedRect(QRectF(rect()).adjusted(6, 0, -6, 0), 6, 6);
        p.fillPath(path, fill);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Acts on release, not on press, so dragging off the row before letting go cancels the
        // click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_activate();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // A row can be reached with Tab, and these keys then do what a click does; other keys go
        // on to the base class.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
            m_activate();
        else
            QWidget::keyPressEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent *e) override { m_menu(e->globalPos()); }

private:
    std::function<void()> m_activate;
    std::function<void(const QPoint &)> m_menu;
    bool m_hovered = false;
};

} // namespace

SharedSSHHostsSection::SharedSSHHostsSection(SharedInventoryState *shared, Open open, QWidget *parent)
    : QWidget(parent)
    , m_shared(shared)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("SharedSSHHostsSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 10, 0, 0);
    m_layout->setSpacing(4);
    // Without a shared state there is nothing to follow, and the section stays empty and hidden.
    if (m_shared)
        connect(m_shared, &SharedInventoryState::changed, this, &SharedSSHHostsSection::rebuild);
    // The signal reports later changes only, so the present state has to be shown here.
    rebuild();
}

QString SharedSSHHostsSection::addressLine(const SharedSSHHostRow &row)
{
    // User "ana", host "db1" and port 2222 give "ana@db1:2222"; with no user and port 22 only
    // "db1" is left.
    QString line = row.username.isEmpty() ? QString() : row.username + u'@';
    line += row.host;
    if (row.port != 22)
        line += u':' + QString::number(row.port);
    return line;
}

QString SharedSSHHostsSection::toolTip(const SharedSSHHostRow &row)
{
    // Unlike addressLine(), this spells out the port even when it is 22.
    return row.username + u'@' + row.host + u':' + QString::number(row.port)
        + QStringLiteral(" — shared with organization");
}

void SharedSSHHostsSection::rebuild()
{
    const bool shown = m_shared && m_shared->isSignedIn() && !m_shared->sharedSSHHostsFromOthers().isEmpty();
    // A hidden section counts as having no rows, so signing out differs from a filled list and
    // clears the old widgets.
    const QList<SharedSSHHostRow> rows = shown ? m_shared->sharedSSHHostsFromOthers() : QList<SharedSSHHostRow>();
    // The shared state also announces changes that leave these rows as they are (a refresh
    // starting, a host of one's own shared): the rows stay, and the one under the pointer
    // keeps its hover.
    if (m_built && rows == m_rows) {
        setVisible(shown);
        return;
    }
    m_built = true;
    m_rows = rows;
    // takeAt() hands over the layout item, which is deleted at once. Its widget goes through
    // deleteLater() because this can run while one of that row's own handlers is still on the
    // stack.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    setVisible(shown);
    if (!shown)
        return;

    // Created without a parent; adding it to m_layout below makes the section its owner.
    auto *heading = new QWidget;
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(12, 0, 12, 0);
    headingRow->setSpacing(6);
    headingRow->addWidget(symbolLabel(QStringLiteral("person.2.badge.gearshape.fill"), secondaryText, 10));
    auto *title = label(QStringLiteral("SHARED WITH ORGANIZATION"), 10, secondaryText, QFont::DemiBold);
    QFont spaced = title->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(spaced);
    headingRow->addWidget(title);
    headingRow->addStretch();
    auto *count = label(QString::number(rows.size()), 10, secondaryText, QFont::Medium);
    count->setObjectName(QStringLiteral("sharedCount"));
    headingRow->addWidget(count);
    m_layout->addWidget(heading);
    for (const SharedSSHHostRow &row : rows)
        m_layout->addWidget(makeRow(row));
}

QWidget *SharedSSHHostsSection::makeRow(const SharedSSHHostRow &row)
{
    // Holds either a session or the reason there is none. Icon, address line, tooltip and the
    // Connect item all follow this one result, so they agree with each other.
    const auto usable = SharedInventoryState::localSession(row);
    auto *widget = new SharedHostRow(
        [this, row] { connectRow(row); },
        [this, row, usable](const QPoint &at) {
            // The section owns the menu and it does not block: a refresh that replaces the rows
            // while it is open must not delete the row whose click is still being handled.
            auto *menu = new QMenu(this);
            menu->setObjectName(QStringLiteral("sharedHostMenu"));
            menu->setAttribute(Qt::WA_DeleteOnClose);
            QAction *connectAction = menu->addAction(QStringLiteral("Connect"), this, [this, row] { connectRow(row); });
            connectAction->setEnabled(bool(usable));
            menu->addSeparator();
            // Disabled items serve as explanatory text inside the menu.
            menu->addAction(QStringLiteral("Read-only — this host is shared with the organization."))->setEnabled(false);
            menu->addAction(QStringLiteral("Connections use your local SSH authentication."))->setEnabled(false);
            menu->popup(at);
        });
    widget->setObjectName(QStringLiteral("sharedHost:") + row.id.toString(QUuid::WithoutBraces));
    // Focus comes by Tab only, so clicking a row does not move the keyboard focus to it.
    widget->setFocusPolicy(Qt::TabFocus);
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(8);
    line->addWidget(symbolLabel(usable ? QStringLiteral("lock.shield") : QStringLiteral("exclamationmark.triangle"),
                                usable ? secondaryText : refusedText, 11, 16));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(oneLine(row.name, 12, primaryText, QFont::Medium));
    // An address may be cut to one line, but an error is wrapped so that its whole reason can be
    // read.
    QLabel *address = usable ? oneLine(addressLine(row), 10, secondaryText)
                             : label(QStringLiteral("Cannot connect: ") + usable.error(), 10, refusedText);
    address->setTextFormat(Qt::PlainText);
    address->setWordWrap(!usable);
    address->setObjectName(QStringLiteral("address"));
    texts->addWidget(address);
    // The stretch gives the texts all the width left over by the two symbols.
    line->addLayout(texts, 1);
    widget->chevron = symbolLabel(QStringLiteral("chevron.right"), tertiaryText, 8);
    widget->chevron->setObjectName(QStringLiteral("chevron"));
    // Shown only under the pointer, but its place is kept: the texts do not move on hover.
    QSizePolicy keepsPlace = widget->chevron->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    widget->chevron->setSizePolicy(keepsPlace);
    widget->chevron->setVisible(false);
    line->addWidget(widget->chevron);
    widget->setToolTip(usable ? toolTip(row) : QStringLiteral("Cannot connect: ") + usable.error());
    return widget;
}

void SharedSSHHostsSection::connectRow(const SharedSSHHostRow &row)
{
    // A host whose values would not pass as ssh arguments never reaches a terminal.
    const auto session = SharedInventoryState::localSession(row);
    // Nothing happens for an unusable row, even when it is clicked or activated by key, or when no
    // callback was given.
    if (session && m_open)
        m_open(*session);
}

} // namespace obre

#include "moc_SharedSSHHostsSection.cpp"
