#pragma once

#include "platform/PtyProcess.h"
#include "platform/terminal/TerminalEngine.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRawFont>
#include <QTimer>

#include <array>
#include <condition_variable>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class QClipboard;

namespace obre {

// The terminal emulator's view: paints the engine's screen and scrollback, turns keys, mouse
// and pastes into what the child expects, and selects, copies and searches. The child is a
// program it starts on a pseudo-terminal of the grid's size (startProcess), or whatever the
// owner wires to receive() and dataToChild(). Child output passes through dataReceived() and
// everything for the child through sendData(); the child's end calls processEnded().
class TerminalView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class CursorStyle { BlinkingBlock, SteadyBlock, BlinkingUnderline, SteadyUnderline, BlinkingBar, SteadyBar };

    explicit TerminalView(QWidget *parent = nullptr);
    ~TerminalView() override;

    // The engine, once it has consumed all output received so far.
    TerminalEngine &engine()
    {
        settle();
        return m_engine;
    }
    const TerminalEngine &engine() const
    {
        settle();
        return m_engine;
    }

    // Runs a program on a pseudo-terminal of the current grid size: its output is read from the
    // event loop (also while the view is hidden) and its terminal follows the grid. Closing the
    // view ends the program's whole process group.
    std::expected<void, PtyError> startProcess(const QString &program, const QStringList &arguments,
                                               const QProcessEnvironment &environment,
                                               const QString &workingDirectory = {});
    bool isProcessRunning() const { return m_process && m_process->isRunning(); }
    pid_t processId() const { return m_process ? m_process->pid() : 0; }
    // Hangs up on the program's process group, and kills it after the grace period.
    void terminateProcess(int gracePeriodMs = 500);

    // Output of the child: passes through dataReceived() on its way to the emulator.
    void receive(QByteArrayView bytes);
    // Into the emulator as if the child had printed it; nothing reaches the child.
    void feed(QByteArrayView bytes);
    void feedText(const QString &text);
    // To the child, through sendData().
    void send(QByteArrayView bytes);
    void sendText(const QString &text);

    // Appearance.
    void setTerminalFont(const QFont &font);
    QFont terminalFont() const { return m_font; }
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
    void setScrollbackLimit(int lines)
    {
        settle();
        m_engine.setScrollbackLimit(lines);
    }

    // Grid.
    int columns() const
    {
        settle();
        return m_engine.columns();
    }
    int rows() const
    {
        settle();
        return m_engine.rows();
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
    // Every byte sendData() passes on (to the program, when one runs).
    void dataToChild(const QByteArray &bytes);
    // From the base processEnded(): the exit code, absent when a signal ended the program.
    void processFinished(std::optional<int> exitCode);

protected:
    // Every chunk of child output; the base feeds it to the emulator (on a worker thread while
    // output streams in; engine() and every other look at the screen wait for it). Overrides
    // see the bytes before the parser does and call the base to show them.
    virtual void dataReceived(QByteArrayView bytes);
    // Every byte for the child: keys, pastes, mouse reports, the emulator's replies.
    virtual void sendData(QByteArrayView bytes);
    // The program ended, after all its output has been received. Absent: no exit code (a signal).
    virtual void processEnded(std::optional<int> exitCode);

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
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent *event) override;

private:
    enum class SelectUnit { Character, Word, Line };

    // Output arriving in bulk is parsed on a worker thread while this one reads and paints;
    // everything here that looks at the engine first waits for the worker to finish.
    void parseInBackground(QByteArrayView bytes);
    void settle() const;
    // Runs the effect of something the engine signalled: at once on this thread, else (from
    // the worker) at the next settle.
    void afterParse(std::function<void()> effect);

    void updateMetrics();
    void updateGrid();
    void scheduleRepaint();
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

    TerminalEngine m_engine;
    PtyProcess *m_process = nullptr;
    mutable std::mutex m_parseMutex;
    mutable std::condition_variable m_parseChanged;
    QByteArray m_parseQueue;                                 // output the worker has yet to take
    bool m_parsing = false;                                  // the worker owns the engine
    mutable std::vector<std::function<void()>> m_afterParse; // see afterParse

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
        quint32 cacheId = 0; // the face in the shared glyph cache
    };
    std::array<Face, 4> m_faces;
    // Reused by every paint, so painting allocates nothing per frame.
    std::vector<quint32> m_glyphs;
    std::vector<QPointF> m_positions;
    TerminalLine m_scratchLine;
    qreal m_cellWidth = 8;
    qreal m_cellHeight = 16;
    qreal m_ascent = 12;

    QColor m_background{0x1e, 0x1e, 0x1e};
    QColor m_foreground{0xe5, 0xe5, 0xe5};
    QColor m_cursorColor{0xe5, 0xe5, 0xe5};
    QColor m_selectionColor{0x44, 0x6e, 0xb4};
    std::array<QRgb, 256> m_colors{};

    CursorStyle m_cursorStyle = CursorStyle::BlinkingBlock;
    bool m_childCursorStyle = false;
    bool m_altAsMeta = true;
    bool m_blinkOn = true;
    QBasicTimer m_blinkTimer;

    // Repaints: at most one per frame however many chunks arrive.
    QTimer m_frameTimer;
    QElapsedTimer m_sinceLastFrame;
    qint64 m_lastPaintUs = 0;
    bool m_repaintPending = false;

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
