#pragma once

#include "platform/terminal/TerminalScreen.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    // Pasted text: line breaks become CR, other control characters but TAB are left out, and
    // when the child turned on bracketed paste it is framed by the paste markers (an end
    // marker inside the text is removed whole first).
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
    // For bytes that leave the parser's pen alone and never read it (text, cursor moves).
    void writeKeepingPen(const char *bytes, size_t length);
    void scan(QByteArrayView bytes);
    void stringComplete();
    void oscComplete();
    void dcsComplete();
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
    // cannot take: control strings (a CSI, OSC or DCS also after escape intermediates, as the
    // parser reads them), status requests it answers from an invalid pointer, numbers it adds
    // up past their type, "erase scrollback" (CSI 3 J), sequences with more parameters than it
    // holds, repeats (REP) with nothing to repeat, the character sets that DECSC and DECRC keep
    // with the cursor, and DECCOLM; and repeats of sequences that change nothing again.
    enum class ScanState { Ground, Escape, EscapeIntermediate, Charset, Hash, Csi, String, StringEscape };
    // The control strings: operating system commands, device control strings, and the
    // others (SOS, PM, APC), which nobody answers.
    enum class StringKind { Osc, Dcs, Other };
    static constexpr int kMaxCsiBytes = 256;
    struct CsiScan {
        char params[kMaxCsiBytes];
        int length = 0;
        int separators = 0;
        int bytes = 2;         // the whole sequence so far, ESC [ included
        char intermediate = 0; // the last one
        char intermediates[4];
        int intermediateCount = 0;
        int digits = 0;          // of the number being read
        bool longNumber = false; // one of five digits or more
        bool rewritten = false;  // the parameters were changed and the sequence goes in its new form
        bool dropping = false;
        void reset()
        {
            length = separators = digits = intermediateCount = 0, bytes = 2, intermediate = 0;
            longNumber = rewritten = dropping = false;
        }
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
        size_t size;
        size_t flushed = 0;
        qsizetype sequenceStart = 0;
    };
    void flushTo(Chunk &chunk, size_t end);
    void skipSequence(Chunk &chunk, size_t end, bool cancel = true);
    // An ESC at `at` cuts the sequence being read short and starts the next one.
    void cutSequence(Chunk &chunk, size_t at);
    // Completes the CSI that ends at `end`; returns where reading goes on.
    size_t csiComplete(Chunk &chunk, char final, size_t end);
    void clampParameters(char final);
    void passSequence(Chunk &chunk, size_t end, char final);
    size_t repeatComplete(Chunk &chunk, size_t end, QByteArrayView params);
    void repeatGlyph(int count);
    size_t reverseIndexes(Chunk &chunk, size_t end);
    // The scrolling region's first row and the row after its last, as the parser has them.
    std::optional<std::pair<int, int>> scrollRegion();
    bool singleSizeRows(int top, int bottom);
    void scrollScreen(int top, int bottom, int downward);
    bool scrollWithoutParser(Chunk &chunk, size_t end, QByteArrayView params, char final);
    bool lineFeedWithoutParser(bool toColumnZero, bool marginKnown);
    int wrapWithoutParser(bool marginKnown);
    bool waitsAtMargin(int row, int col) const;
    QByteArray ask(QByteArrayView requests);

    // Sequences whose work grows with the screen rather than with their bytes, and which leave
    // everything as it was when they come again right after themselves, or right after the
    // same pair of their family. Such repeats are dropped: the cost of a stream of them is the
    // cost of one. (Scrolls count as such once they move a whole screen: a repeat would add
    // only blank lines to the scrollback.)
    enum class FoldFamily : uint8_t { None, Erase, Scroll, Shift, TabMove, TabStop, Mode, Reset };
    struct Fold {
        FoldFamily family = FoldFamily::None;
        int key = 0; // a mode's number: pairs are of one mode
    };
    // Where the cursor was before a recorded sequence: a pair folds only when it brought the
    // cursor back (bringing back a saved cursor may move it onto the screen, for one).
    struct CursorPlace {
        int row = -1;
        int col = -1;
        bool atMargin = false;
        bool operator==(const CursorPlace &) const = default;
    };
    struct Recorded {
        QByteArray bytes;
        Fold fold;
        CursorPlace before;
    };
    CursorPlace cursorPlace() const;
    Fold csiFold(QByteArrayView params, char final) const;
    QByteArray sequenceBytes(const Chunk &chunk, size_t end) const;
    bool followsRecorded(const Chunk &chunk) const;
    // When the sequence ending at `end` repeats what was just done, drops it and the repeats
    // after it and returns where reading goes on.
    std::optional<size_t> dropRepeats(Chunk &chunk, size_t end, Fold fold);
    void record(QByteArray bytes, Fold fold, bool follows, CursorPlace before);

    // The last wipe of the whole screen (DECALN, ED 2) in the chunk being scanned: what it
    // was, where it ended and where the cursor stood. When only plain text on one row came
    // between it and the same wipe again, the second needs to wipe only what the text wrote.
    struct Wipe {
        QByteArray bytes;
        quint64 scan = 0;
        size_t end = 0;
        CursorPlace cursor;
        quint64 moves = 0;
    };
    // The rows from `top` to `bottom` it wrote, from `left` on in the first and up to `right`
    // in the last.
    struct Written {
        int top;
        int left;
        int bottom;
        int right;
    };
    // Once the parser has everything before the sequence `bytes`.
    std::optional<Written> writtenSinceWipe(const Chunk &chunk, const QByteArray &bytes) const;
    // Plain text: runs of plain glyphs in [from, to) written into the screen directly.
    void putText(Chunk &chunk, size_t from, size_t to, bool plainRuns);
    void putPlainRuns(Chunk &chunk, size_t from, size_t to);
    // A run of glyphs putPlainRuns found, its glyphs outside ASCII in `m_runGlyphs`: the
    // parser takes its first and last.
    struct PlainRun {
        size_t start;
        size_t last; // where the last glyph starts
        size_t glyphs;
        size_t columns = 0; // of all its glyphs
        bool wide = false;  // whether any takes two
    };
    void putPlainRun(Chunk &chunk, const PlainRun &run);
    // (`at`: where it starts in the chunk.)
    using RunGlyph = TerminalScreen::RunGlyph;
    std::vector<RunGlyph> m_runGlyphs;
    void trackModes(QByteArrayView params, char final);
    void restoreSavedState(const Charsets &charsets);
    // After a reset: what a restore brings back when nothing was saved since.
    void saveDefaultCursor();
    void selectGraphicRendition(Chunk &chunk, QByteArrayView params, size_t end, char final);
    // SGR of the kinds the screen's pen holds whole (no sub-parameters, nothing the pen lacks):
    // carried out on the pen at once. The parser's own pen only matters to what saves it or
    // reports it, so it hears of these later, all at once, before it is given any sequence.
    bool penWithoutParser(Chunk &chunk, QByteArrayView params, size_t end);
    void catchUpParserPen();
    bool singleSizeCursorRow() const;
    // The SGR sequences the parser has yet to hear, in order (a string keeps its storage when
    // cleared: it is refilled all the time).
    std::string m_penBehind;

    ScanState m_scanState = ScanState::Ground;
    StringKind m_stringKind = StringKind::Other;
    QByteArray m_scanBuffer; // the text of an OSC or DCS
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
    // Whether the parser's insert mode is m_insertMode for sure.
    bool m_insertModeKnown = true;
    bool m_horizontalMargins = false;
    bool m_originModeUsed = false;
    // Whether a row may have been made double width or height since none was seen.
    bool m_doubleRows = false;
    // Whether line feed/new line mode (LNM) may be set: then a line feed also returns the cursor.
    bool m_newlineMode = false;
    // Whether autowrap (DECAWM) was turned off since the last full reset: then a cursor at the
    // margin may not be waiting to wrap.
    bool m_autowrapOff = false;
    // The scrolling region as the parser last told it, while no sequence came since.
    std::optional<std::pair<int, int>> m_region;
    bool m_regionKnown = false;
    // The last line feed carried out here: whether the cursor waited at the margin, and the
    // bytes given to the parser and the cursor then.
    struct FedAtMargin {
        bool atMargin = false;
        quint64 written = ~quint64(0);
        int row = -1;
        int col = -1;
    };
    FedAtMargin m_fedAtMargin;
    // Whether only text came since the last glyph the parser printed, so that the screen can
    // tell whether the parser's cursor waits at the margin.
    bool m_marginKnown = false;
    // Width of the last glyph the parser printed; 0 before any (what REP would repeat).
    int m_glyphWidth = 0;
    // That glyph when it is one character, else 0.
    char32_t m_lastGlyph = 0;
    // In the chunk being scanned, where a run of repeats too short to cut ends.
    size_t m_repeatRunSeen = 0;

    // Bytes given to the parser so far, and that count after the last sequence recorded for
    // folding repeats, the latest first.
    quint64 m_written = 0;
    quint64 m_recordedAt = ~quint64(0);
    Recorded m_recorded[2];
    quint64 m_scans = 0;
    // Scrolls and moves of cells the parser asked for.
    quint64 m_moves = 0;
    Wipe m_wipe;

    // Signals waiting for the end of the chunk.
    bool m_titleDirty = false;
    QStringList m_directories;
    int m_bells = 0;
    bool m_altDirty = false;
    bool m_cursorStyleDirty = false;
    bool m_mouseDirty = false;
};

} // namespace obre
