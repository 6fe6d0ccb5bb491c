#include "platform/terminal/TerminalEngine.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>

namespace obre {

namespace {

TerminalColor colorFrom(const VTermColor &c, bool background)
{
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c))
        return {};
    if (VTERM_COLOR_IS_INDEXED(&c))
        return TerminalColor::indexed(c.indexed.idx);
    return TerminalColor::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

void setFlag(uint8_t &attrs, uint8_t flag, bool on)
{
    attrs = on ? uint8_t(attrs | flag) : uint8_t(attrs & ~flag);
}

constexpr int kOscLimit = 4096;

} // namespace

struct TerminalEngineCallbacks {
    static TerminalEngine *self(void *user) { return static_cast<TerminalEngine *>(user); }

    static int putglyph(VTermGlyphInfo *info, VTermPos pos, void *user)
    {
        self(user)->m_screen.putGlyph(info->chars, info->width, pos.row, pos.col);
        return 1;
    }
    static int movecursor(VTermPos pos, VTermPos, int visible, void *user)
    {
        TerminalEngine *e = self(user);
        e->m_cursor.row = pos.row;
        e->m_cursor.col = pos.col;
        e->m_cursor.visible = visible;
        e->m_screen.cursorMoved(pos.row, pos.col);
        return 1;
    }
    static int scrollrect(VTermRect rect, int downward, int rightward, void *user)
    {
        if (rightward != 0)
            return 0;
        TerminalScreen &screen = self(user)->m_screen;
        return int(screen.scroll(rect.start_row, rect.end_row, rect.start_col, rect.end_col, downward));
    }
    static int moverect(VTermRect dest, VTermRect src, void *user)
    {
        self(user)->m_screen.moveRect(dest.start_row, dest.start_col, src.start_row, src.start_col,
                                      src.end_row - src.start_row, src.end_col - src.start_col);
        return 1;
    }
    static int erase(VTermRect rect, int, void *user)
    {
        self(user)->m_screen.erase(rect.start_row, rect.end_row, rect.start_col, rect.end_col);
        return 1;
    }
    static int initpen(void *user)
    {
        self(user)->m_screen.setPen({});
        return 1;
    }
    static int setpenattr(VTermAttr attr, VTermValue *val, void *user)
    {
        TerminalScreen &screen = self(user)->m_screen;
        TerminalPen pen = screen.pen();
        switch (attr) {
        case VTERM_ATTR_BOLD:
            setFlag(pen.attrs, TerminalAttr::Bold, val->boolean);
            break;
        case VTERM_ATTR_UNDERLINE:
            setFlag(pen.attrs, TerminalAttr::Underline, val->number != 0);
            break;
        case VTERM_ATTR_ITALIC:
            setFlag(pen.attrs, TerminalAttr::Italic, val->boolean);
            break;
        case VTERM_ATTR_BLINK:
            setFlag(pen.attrs, TerminalAttr::Blink, val->boolean);
            break;
        case VTERM_ATTR_REVERSE:
            setFlag(pen.attrs, TerminalAttr::Inverse, val->boolean);
            break;
        case VTERM_ATTR_STRIKE:
            setFlag(pen.attrs, TerminalAttr::Strike, val->boolean);
            break;
        case VTERM_ATTR_FOREGROUND:
            pen.fg = colorFrom(val->color, false);
            break;
        case VTERM_ATTR_BACKGROUND:
            pen.bg = colorFrom(val->color, true);
            break;
        default:
            return 1;
        }
        screen.setPen(pen);
        return 1;
    }
    static int settermprop(VTermProp prop, VTermValue *val, void *user)
    {
        TerminalEngine *e = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            e->m_cursor.visible = val->boolean;
            break;
        case VTERM_PROP_CURSORBLINK:
            e->m_cursor.blink = val->boolean;
            e->m_cursorStyleDirty = true;
            break;
        case VTERM_PROP_CURSORSHAPE:
            e->m_cursor.shape = val->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? TerminalCursorShape::Underline
                : val->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT                ? TerminalCursorShape::Bar
                                                                                : TerminalCursorShape::Block;
            e->m_cursorStyleDirty = true;
            break;
        case VTERM_PROP_ALTSCREEN:
            if (bool(val->boolean) != e->m_screen.isAlternateScreen()) {
                e->m_screen.setAlternateScreen(val->boolean);
                e->m_altDirty = !e->m_altDirty;
            }
            break;
        case VTERM_PROP_REVERSE:
            e->m_reverseVideo = val->boolean;
            break;
        case VTERM_PROP_MOUSE: {
            const auto mode = TerminalMouseMode(std::clamp(val->number, 0, 3));
            if (mode != e->m_mouseMode) {
                e->m_mouseMode = mode;
                e->m_mouseDirty = true;
            }
            break;
        }
        default: // titles come from our own OSC reading
            break;
        }
        return 1;
    }
    static int bell(void *user)
    {
        ++self(user)->m_bells;
        return 1;
    }
    static int resize(int rows, int cols, VTermPos *delta, void *user)
    {
        TerminalEngine *e = self(user);
        VTermPos pos;
        vterm_state_get_cursorpos(e->m_state, &pos);
        const int shift = e->m_screen.resize(rows, cols, pos.row);
        // The state moves the cursor by `delta` without bounds, so keep it on the screen.
        delta->row = std::clamp(pos.row + shift, 0, rows - 1) - pos.row;
        delta->col = std::clamp(pos.col, 0, cols - 1) - pos.col;
        return 1;
    }
    static int setlineinfo(int, const VTermLineInfo *, const VTermLineInfo *, void *) { return 1; }
    static int osc(const char *, size_t, void *) { return 1; }
    static void output(const char *s, size_t len, void *user)
    {
        TerminalEngine *e = self(user);
        if (e->m_capturing)
            e->m_captured.append(s, qsizetype(len));
        else if (e->m_output)
            e->m_output(QByteArrayView(s, qsizetype(len)));
    }
};

