/*
 * Carries Qt's input events to m_engine, or keeps them for the view itself: scrolling, selecting,
 * copying and finding text. A key is tried in turn as a shortcut of the view, a special key, a
 * Ctrl character and plain text. A mouse event first asks reportsMouse() whether the program in
 * the terminal gets it; if not, presses and double clicks set m_selectAnchor and m_selectUnit,
 * from which extendSelection() works out the range while dragging. Selecting and searching both
 * end in setSelection(). Input that depends on the screen or its modes goes through settle()
 * first, so that the parser has caught up.
 */
#include "platform/terminal/ui/TerminalView.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// The view's input: keys and the input method, focus, the mouse (its selection or the
// program's mouse reports), the wheel, the clipboard and finding text.
namespace obre {

namespace {

// Returns nullopt for keys that are not special, which sends keyPressEvent() on to characters and
// text. The function keys are mapped by their distance from F1 (Qt::Key_F5 gives F1 + 4), so
// TerminalKey must keep F1 to F12 in one unbroken sequence.
std::optional<TerminalKey> terminalKeyFor(int key)
{
    switch (key) {
    case Qt::Key_Return:
        return TerminalKey::Enter;
    case Qt::Key_Enter:
        return TerminalKey::KeypadEnter;
    case Qt::Key_Tab:
        return TerminalKey::Tab;
    // Qt reports Shift+Tab as a key of its own. It becomes Tab here, and keyPressEvent() adds the
    // Shift that tells the two apart.
    case Qt::Key_Backtab:
        return TerminalKey::Tab;
    case Qt::Key_Backspace:
        return TerminalKey::Backspace;
    case Qt::Key_Escape:
        return TerminalKey::Escape;
    case Qt::Key_Up:
        return TerminalKey::Up;
    case Qt::Key_Down:
        return TerminalKey::Down;
    case Qt::Key_Left:
        return TerminalKey::Left;
    case Qt::Key_Right:
        return TerminalKey::Right;
    case Qt::Key_Insert:
        return TerminalKey::Insert;
    case Qt::Key_Delete:
        return TerminalKey::Delete;
    case Qt::Key_Home:
        return TerminalKey::Home;
    case Qt::Key_End:
        return TerminalKey::End;
    case Qt::Key_PageUp:
        return TerminalKey::PageUp;
    case Qt::Key_PageDown:
        return TerminalKey::PageDown;
    default:
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
            return TerminalKey(int(TerminalKey::F1) + (key - Qt::Key_F1));
        return std::nullopt;
    }
}


} // namespace

// Meta and the keypad flag have no counterpart here and are dropped.
int TerminalView::modifiersOf(Qt::KeyboardModifiers modifiers) const
{
    int mods = TerminalModNone;
    if (modifiers & Qt::ShiftModifier)
        mods |= TerminalModShift;
    if (modifiers & Qt::AltModifier)
        mods |= TerminalModAlt;
    if (modifiers & Qt::ControlModifier)
        mods |= TerminalModCtrl;
    return mods;
}

bool TerminalView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Paint)
        return inFrame([&] { return QAbstractScrollArea::viewportEvent(event); });
    settle();
    return QAbstractScrollArea::viewportEvent(event);
}

