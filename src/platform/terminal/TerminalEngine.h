#pragma once

#include "platform/terminal/TerminalScreen.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>

struct VTerm;
struct VTermState;

namespace obre {

enum class TerminalCursorShape { Block, Underline, Bar };

struct TerminalCursor {
    int row = 0;
    int col = 0;
    bool visible = true;
    TerminalCursorShape shape = TerminalCursorShape::Block;
    bool blink = true;
};

// What the child asked to hear about the mouse.
enum class TerminalMouseMode { None, Click, Drag, Move };

enum TerminalModifier { TerminalModNone = 0, TerminalModShift = 1, TerminalModAlt = 2, TerminalModCtrl = 4 };

// Keys with their own escape sequences. Function keys are F1 + n.
enum class TerminalKey {
    Enter,
    Tab,
    Backspace,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    KeypadEnter,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// The terminal without a widget: libvterm's state layer parses the child's output and drives
// our screen model; replies (device attributes, cursor reports) and encoded keys, mouse events
// and pastes leave through the output handler. Single-threaded; signals are emitted after the
// chunk that caused them has been consumed.
class TerminalEngine : public QObject {
    Q_OBJECT
public:
    explicit TerminalEngine(int rows = 24, int columns = 80, QObject *parent = nullptr);
    ~TerminalEngine() override;

    void feed(QByteArrayView bytes);
    void resize(int rows, int columns);
    int rows() const { return m_screen.rows(); }
    int columns() const { return m_screen.columns(); }

    const TerminalScreen &screen() const { return m_screen; }
    TerminalCursor cursor() const { return m_cursor; }
    QString title() const { return m_title; }
    bool isAlternateScreen() const { return m_screen.isAlternateScreen(); }
    TerminalMouseMode mouseMode() const { return m_mouseMode; }
    // Whether the child asked for the reverse-video screen (DECSCNM).
    bool isReverseVideo() const { return m_reverseVideo; }

    void setScrollbackLimit(int lines) { m_screen.setScrollbackLimit(lines); }
    int scrollbackLimit() const { return m_screen.scrollback().limit(); }
    void clearScrollback() { m_screen.clearScrollback(); }
    // A hard reset, as the child's RIS would do.
    void reset();

    // Everything meant for the child.
    void setOutputHandler(std::function<void(QByteArrayView)> handler) { m_output = std::move(handler); }

    // Input, encoded as xterm does. `altAsMeta` prefixes Alt+character with ESC.
    void sendKey(TerminalKey key, int modifiers);
    void sendCharacter(char32_t ch, int modifiers, bool altAsMeta = true);
    void sendText(const QString &text);
    // Pasted text: line breaks become CR, and when the child turned on bracketed paste it is
    // framed by the paste markers (an end marker inside the text is removed first).
    void paste(const QString &text);
    // Rows and columns from 0; buttons 1 left, 2 middle, 3 right, 4 and 5 the wheel.
    void mouseMove(int row, int col, int modifiers);
    void mouseButton(int button, bool pressed, int modifiers);
    void focusChanged(bool focused);

signals:
    void titleChanged(const QString &title);
    // The payload of an OSC 7 report, normally "file://host/path"; the child's word, unchecked.
    void currentDirectoryReported(const QString &url);
    void bell();
    void alternateScreenChanged(bool on);
    void cursorStyleChanged();
    void mouseModeChanged(TerminalMouseMode mode);

private:
    friend struct TerminalEngineCallbacks;
    void write(const char *bytes, size_t length);
    void write(QByteArrayView bytes) { write(bytes.data(), size_t(bytes.size())); }
    void scan(QByteArrayView bytes);
    void oscComplete();
    void emitPending();

    VTerm *m_vt = nullptr;
    VTermState *m_state = nullptr;
    TerminalScreen m_screen;
    TerminalCursor m_cursor;
    TerminalMouseMode m_mouseMode = TerminalMouseMode::None;
    bool m_reverseVideo = false;
    QString m_title;
    std::function<void(QByteArrayView)> m_output;
    bool m_capturing = false;
    QByteArray m_captured;

    // Our own reading of the escape sequences the parser splits at chunk borders, ignores or
    // cannot take: OSC strings, "erase scrollback" (CSI 3 J), sequences with more parameters
    // than it holds, repeats (REP) with nothing to repeat, the character sets that DECSC and
    // DECRC keep with the cursor, and DECCOLM.
    enum class ScanState { Ground, Escape, EscapeIntermediate, Charset, Hash, Csi, Osc, OscEscape };
    static constexpr int kMaxCsiBytes = 256;
    struct CsiScan {
        char params[kMaxCsiBytes];
        int length = 0;
        int separators = 0;
        int bytes = 2; // the whole sequence so far, ESC [ included
        char intermediate = 0;
        bool dropping = false;
        void reset() { length = separators = 0, bytes = 2, intermediate = 0, dropping = false; }
        QByteArrayView paramText() const { return QByteArrayView(params, length); }
    };
    // Designated sets G0-G3 (the designating intermediate and final byte of each) and the set
    // shifted into GL.
    struct Charsets {
        char via[4] = {'(', ')', '*', '+'};
        char set[4] = {'B', 'B', 'B', 'B'};
        int gl = 0;
    };
    // The chunk being scanned: how much of it has gone to the parser, and where the sequence
    // being read began (-1: in m_held).
    struct Chunk {
        const char *data;
        size_t flushed = 0;
        qsizetype sequenceStart = 0;
    };
    void flushTo(Chunk &chunk, size_t end);
    void skipSequence(Chunk &chunk, size_t end);
    void csiComplete(Chunk &chunk, char final, size_t end);
    // Plain text: runs of printable ASCII in [from, to) written into the screen directly.
    void putPlainRuns(Chunk &chunk, size_t from, size_t to);
    void putPlainRun(Chunk &chunk, size_t start, size_t end);
    void trackModes(QByteArrayView params, char final);
    void restoreSavedState(const Charsets &charsets);
    void selectGraphicRendition(Chunk &chunk, QByteArrayView params, size_t end);

    ScanState m_scanState = ScanState::Ground;
    QByteArray m_scanBuffer; // OSC text
    // The start of a sequence that began in an earlier chunk, held back from the parser until
    // the sequence is known to be one it can take.
    QByteArray m_held;
    // The start of a character the last chunk ended in.
    QByteArray m_heldText;
    // Bytes still to drop of a character that cut a sequence at the end of the last chunk.
    int m_skipText = 0;
    CsiScan m_csi;
    int m_charsetSlot = 0;
    char m_charsetVia = '('; // the designating intermediate, until the set's final byte
    Charsets m_charsets;
    Charsets m_savedCharsets[2]; // by screen: main, alternate
    // Modes under which text does more than overwrite cells: insert (IRM) and left and right
    // margins (DECLRMM); and whether origin mode (DECOM) was set since the last full reset:
    // under it a cursor outside the scrolling region jumps into it at the next cursor
    // movement, and a restored cursor may bring it back.
    bool m_insertMode = false;
    bool m_horizontalMargins = false;
    bool m_originModeUsed = false;
    // Inside a control string as far as can be told: from its start until an ST.
    bool m_inControlString = false;
    // Width of the last glyph the parser printed; 0 before any (what REP would repeat).
    int m_glyphWidth = 0;

    // Signals waiting for the end of the chunk.
    bool m_titleDirty = false;
    QStringList m_directories;
    int m_bells = 0;
    bool m_altDirty = false;
    bool m_cursorStyleDirty = false;
    bool m_mouseDirty = false;
};

} // namespace obre
