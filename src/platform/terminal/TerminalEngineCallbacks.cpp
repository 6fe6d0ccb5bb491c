// What libvterm's state layer reports, into the engine's screen, cursor and pending signals.
#include "platform/terminal/TerminalEngineCallbacks.h"

#include "platform/terminal/TerminalEngine.h"

#include <vterm.h>

#include <algorithm>

namespace obre {

namespace {

// libvterm calls these functions back while it parses, handing each the engine as `user`. Glyphs,
// moves, erasures and pen changes go on to the screen; properties land in the engine's cursor,
// flags and counters. Returning 1 tells libvterm that an event is handled. The bytes libvterm
// writes itself leave through `output`. Nothing arrives until attachTerminalEngineCallbacks() has
// installed the tables, which needs the engine's parser and state to exist.
TerminalColor colorFrom(const VTermColor &c, bool background)
{
    // Tested first because libvterm marks a default colour with a flag beside an ordinary RGB or
    // indexed value, which the later tests would turn into a fixed colour.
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

} // namespace

struct TerminalEngineCallbacks {
    static void attach(TerminalEngine &engine);
    static TerminalEngine *self(void *user) { return static_cast<TerminalEngine *>(user); }

    static int putglyph(VTermGlyphInfo *info, VTermPos pos, void *user)
    {
        TerminalEngine *e = self(user);
        e->m_glyphWidth = info->width;
        // Kept only for a glyph of one code point: `chars` ends with a zero, so an e with a
        // combining accent has chars[1] set and stores 0.
        e->m_lastGlyph = info->width > 0 && info->chars[1] == 0 ? char32_t(info->chars[0]) : 0;
        e->m_screen.putGlyph(info->chars, info->width, pos.row, pos.col);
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
        ++self(user)->m_moves;
        // A sideways scroll is declined: on 0 libvterm does the work through moverect and erase,
        // as it also does when the screen's own scroll returns false.
        if (rightward != 0)
            return 0;
        TerminalScreen &screen = self(user)->m_screen;
        return int(screen.scroll(rect.start_row, rect.end_row, rect.start_col, rect.end_col, downward));
    }
    static int moverect(VTermRect dest, VTermRect src, void *user)
    {
        ++self(user)->m_moves;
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
        // Only one attribute arrives per call, so the pen is copied, changed there and set again.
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
                // Toggled, not set, so it tells an odd number of switches from an even one:
                // entering and leaving the alternate screen in between two reads cancels out.
                e->m_altDirty = !e->m_altDirty;
            }
            break;
        case VTERM_PROP_REVERSE:
            e->m_reverseVideo = val->boolean;
            break;
        case VTERM_PROP_MOUSE: {
            // The cast relies on TerminalMouseMode numbering its modes as libvterm does, from 0
            // for none to 3 for any movement; the clamp keeps other values in that range.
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
        // The state moves a cursor waiting at the margin one column on by itself when the row
        // gets wider, then by `delta` without bounds; the screen keeps it inside.
        const bool atMargin = e->m_screen.cursorAtMargin({pos.row, pos.col}) && cols > e->m_screen.columns();
        // Changes the width, so the margin test above has to come before it.
        const auto moved = e->m_screen.resize(rows, cols, {pos.row, pos.col});
        delta->row = moved.row - pos.row;
        // With the cursor waiting at column 79 of 80 and the row widened to 100, a screen answer
        // of column 80 gives 80 - 79 - 1 = 0, and libvterm's own step supplies the missing column.
        delta->col = moved.col - pos.col - (atMargin ? 1 : 0);
        return 1;
    }
    // Returning 1 makes libvterm store a row's double width or height, which the fast paths read
    // back with vterm_state_get_lineinfo().
    static int setlineinfo(int, const VTermLineInfo *, const VTermLineInfo *, void *) { return 1; }
    static int osc(const char *, size_t, void *) { return 1; }
    static void output(const char *s, size_t len, void *user)
    {
        TerminalEngine *e = self(user);
        // While ask() or paste() captures, replies collect in m_captured and do not reach the
        // child; otherwise they go out at once, or are dropped when m_output is empty.
        if (e->m_capturing)
            e->m_captured.append(s, qsizetype(len));
        else if (e->m_output)
            e->m_output(QByteArrayView(s, qsizetype(len)));
    }
};

// Filled by position, so the entries must keep the order of libvterm's struct.
static const VTermStateCallbacks kStateCallbacks = {
    TerminalEngineCallbacks::putglyph,   TerminalEngineCallbacks::movecursor,  TerminalEngineCallbacks::scrollrect,
    TerminalEngineCallbacks::moverect,   TerminalEngineCallbacks::erase,       TerminalEngineCallbacks::initpen,
    TerminalEngineCallbacks::setpenattr, TerminalEngineCallbacks::settermprop, TerminalEngineCallbacks::bell,
    TerminalEngineCallbacks::resize,     TerminalEngineCallbacks::setlineinfo,
};

static const VTermParserCallbacks kFallbacks = {
    nullptr, nullptr, nullptr, nullptr, TerminalEngineCallbacks::osc, nullptr, nullptr,
};

void TerminalEngineCallbacks::attach(TerminalEngine &engine)
{
    // libvterm keeps these pointers without copying what they point to: the tables are static, and
    // the engine must stay at its address while the parser can call back.
    vterm_state_set_callbacks(engine.m_state, &kStateCallbacks, &engine);
    vterm_state_set_unrecognised_fallbacks(engine.m_state, &kFallbacks, &engine);
    vterm_output_set_callback(engine.m_vt, output, &engine);
}

void attachTerminalEngineCallbacks(TerminalEngine &engine)
{
    TerminalEngineCallbacks::attach(engine);
}

} // namespace obre