static const VTermStateCallbacks kStateCallbacks = {
    TerminalEngineCallbacks::putglyph,   TerminalEngineCallbacks::movecursor,  TerminalEngineCallbacks::scrollrect,
    TerminalEngineCallbacks::moverect,   TerminalEngineCallbacks::erase,       TerminalEngineCallbacks::initpen,
    TerminalEngineCallbacks::setpenattr, TerminalEngineCallbacks::settermprop, TerminalEngineCallbacks::bell,
    TerminalEngineCallbacks::resize,     TerminalEngineCallbacks::setlineinfo,
};

static const VTermParserCallbacks kFallbacks = {
    nullptr, nullptr, nullptr, nullptr, TerminalEngineCallbacks::osc, nullptr, nullptr,
};

TerminalEngine::TerminalEngine(int rows, int columns, QObject *parent)
    : QObject(parent)
    , m_screen(std::max(1, rows), std::max(1, columns))
{
    m_vt = vterm_new(m_screen.rows(), m_screen.columns());
    vterm_set_utf8(m_vt, 1);
    m_state = vterm_obtain_state(m_vt);
    vterm_state_set_callbacks(m_state, &kStateCallbacks, this);
    vterm_state_set_unrecognised_fallbacks(m_state, &kFallbacks, this);
    vterm_output_set_callback(m_vt, TerminalEngineCallbacks::output, this);
    vterm_state_reset(m_state, 1);
    m_cursorStyleDirty = m_mouseDirty = m_altDirty = false;
}

TerminalEngine::~TerminalEngine()
{
    vterm_free(m_vt);
}

void TerminalEngine::write(const char *bytes, size_t length)
{
    // libvterm sizes a buffer on the stack by the length it is given: keep the pieces small.
    constexpr size_t kPiece = 4096;
    for (size_t done = 0; done < length; done += kPiece)
        vterm_input_write(m_vt, bytes + done, std::min(kPiece, length - done));
}

void TerminalEngine::feed(QByteArrayView bytes)
{
    scan(bytes);
    emitPending();
}

namespace {

// Calls f with each SGR parameter that is not part of a colour (38;5;n, 38;2;r;g;b and the
// like); an empty parameter is 0.
template <typename F>
void forEachSgrParameter(const char *params, int length, F &&f)
{
    int skip = 0;
    int i = 0;
    while (i <= length) {
        int value = 0;
        bool sub = false;
        while (i < length && params[i] != ';') {
            if (params[i] >= '0' && params[i] <= '9')
                value = std::min(value * 10 + (params[i] - '0'), 9999);
            else
                sub = true; // a colon form carries its colour itself
            ++i;
        }
        ++i;
        if (skip != 0) {
            if (skip == -1)
                skip = value == 5 ? 1 : value == 2 ? 3 : 0;
            else
                --skip;
            continue;
        }
        if ((value == 38 || value == 48 || value == 58) && !sub) {
            skip = -1;
            continue;
        }
        f(value);
    }
}

} // namespace

bool TerminalEngine::touchesFaintOrConceal() const
{
    if (m_csiLength > int(sizeof m_csi) || (m_csiLength > 0 && m_csi[0] >= '<' && m_csi[0] <= '?'))
        return false;
    const bool set = m_screen.pen().attrs & (TerminalAttr::Faint | TerminalAttr::Conceal);
    bool touches = false;
    forEachSgrParameter(m_csi, m_csiLength, [&](int value) {
        touches = touches || value == 2 || value == 8 || value == 22 || value == 28 || (set && value == 0);
    });
    return touches;
}

