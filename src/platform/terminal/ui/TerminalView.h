#pragma once

#include "platform/terminal/PtySession.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRawFont>
#include <QRegion>
#include <QScopeGuard>
#include <QTimer>

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QClipboard;

namespace obre {

class TerminalGlyphCache;

// The terminal emulator's view of a session (PtySession): paints the engine's screen and
// scrollback, turns keys, mouse and pastes into what the child expects, and selects, copies
// and searches. The view starts with a session of its own, which ends with it; attachSession()
// shows another one, which outlives the view (and may be shown by the next view). The child is a
// program the session runs on a pseudo-terminal of the grid's size (startProcess), or whatever
// the owner wires to receive() and dataToChild().
class TerminalView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class CursorStyle { BlinkingBlock, SteadyBlock, BlinkingUnderline, SteadyUnderline, BlinkingBar, SteadyBar };

    explicit TerminalView(QWidget *parent = nullptr);
    ~TerminalView() override;

    // The session shown; never null.
    PtySession *session() const { return m_session; }
    // Shows `session` (owned by the caller, which it outlives) in place of the current one;
    // the view's own session ends. A session destroyed while shown leaves a blank one of the
    // view's own.
    void attachSession(PtySession *session);

    // The engine, once it has consumed all output received so far.
    TerminalEngine &engine() { return m_session->engine(); }
    const TerminalEngine &engine() const { return m_session->engine(); }

    // Runs a program in the session on a pseudo-terminal of the current grid size: its output is
    // read from the event loop (also while the view is hidden) and its terminal follows the grid.
    std::expected<void, PtyError> startProcess(const QString &program, const QStringList &arguments,
                                               const QProcessEnvironment &environment,
                                               const QString &workingDirectory = {});
    bool isProcessRunning() const { return m_session->isRunning(); }
    pid_t processId() const { return m_session->processId(); }
    // Hangs up on the program's process group, and kills it after the grace period.
    void terminateProcess(int gracePeriodMs = 500) { m_session->terminate(gracePeriodMs); }

    // Output of the child, through the session.
    void receive(QByteArrayView bytes) { m_session->receive(bytes); }
    // Into the emulator as if the child had printed it; nothing reaches the child.
    void feed(QByteArrayView bytes) { m_session->feed(bytes); }
    void feedText(const QString &text);
    // To the child, through the session.
    void send(QByteArrayView bytes) { m_session->write(bytes); }
    void sendText(const QString &text);

    // Appearance.
    void setTerminalFont(const QFont &font);
    QFont terminalFont() const { return m_font; }
    // The glyphs drawn for characters outside the font: the view's own until it is handed
    // one that other views share (the window's terminals share one).
    void setGlyphCache(std::shared_ptr<TerminalGlyphCache> cache);
    TerminalGlyphCache &glyphCache();
    void setBackgroundColor(const QColor &color);
    void setForegroundColor(const QColor &color);
    void setCursorColor(const QColor &color);
    void setSelectionColor(const QColor &color);
    QColor backgroundColor() const { return m_background; }
    QColor foregroundColor() const { return m_foreground; }
    QColor cursorColor() const { return m_cursorColor; }
    // The 16 ANSI colours (fewer leave the rest as they are).
    void installPalette(const QList<QColor> &colors);
    QColor paletteColor(int index) const;
    void setCursorStyle(CursorStyle style);
    CursorStyle cursorStyle() const;
    // Alt+key sends ESC and the key (Meta), rather than the character Alt makes.
    void setAltAsMeta(bool on) { m_altAsMeta = on; }
    bool altAsMeta() const { return m_altAsMeta; }
    void setScrollbackLimit(int lines) { engine().setScrollbackLimit(lines); }

    // Grid.
    int columns() const
    {
        settle();
        return m_engine->columns();
    }
    int rows() const
    {
        settle();
        return m_engine->rows();
    }
    QSizeF cellSize() const { return {m_cellWidth, m_cellHeight}; }
    // The pixel size of the grid alone, and the widget size that fits a grid exactly.
    QSizeF gridSize() const { return {m_cellWidth * columns(), m_cellHeight * rows()}; }
    QSize sizeForGrid(int columns, int rows) const;