bool TerminalView::event(QEvent *event)
{
    // A key press waits for the parser only where its encoding reads the terminal's modes
    // (keyPressEvent settles then): typed text and Ctrl keys reach the child at once, also
    // under a flood of output.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        settle();
    // Plain and Ctrl keys belong to the child, not to the window's shortcuts; the window's own
    // shortcuts use Ctrl+Shift, Ctrl+Alt and Alt+digit.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The mask removes the keypad and Meta flags, so that the equality tests below still match
        // when one of them is set.
        const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
        // Unlike the other two tests this one leaves Shift open: Ctrl+Alt+Shift also stays with
        // the window.
        const bool ctrlAlt = (mods & Qt::ControlModifier) && (mods & Qt::AltModifier);
        const bool altDigit = mods == Qt::AltModifier && key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9;
        if (!ctrlShift && !ctrlAlt && !altDigit) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press
            // instead of running a matching shortcut.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TerminalView::focusNextPrevChild(bool)
{
    return false; // Tab goes to the child
}

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers qtMods = event->modifiers();
    const int key = event->key();
    const bool ctrlShift = (qtMods & Qt::ControlModifier) && (qtMods & Qt::ShiftModifier);
    if (ctrlShift && key == Qt::Key_C) {
        copy();
        return;
    }
    // Shift+Insert needs Shift as the sole modifier. The keypad's Insert carries the keypad flag
    // too, so it does not match and goes on to the child.
    if ((ctrlShift && key == Qt::Key_V) || (qtMods == Qt::ShiftModifier && key == Qt::Key_Insert)) {
        paste();
        return;
    }
    // event() does not settle for key presses, but these keys depend on whether the alternate
    // screen is on and how long the scrollback is, both of which pending output can change.
    if (qtMods == Qt::ShiftModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home
                                        || key == Qt::Key_End)) {
        settle();
    }
    // On the alternate screen these keys are not used for scrolling: they fall through and reach
    // the child with Shift set.
    if (qtMods == Qt::ShiftModifier && !m_engine->isAlternateScreen()) {
        switch (key) {
        case Qt::Key_PageUp:
            // A page keeps one line of overlap: 24 rows scroll by 23. The lower limit of 1 keeps
            // the key working in a view of a single row.
            scrollLines(-std::max(1, rows() - 1));
            return;
        case Qt::Key_PageDown:
            scrollLines(std::max(1, rows() - 1));
            return;
        case Qt::Key_Home:
            scrollLines(-int(m_engine->screen().scrollback().count()));
            return;
        case Qt::Key_End:
            scrollToBottom();
            return;
        default:
            break;
        }
    }
    // A modifier pressed alone must stop here. Going on would scroll to the bottom at the end of
    // this method, so pressing Shift to start a selection in the scrollback would lose the place.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock) {
        return;
    }

    int mods = modifiersOf(qtMods);
    if (const auto special = terminalKeyFor(key)) {
        if (key == Qt::Key_Backtab)
            mods |= TerminalModShift;
        settle(); // the encoding of arrows and keypad keys follows the terminal's modes
        m_engine->sendKey(*special, mods);
    } else if ((mods & TerminalModCtrl) && key > 0 && key < 0x7f) {
        // Qt gives letter keys as capitals whatever Shift says: Ctrl+C arrives as 0x43 and is
        // lowered to 'c'. Shift itself stays in mods. Keys beyond ASCII do not come here and are
        // sent by their text.
        m_engine->sendCharacter(char32_t(QChar::toLower(char32_t(key))), mods, m_altAsMeta);
    } else if (!event->text().isEmpty()) {
        const QString text = event->text();
        // Counted in code points, so that a character made of two UTF-16 units still counts as one
        // for the Alt case below. There Shift is taken out of the modifiers because the text has
        // it already: Alt+Shift+A has the text "A".
        const QList<uint> ucs = text.toUcs4();
        if ((mods & TerminalModAlt) && m_altAsMeta && ucs.size() == 1)
            m_engine->sendCharacter(char32_t(ucs.first()), mods & ~TerminalModShift, true);
        else
            m_engine->sendText(text);
    } else {
        // Nothing was sent to the child, so the view neither notes typing nor jumps to the bottom.
        // The base class may act on the view, hence the settle that event() left out.
        settle();
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    noteTypedInput();
    event->accept();
    scrollToBottom();
    keepCursorShown();
}

// Committed text alone is passed on. An event that carries just a composition in progress is
// accepted and leaves the terminal as it is.
void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty()) {
        sendText(event->commitString());
        noteTypedInput();
        scrollToBottom();
    }
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The input method places its window by the cursor's rectangle, so the cursor is read after
    // pending output has moved it.
    settle();
    if (query == Qt::ImCursorRectangle || query == Qt::ImInputItemClipRectangle) {
        const TerminalCursor c = m_engine->cursor();
        return QRectF(c.col * m_cellWidth, c.row * m_cellHeight, m_cellWidth, m_cellHeight).toRect();
    }
    if (query == Qt::ImFont)
        return m_font;
    if (query == Qt::ImEnabled)
        return true;
    return QAbstractScrollArea::inputMethodQuery(query);
}