void TerminalEngine::applyFaintAndConceal()
{
    TerminalPen pen = m_screen.pen();
    forEachSgrParameter(m_csi, m_csiLength, [&](int value) {
        if (value == 0 || value == 22)
            pen.attrs &= ~TerminalAttr::Faint;
        if (value == 0 || value == 28)
            pen.attrs &= ~TerminalAttr::Conceal;
        if (value == 2)
            pen.attrs |= TerminalAttr::Faint;
        if (value == 8)
            pen.attrs |= TerminalAttr::Conceal;
    });
    m_screen.setPen(pen);
}

void TerminalEngine::scan(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const size_t size = size_t(bytes.size());
    size_t i = 0, flushed = 0;
    while (i < size) {
        switch (m_scanState) {
        case ScanState::Ground: {
            const void *esc = std::memchr(data + i, 0x1b, size - i);
            if (!esc) {
                i = size;
                break;
            }
            i = size_t(static_cast<const char *>(esc) - data) + 1;
            m_scanState = ScanState::Escape;
            break;
        }
        case ScanState::Escape: {
            const char c = data[i++];
            if (c == '[') {
                m_scanState = ScanState::Csi;
                m_csiLength = 0;
            } else if (c == ']') {
                m_scanState = ScanState::Osc;
                m_scanBuffer.clear();
            } else if (c != 0x1b) {
                m_scanState = ScanState::Ground;
            }
            break;
        }
        case ScanState::Csi: {
            const unsigned char c = static_cast<unsigned char>(data[i++]);
            if (c >= 0x20 && c <= 0x3f) {
                if (m_csiLength < int(sizeof m_csi))
                    m_csi[m_csiLength] = char(c);
                ++m_csiLength;
            } else if (c >= 0x40 && c <= 0x7e) {
                m_scanState = ScanState::Ground;
                if (c == 'J' && m_csiLength == 1 && m_csi[0] == '3') {
                    write(data + flushed, i - flushed);
                    flushed = i;
                    m_screen.clearScrollback();
                } else if (c == 'm' && touchesFaintOrConceal()) {
                    write(data + flushed, i - flushed);
                    flushed = i;
                    applyFaintAndConceal();
                }
            } else if (c == 0x1b) {
                m_scanState = ScanState::Escape;
            } else if (c == 0x18 || c == 0x1a) {
                m_scanState = ScanState::Ground;
            }
            break;
        }
        case ScanState::Osc: {
            const size_t start = i;
            while (i < size && data[i] != 0x07 && data[i] != 0x1b && data[i] != 0x18 && data[i] != 0x1a)
                ++i;
            if (m_scanBuffer.size() <= kOscLimit)
                m_scanBuffer.append(data + start, qsizetype(std::min<size_t>(i - start, kOscLimit + 1)));
            if (i == size)
                break;
            const char c = data[i++];
            if (c == 0x07) {
                write(data + flushed, i - flushed);
                flushed = i;
                oscComplete();
                m_scanState = ScanState::Ground;
            } else if (c == 0x1b) {
                m_scanState = ScanState::OscEscape;
            } else {
                m_scanState = ScanState::Ground;
            }
            break;
        }
        case ScanState::OscEscape:
            if (data[i] == '\\') {
                ++i;
                write(data + flushed, i - flushed);
                flushed = i;
                oscComplete();
                m_scanState = ScanState::Ground;
            } else {
                m_scanState = ScanState::Escape;
            }
            break;
        }
    }
    write(data + flushed, size - flushed);
}

void TerminalEngine::oscComplete()
{
    const QByteArray osc = m_scanBuffer;
    m_scanBuffer.clear();
    if (osc.size() > kOscLimit)
        return;
    const qsizetype semicolon = osc.indexOf(';');
    if (semicolon < 0)
        return;
    const QByteArray command = osc.left(semicolon);
    const QString payload = QString::fromUtf8(osc.mid(semicolon + 1));
    if (command == "0" || command == "2") {
        QString title = payload;
        title.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        if (title != m_title) {
            m_title = title;
            m_titleDirty = true;
        }
    } else if (command == "7") {
        m_directories << payload;
    }
}

void TerminalEngine::emitPending()
{
    if (m_titleDirty) {
        m_titleDirty = false;
        emit titleChanged(m_title);
    }
    if (!m_directories.isEmpty()) {
        const QStringList directories = std::exchange(m_directories, {});
        for (const QString &d : directories)
            emit currentDirectoryReported(d);
    }
    if (m_bells > 0) {
        m_bells = 0;
        emit bell();
    }
    if (m_altDirty) {
        m_altDirty = false;
        emit alternateScreenChanged(m_screen.isAlternateScreen());
    }
    if (m_cursorStyleDirty) {
        m_cursorStyleDirty = false;
        emit cursorStyleChanged();
    }
    if (m_mouseDirty) {
        m_mouseDirty = false;
        emit mouseModeChanged(m_mouseMode);
    }
}