    // Selection and clipboard.
    bool hasSelection() const { return m_selection.has_value(); }
    std::optional<TerminalRange> selection() const { return m_selection; }
    void setSelection(std::optional<TerminalRange> range);
    QString selectedText() const;
    void selectAll();
    void clearSelection() { setSelection(std::nullopt); }
    void copy();
    void paste();
    // The X11 primary selection (middle click).
    void pasteSelection();

    // Search over the screen and the scrollback, not case-sensitive; the match becomes the
    // selection and is scrolled into view. Returns whether there was one.
    bool findNext(const QString &text);
    bool findPrevious(const QString &text);
    void clearSearch();

    // Scrolling through the scrollback; 0 is the live screen.
    int scrollbackOffset() const;
    void scrollToBottom();
    void scrollLines(int delta);
    // The line number (see TerminalPoint) shown in the top row.
    qint64 topLineId() const;

    QSize sizeHint() const override;

signals:
    void sizeChanged(int columns, int rows);
    void titleChanged(const QString &title);
    void currentDirectoryReported(const QString &url);
    void bell();
    void selectionChanged();
    // The session's: every byte for the program, and the program's end (the exit code, absent
    // when a signal ended it).
    void dataToChild(const QByteArray &bytes);
    void processFinished(std::optional<int> exitCode);

protected:
    // For views of a session type of their own: starts with `ownSession` (taken over).
    TerminalView(PtySession *ownSession, QWidget *parent);
    // The view's own session, made when the one shown is destroyed.
    virtual PtySession *makeSession() { return new PtySession; }
    // The session was replaced (attachSession, or the shown one was destroyed).
    virtual void sessionChanged() { }
    bool ownsSession() const { return m_ownsSession; }

    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent *event) override;