// The focus changes the cursor alone: its row is repainted, not the whole view with its scroll
// bar (the base's update()), which the first key typed after the focus would wait behind.
void TerminalView::focusInEvent(QFocusEvent *event)
{
    event->accept();
    m_engine->focusChanged(true);
    restartBlink();
}

// The next paint finds hasFocus() false and draws the cursor as an outline. The focus is part of
// cursorKey(), so the cursor's row counts as changed.
void TerminalView::focusOutEvent(QFocusEvent *event)
{
    event->accept();
    m_engine->focusChanged(false);
    restartBlink();
}

// Swapping with a temporary gives the memory back, which clear() would not have to do. With
// m_shown empty its size no longer matches the frame's rows, and changedRows() then answers with
// the whole viewport.
void TerminalView::hideEvent(QHideEvent *event)
{
    QAbstractScrollArea::hideEvent(event);
    // A hidden view (a tab in the background) keeps no copy of rows it no longer shows; it is
    // painted whole when shown again.
    std::vector<ShownRow>().swap(m_shown);
}

// ---- mouse ----

QPoint TerminalView::cellAt(QPointF pos) const
{
    // Positions outside the viewport, as in a drag that leaves it, are pulled to the nearest edge
    // cell. With cells 8 wide, x = 20 is column 2 and x = -30 is column 0. There must be at least
    // one column and one row, or the limits of the clamp would cross.
    const int col = std::clamp(int(pos.x() / m_cellWidth), 0, columns() - 1);
    const int row = std::clamp(int(pos.y() / m_cellHeight), 0, rows() - 1);
    return {col, row};
}

// A line id names a line of the text, not a row of the view, so an anchor or selection stays on
// its text while the view scrolls.
TerminalPoint TerminalView::pointAt(QPointF pos) const
{
    const QPoint cell = cellAt(pos);
    return {topLineId() + cell.y(), cell.x()};
}

bool TerminalView::reportsMouse(Qt::KeyboardModifiers modifiers) const
{
    // Shift keeps the mouse for selecting, as in xterm.
    return m_engine->mouseMode() != TerminalMouseMode::None && !(modifiers & Qt::ShiftModifier);
}

