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
    void scan(QByteArrayView bytes);
    void oscComplete();
    // Faint (SGR 2, 22) and concealed (SGR 8, 28), which this libvterm ignores; true when the
    // parameters of the SGR sequence just read touch them.
    bool touchesFaintOrConceal() const;
    void applyFaintAndConceal();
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

    // Our own reading of OSC strings and of "erase scrollback" (CSI 3 J), which this libvterm
    // splits at chunk borders or ignores.
    enum class ScanState { Ground, Escape, Csi, Osc, OscEscape };
    ScanState m_scanState = ScanState::Ground;
    QByteArray m_scanBuffer; // OSC text
    char m_csi[64] = {};
    int m_csiLength = 0;

    // Signals waiting for the end of the chunk.
    bool m_titleDirty = false;
    QStringList m_directories;
    int m_bells = 0;
    bool m_altDirty = false;
    bool m_cursorStyleDirty = false;
    bool m_mouseDirty = false;
};

} // namespace obre