private:
    enum class SelectUnit { Character, Word, Line };

    // Everything here that looks at the engine first waits for the session's worker.
    void settle() const
    {
        if (m_session && !m_inFrame) // events reach the view while it is being made
            m_session->settle();
    }
    // Runs `paint` on the screen as the worker left it at its last chunk (see
    // PtySession::settleForFrame).
    template<typename Paint>
    auto inFrame(Paint paint)
    {
        if (m_session)
            m_session->settleForFrame();
        m_inFrame = true;
        const auto done = qScopeGuard([this] {
            m_inFrame = false;
            if (m_session)
                m_session->resumeParsing();
        });
        return paint();
    }
    void connectSession();
    void adoptOwnSession(PtySession *session);
    void dropSession();
    // The view shows the session as it is: its modes and screen, at the view's grid.
    void takeSessionState();

    void updateMetrics();
    void updateGrid();
    void scheduleRepaint();
    // The frame requested: what changed is painted in the next turn of the event loop, or at
    // once (`now`) when only some rows changed.
    void showFrame(bool now);
    // Typed input went to the child: its echo is painted in the next frame.
    void noteTypedInput();
    // The session's worker parsed output after typed input: it is painted soon, whatever the
    // pacing of a flood would say.
    void showAnswer();
    // The row of the cursor as last painted, across the view (all of it when none is shown).
    QRect cursorRowRect() const;
    QRect rowRect(size_t row) const;
    // The cursor as drawn in a row of the frame (its column, shape and state); -1 when none is.
    int cursorKey(size_t row) const;
    // The rows of the frame that differ from what the viewport shows.
    QRegion changedRows() const;
    bool rowShown(size_t row) const;
    void noteShownRows(const QRegion &painted, size_t first, size_t last);
    void syncScrollBar();
    QRgb resolve(TerminalColor color, bool background) const;
    TerminalPoint pointAt(QPointF pos) const;
    QPoint cellAt(QPointF pos) const;
    bool reportsMouse(Qt::KeyboardModifiers modifiers) const;
    int modifiersOf(Qt::KeyboardModifiers modifiers) const;
    void extendSelection(TerminalPoint to);
    bool find(const QString &text, bool backward);
    void revealLine(qint64 id);
    void restartBlink();
    void keepCursorShown();
    void paintLine(QPainter &p, const TerminalLine &line, qint64 id, qreal y);
    void drawCursor(QPainter &p);
    // The glyph of the character in the face's own font; 0 when the font lacks it.
    quint32 glyphFor(int face, char32_t ch);
    // A character the face's font cannot draw alone (another script, emoji, combining marks,
    // double width), rasterised once and cut to its cells.
    const QImage &clusterImage(int face, const TerminalLine &line, int col, QRgb color);
    const QFont &fontOf(int face) const;
    QRgb foregroundOf(const TerminalCell &cell, bool selected) const;
    QRgb backgroundOf(const TerminalCell &cell, bool selected) const;
    std::pair<TerminalCursorShape, bool> effectiveCursor() const;
    std::pair<TerminalCursorShape, bool> effectiveCursor(const TerminalCursor &cursor) const;
    // Copies what the frame shows, so painting reads no engine state (see paintEvent).
    void takeFrame();
    // Once the event loop is back, waits for the window system to have read the pixels just
    // painted and flushed, so that the next paint of them (a key's echo) does not.
    void releaseWindowImageSoon(const QRegion &painted);

    PtySession *m_session = nullptr;
    TerminalEngine *m_engine = nullptr; // the session's, used after a settle
    bool m_ownsSession = false;
    bool m_inFrame = false; // painting a frame: engine reads need no settle

    QFont m_font;
    QFont m_boldFont;
    QFont m_italicFont;
    QFont m_boldItalicFont;
    // Glyph indexes per face (regular, bold, italic, bold italic), so text the font covers is
    // drawn straight onto the grid without shaping; 0 where the face lacks the character.
    struct Face {
        QRawFont raw;
        std::array<quint32, 128> ascii{};
        std::unordered_map<char32_t, quint32> others;
        quint32 cacheId = 0; // the face in the glyph cache
    };
    std::array<Face, 4> m_faces;
    std::shared_ptr<TerminalGlyphCache> m_glyphCache;
    void updateFaceIds();
    // Reused by every paint, so painting allocates nothing per frame.
    std::vector<quint32> m_glyphs;
    std::vector<QPointF> m_positions;
    TerminalLine m_scratchLine;
    // The rows a frame paints, as they were when it was taken.
    struct Frame {
        std::vector<TerminalLine> lines;
        qint64 top = 0;
        int columns = 1;
        bool reverse = false;
        TerminalCursor cursor;
        qint64 cursorLine = 0;
    } m_frame;
    // What each row of the viewport shows as it was last painted, so that output away from a
    // flood (an echo, a prompt) repaints only the rows it changed.
    struct ShownRow {
        bool valid = false;
        qint64 id = 0;
        int cursor = -1;
        int columns = 0;
        bool reverse = false;
        TerminalLine line;
    };
    std::vector<ShownRow> m_shown;
    bool m_onlyChangedRows = false;
    qreal m_cellWidth = 8;
    qreal m_cellHeight = 16;
    qreal m_ascent = 12;

    QColor m_background{0x1e, 0x1e, 0x1e};
    QColor m_foreground{0xe5, 0xe5, 0xe5};
    QColor m_cursorColor{0xe5, 0xe5, 0xe5};
    QColor m_selectionColor{0x44, 0x6e, 0xb4};
    std::array<QRgb, 256> m_colors{};

    CursorStyle m_cursorStyle = CursorStyle::BlinkingBlock;
    bool m_altAsMeta = true;
    bool m_blinkOn = true;
    QBasicTimer m_blinkTimer;

    // Repaints: at most one per frame however many chunks arrive.
    QTimer m_frameTimer;
    QElapsedTimer m_sinceLastFrame;
    qint64 m_lastPaintUs = 0;
    bool m_releasePosted = false;
    QRegion m_releasePending; // in the window's coordinates
    bool m_repaintPending = false;
    // The user typed and the answer (an echo, a prompt) has not been shown yet: it goes in the
    // next frame, whatever the pacing of a flood would say.
    bool m_echoDue = false;
    QElapsedTimer m_sinceInput;

    // Top row when scrolled back; absent while following the live screen.
    std::optional<qint64> m_scrolledTop;
    bool m_syncingScrollBar = false;

    std::optional<TerminalRange> m_selection;
    std::optional<TerminalPoint> m_selectAnchor;
    SelectUnit m_selectUnit = SelectUnit::Character;
    bool m_mouseSelecting = false;
    QElapsedTimer m_lastDoubleClick;
    QPoint m_lastDoubleClickPos;
    int m_pressedButtons = 0;
    int m_wheelRemainder = 0;
};

} // namespace obre