// 0 means a button that is not reported. The other numbers also serve as bit positions in
// m_pressedButtons; wheelEvent() uses 4 and 5 for the wheel.
static int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QPointF pos = event->position();
    if (reportsMouse(event->modifiers())) {
        const int button = buttonNumber(event->button());
        if (button == 0)
            return;
        const QPoint cell = cellAt(pos);
        const int mods = modifiersOf(event->modifiers());
        // mouseButton() takes no position, so the pointer is moved to the cell first. The row goes
        // before the column, the reverse of QPoint's order.
        m_engine->mouseMove(cell.y(), cell.x(), mods);
        m_engine->mouseButton(button, true, mods);
        // Remembers that this press was reported: the left button sets bit 1, value 2.
        // mouseReleaseEvent() goes by this bit.
        m_pressedButtons |= 1 << button;
        event->accept();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        pasteSelection();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const TerminalPoint point = pointAt(pos);
    // A third press counts if it comes within the double-click interval after the double click and
    // less than 6 pixels away, across and down added together: 3 + 2 passes, 3 + 3 does not.
    const bool triple = m_lastDoubleClick.isValid()
        && m_lastDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (event->position().toPoint() - m_lastDoubleClickPos).manhattanLength() < 6;
    m_mouseSelecting = true;
    m_selectAnchor = point;
    if (triple) {
        m_selectUnit = SelectUnit::Line;
        // Ends the series, so that a fourth quick press is a plain click again.
        m_lastDoubleClick.invalidate();
        setSelection(m_engine->screen().logicalLineAt(point));
    } else if (event->modifiers() & Qt::ShiftModifier && m_selection) {
        // Shift-click extends the current selection.
        m_selectUnit = SelectUnit::Character;
        // The anchor moves to the start of the old selection, so later drag moves also extend from
        // there and not from the clicked cell.
        m_selectAnchor = m_selection->start;
        extendSelection(point);
    } else {
        m_selectUnit = SelectUnit::Character;
        // A plain click removes the selection. The anchor set above stays, and the first move to
        // another cell builds a new range from it.
        setSelection(std::nullopt);
    }
    event->accept();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends a double click in place of the second press. A program that follows the mouse, and
    // the other buttons, must still see it as a press.
    if (reportsMouse(event->modifiers()) || event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const TerminalPoint point = pointAt(event->position());
    m_mouseSelecting = true;
    m_selectUnit = SelectUnit::Word;
    m_selectAnchor = point;
    setSelection(m_engine->screen().wordAt(point));
    m_lastDoubleClick.start();
    m_lastDoubleClickPos = event->position().toPoint();
    event->accept();
}

void TerminalView::extendSelection(TerminalPoint to)
{
    if (!m_selectAnchor)
        return;
    const TerminalScreen &s = m_engine->screen();
    TerminalPoint from = *m_selectAnchor;
    // Back on the anchor cell nothing is selected. By word or by line the same position still
    // selects the whole unit around it.
    if (to == from && m_selectUnit == SelectUnit::Character) {
        setSelection(std::nullopt);
        return;
    }
    TerminalRange range{std::min(from, to), std::max(from, to)};
    // Both ends are widened outwards, so the word first clicked stays selected in whichever
    // direction the drag goes.
    if (m_selectUnit == SelectUnit::Word) {
        range.start = s.wordAt(range.start).start;
        range.end = s.wordAt(range.end).end;
    } else if (m_selectUnit == SelectUnit::Line) {
        range.start = s.logicalLineAt(range.start).start;
        range.end = s.logicalLineAt(range.end).end;
    } else if (to < from) {
        // Dragging left: the anchor cell itself is not taken.
        range.end.col -= 1;
        if (range.end.col < 0) {
            range.end.line -= 1;
            range.end.col = columns() - 1;
        }
    }
    setSelection(range);
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    if (reportsMouse(event->modifiers())) {
        const TerminalMouseMode mode = m_engine->mouseMode();
        // Move reports motion with or without a button; Drag needs a button whose press was
        // reported. Motion that is not reported still returns below and does not touch the
        // selection.
        if (mode == TerminalMouseMode::Move || (mode == TerminalMouseMode::Drag && m_pressedButtons)) {
            const QPoint cell = cellAt(event->position());
            m_engine->mouseMove(cell.y(), cell.x(), modifiersOf(event->modifiers()));
        }
        return;
    }
    if (!m_mouseSelecting || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF pos = event->position();
    if (pos.y() < 0)
        scrollLines(-1);
    else if (pos.y() > viewport()->height())
        scrollLines(1);
    // Must follow the scrolling: pointAt() pulls the position to the edge row, and that row has to
    // name the line just scrolled into view.
    extendSelection(pointAt(pos));
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    const int button = buttonNumber(event->button());
    // Goes by the recorded press and not by reportsMouse(). If Shift went down or the program
    // changed its mouse mode in between, it still gets the release of a button it saw pressed.
    if (button != 0 && (m_pressedButtons & (1 << button))) {
        m_pressedButtons &= ~(1 << button);
        const QPoint cell = cellAt(event->position());
        m_engine->mouseMove(cell.y(), cell.x(), modifiersOf(event->modifiers()));
        m_engine->mouseButton(button, false, modifiersOf(event->modifiers()));
        return;
    }
    if (event->button() == Qt::LeftButton && m_mouseSelecting) {
        m_mouseSelecting = false;
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Platforms without a separate selection clipboard are skipped, so selecting there does
        // not overwrite what the user copied.
        if (m_selection && clipboard->supportsSelection())
            clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    // Three lines per notch of 120; touchpads send smaller deltas that add up.
    m_wheelRemainder += event->angleDelta().y();
    // The division rounds towards zero and the rest keeps its sign: -50 gives one step and leaves
    // -10, and two deltas of 30 give one step and leave 20.
    const int steps = m_wheelRemainder / 40;
    m_wheelRemainder -= steps * 40;
    if (steps == 0) {
        event->accept();
        return;
    }
    if (reportsMouse(event->modifiers())) {
        const QPoint cell = cellAt(event->position());
        const int mods = modifiersOf(event->modifiers());
        m_engine->mouseMove(cell.y(), cell.x(), mods);
        for (int i = 0; i < std::abs(steps); ++i)
            m_engine->mouseButton(steps > 0 ? 4 : 5, true, mods);
    } else if (m_engine->isAlternateScreen()) {
        // Full-screen programs without mouse reporting (less, man) scroll by arrow keys.
        for (int i = 0; i < std::abs(steps); ++i)
            m_engine->sendKey(steps > 0 ? TerminalKey::Up : TerminalKey::Down, TerminalModNone);
    } else {
        // A positive delta turns the wheel up, while scrollLines() counts downwards, so the sign
        // is reversed.
        scrollLines(-steps);
    }
    event->accept();
}

// ---- selection and clipboard ----

void TerminalView::setSelection(std::optional<TerminalRange> range)
{
    // Puts the ends in order, so readers of m_selection can rely on start not being after end.
    if (range && range->end < range->start)
        std::swap(range->start, range->end);
    // Drag moves within one cell come here with the same range; they cause neither a repaint nor a
    // signal.
    if (range == m_selection)
        return;
    m_selection = range;
    // The whole viewport has to be asked for: rowShown() does not compare the selection, so
    // changedRows() would not notice this change.
    viewport()->update();
    emit selectionChanged();
}

QString TerminalView::selectedText() const
{
    settle();
    return m_selection ? m_engine->screen().text(*m_selection) : QString();
}

void TerminalView::selectAll()
{
    settle();
    const TerminalScreen &s = m_engine->screen();
    // Covers the scrollback as well as the screen. The end column is inclusive, hence columns() -
    // 1.
    setSelection(TerminalRange{{s.firstLineId(), 0}, {s.lastLineId(), columns() - 1}});
}

// Without a selection the clipboard keeps its contents.
void TerminalView::copy()
{
    if (m_selection)
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Clipboard);
}

void TerminalView::paste()
{
    settle();
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isEmpty())
        return;
    m_engine->paste(text);
    scrollToBottom();
}

void TerminalView::pasteSelection()
{
    settle();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Where there is no separate selection clipboard the ordinary one is used, so a middle click
    // still pastes.
    const QString text =
        clipboard->text(clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard);
    if (text.isEmpty())
        return;
    m_engine->paste(text);
    scrollToBottom();
}

// ---- search ----

bool TerminalView::find(const QString &text, bool backward)
{
    settle();
    if (text.isEmpty()) {
        clearSearch();
        return false;
    }
    const TerminalScreen &s = m_engine->screen();
    TerminalPoint from;
    // The last match is the selection, so a repeated search starts from it. Without one the start
    // lies just outside the text: past the last column when going back, column -1 of the top
    // visible line when going forward, so that no cell at the edge is already behind it.
    if (m_selection)
        from = m_selection->start;
    else if (backward)
        from = {s.lastLineId(), columns()};
    else
        from = {topLineId(), -1};
    const auto match = s.find(text, from, backward);
    // Without a match the selection and the scroll position stay as they were.
    if (!match)
        return false;
    setSelection(*match);
    revealLine(match->start.line);
    return true;
}

bool TerminalView::findNext(const QString &text)
{
    return find(text, false);
}

bool TerminalView::findPrevious(const QString &text)
{
    return find(text, true);
}

// A search keeps its match in the selection and nowhere else, so this also removes a selection
// made with the mouse.
void TerminalView::clearSearch()
{
    setSelection(std::nullopt);
}


} // namespace obre