void TerminalEngine::resize(int rows, int columns)
{
    rows = std::max(1, rows);
    columns = std::max(1, columns);
    if (rows == m_screen.rows() && columns == m_screen.columns())
        return;
    vterm_set_size(m_vt, rows, columns);
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    m_cursor.row = pos.row;
    m_cursor.col = pos.col;
    emitPending();
}

void TerminalEngine::reset()
{
    m_scanState = ScanState::Ground;
    m_scanBuffer.clear();
    vterm_state_reset(m_state, 1);
    emitPending();
}

void TerminalEngine::sendKey(TerminalKey key, int modifiers)
{
    // In the order of TerminalKey, up to F1.
    static constexpr VTermKey keys[] = {
        VTERM_KEY_ENTER, VTERM_KEY_TAB,  VTERM_KEY_BACKSPACE, VTERM_KEY_ESCAPE,   VTERM_KEY_UP,
        VTERM_KEY_DOWN,  VTERM_KEY_LEFT, VTERM_KEY_RIGHT,     VTERM_KEY_INS,      VTERM_KEY_DEL,
        VTERM_KEY_HOME,  VTERM_KEY_END,  VTERM_KEY_PAGEUP,    VTERM_KEY_PAGEDOWN, VTERM_KEY_KP_ENTER,
    };
    static_assert(std::size(keys) == size_t(TerminalKey::F1));
    const int index = int(key);
    const VTermKey k =
        index < int(TerminalKey::F1) ? keys[index] : VTermKey(VTERM_KEY_FUNCTION(1 + index - int(TerminalKey::F1)));
    vterm_keyboard_key(m_vt, k, VTermModifier(modifiers & VTERM_ALL_MODS_MASK));
}

void TerminalEngine::sendCharacter(char32_t ch, int modifiers, bool altAsMeta)
{
    if (modifiers & TerminalModCtrl) {
        if ((ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z'))
            ch &= 0x1f;
        else if (ch == U'@' || ch == U' ' || ch == U'2')
            ch = 0;
        else if (ch == U'[' || ch == U'3')
            ch = 0x1b;
        else if (ch == U'\\' || ch == U'4')
            ch = 0x1c;
        else if (ch == U']' || ch == U'5')
            ch = 0x1d;
        else if (ch == U'^' || ch == U'6' || ch == U'~')
            ch = 0x1e;
        else if (ch == U'_' || ch == U'7' || ch == U'/' || ch == U'-')
            ch = 0x1f;
        else if (ch == U'8' || ch == U'?')
            ch = 0x7f;
    }
    QByteArray out;
    if ((modifiers & TerminalModAlt) && altAsMeta)
        out.append('\x1b');
    if (ch == 0)
        out.append('\0');
    else
        out.append(QString::fromUcs4(&ch, 1).toUtf8());
    if (m_output)
        m_output(out);
}

void TerminalEngine::sendText(const QString &text)
{
    if (m_output && !text.isEmpty())
        m_output(text.toUtf8());
}

void TerminalEngine::paste(const QString &text)
{
    QString body = text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    body.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // A pasted end marker would let the rest of the text run as typed commands.
    while (body.contains(QLatin1String("\x1b[201~")))
        body.remove(QLatin1String("\x1b[201~"));
    m_capturing = true;
    m_captured.clear();
    vterm_keyboard_start_paste(m_vt);
    m_capturing = false;
    const QByteArray opener = std::exchange(m_captured, {});
    if (!m_output)
        return;
    if (!opener.isEmpty())
        m_output(opener);
    m_output(body.toUtf8());
    if (!opener.isEmpty())
        vterm_keyboard_end_paste(m_vt);
}

void TerminalEngine::mouseMove(int row, int col, int modifiers)
{
    vterm_mouse_move(m_vt, std::clamp(row, 0, rows() - 1), std::clamp(col, 0, columns() - 1),
                     VTermModifier(modifiers & VTERM_ALL_MODS_MASK));
}

void TerminalEngine::mouseButton(int button, bool pressed, int modifiers)
{
    vterm_mouse_button(m_vt, button, pressed, VTermModifier(modifiers & VTERM_ALL_MODS_MASK));
}

void TerminalEngine::focusChanged(bool focused)
{
    if (focused)
        vterm_state_focus_in(m_state);
    else
        vterm_state_focus_out(m_state);
}

} // namespace obre
