#include "platform/terminal/TerminalEngine.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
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
// Longer than any device control string that is answered.
constexpr int kDcsLimit = 16;
// Runs of printable ASCII from this long on bypass the parser's per-character work.
constexpr size_t kMinDirectRun = 8;
// The parser keeps this many CSI parameters; more overrun its memory.
constexpr int kMaxCsiParameters = 16;
// xterm's largest parameter value.
constexpr int kMaxRepeat = 65535;
// From this many rows on, scrolls that text wraps into are carried out without the parser.
constexpr int kTallScreen = 256;

// What starts at a byte of 0x80 or more in text: a whole character, a C1 control written as
// UTF-8, bytes that are no character (the longest start of one, at least a byte), or the start
// of a character that the bytes end before.
enum class Utf8Kind { Character, C1, Broken, Cut };
struct Utf8Sequence {
    Utf8Kind kind;
    size_t length;
};

// After ESC and intermediates, the parser takes these as after ESC alone: CSI, OSC and DCS.
bool startsControlSequence(char c)
{
    return c == '[' || c == ']' || c == 'P';
}

// How long the character a lead byte starts is: 1 for a byte that starts none.
size_t utf8SequenceLength(unsigned char lead)
{
    return lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf4 ? 4 : 1;
}

Utf8Sequence utf8SequenceAt(const unsigned char *p, size_t available)
{
    const unsigned char lead = p[0];
    const size_t length = utf8SequenceLength(lead);
    if (length == 1)
        return {Utf8Kind::Broken, 1};
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    for (size_t k = 1; k < length; ++k) {
        if (k >= available)
            return {Utf8Kind::Cut, k};
        if (p[k] < low || p[k] > high)
            return {Utf8Kind::Broken, k};
        low = 0x80;
        high = 0xbf;
    }
    if (lead == 0xc2 && p[1] <= 0x9f)
        return {Utf8Kind::C1, 2};
    return {Utf8Kind::Character, length};
}

// Where the text in [from, to) stops being whole characters (C1 controls not counted).
size_t wholeTextEnd(const char *data, size_t from, size_t to)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    size_t i = from;
    while (i < to) {
        if (to - i >= 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const Utf8Sequence sequence = utf8SequenceAt(p + i, to - i);
        if (sequence.kind != Utf8Kind::Character)
            return i;
        i += sequence.length;
    }
    return i;
}

// What goes to the parser for a sequence that stopped whole text: a C1 control written as UTF-8
// is dropped, as xterm shows nothing for it; bytes that are no character show as U+FFFD.
QByteArrayView textFor(const char *bytes, Utf8Sequence sequence)
{
    if (sequence.kind == Utf8Kind::Character)
        return QByteArrayView(bytes, qsizetype(sequence.length));
    return sequence.kind == Utf8Kind::Broken ? QByteArrayView("\xef\xbf\xbd") : QByteArrayView();
}

} // namespace

struct TerminalEngineCallbacks {
    static TerminalEngine *self(void *user) { return static_cast<TerminalEngine *>(user); }

    static int putglyph(VTermGlyphInfo *info, VTermPos pos, void *user)
    {
        TerminalEngine *e = self(user);
        e->m_glyphWidth = info->width;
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
        // The state moves a cursor waiting at the margin one column on by itself when the row
        // gets wider, then by `delta` without bounds; the screen keeps it inside.
        const bool atMargin = e->m_screen.cursorAtMargin({pos.row, pos.col}) && cols > e->m_screen.columns();
        const auto moved = e->m_screen.resize(rows, cols, {pos.row, pos.col});
        delta->row = moved.row - pos.row;
        delta->col = moved.col - pos.col - (atMargin ? 1 : 0);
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
    m_written += length;
    for (size_t done = 0; done < length; done += kPiece)
        vterm_input_write(m_vt, bytes + done, std::min(kPiece, length - done));
}

void TerminalEngine::feed(QByteArrayView bytes)
{
    scan(bytes);
    emitPending();
}

void TerminalEngine::flushTo(Chunk &chunk, size_t end)
{
    if (!m_held.isEmpty())
        write(std::exchange(m_held, {}));
    write(chunk.data + chunk.flushed, end - chunk.flushed);
    chunk.flushed = end;
}

void TerminalEngine::skipSequence(Chunk &chunk, size_t end, bool cancel)
{
    if (chunk.sequenceStart >= 0)
        flushTo(chunk, size_t(chunk.sequenceStart));
    else
        m_held.clear();
    chunk.flushed = end;
    chunk.sequenceStart = qsizetype(end);
    // The skipped sequence would have ended one the parser was still reading: cancel that.
    if (cancel)
        write("\x18", 1);
}

void TerminalEngine::scan(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const char *data = bytes.data();
    const size_t size = size_t(bytes.size());
    Chunk chunk{data, size, 0, m_held.isEmpty() ? 0 : -1};
    m_repeatRunSeen = 0;
    ++m_scans;
    size_t i = 0;
    if (m_skipText > 0) {
        // The rest of a character that cut a sequence in the last chunk.
        while (m_skipText > 0 && i < size && static_cast<unsigned char>(data[i]) >= 0x80
               && static_cast<unsigned char>(data[i]) <= 0xbf)
            ++i, --m_skipText;
        m_skipText = i < size ? 0 : m_skipText;
        chunk.flushed = i;
        if (i == size)
            return;
    }
    if (!m_heldText.isEmpty()) {
        // A character the last chunk ended in.
        const QByteArray joined = m_heldText + QByteArray(data, qsizetype(std::min<size_t>(size, 3)));
        const Utf8Sequence sequence =
            utf8SequenceAt(reinterpret_cast<const unsigned char *>(joined.constData()), size_t(joined.size()));
        if (sequence.kind == Utf8Kind::Cut) {
            m_heldText = joined;
            return;
        }
        write(textFor(joined.constData(), sequence));
        i = chunk.flushed = sequence.length - size_t(m_heldText.size());
        m_heldText.clear();
    }
    // Shifts between character sets are rare: look for them only in chunks that have any.
    const bool special = std::memchr(data, 0x0e, size) || std::memchr(data, 0x0f, size);
    while (i < size) {
        if (m_scanState == ScanState::Escape || m_scanState == ScanState::Charset || m_scanState == ScanState::Hash
            || m_scanState == ScanState::Csi || m_scanState == ScanState::EscapeIntermediate) {
            // The parser carries out C0 controls met inside a sequence and goes on with it.
            const unsigned char c = static_cast<unsigned char>(data[i]);
            if (c >= 0x80) {
                // It leaves some sequences at a byte from 0x80 on, printing it, and passes over
                // it in others, where we would lose track: such a sequence is dropped, with the
                // rest of the character that cut it.
                const Utf8Sequence sequence =
                    utf8SequenceAt(reinterpret_cast<const unsigned char *>(data) + i, size - i);
                size_t end = i + sequence.length;
                if (sequence.kind == Utf8Kind::Cut) {
                    m_skipText = int(utf8SequenceLength(c) - sequence.length);
                    end = size;
                }
                skipSequence(chunk, end);
                m_scanState = ScanState::Ground;
                i = end;
                continue;
            }
            if ((c < 0x20 && c != 0x1b && c != 0x18 && c != 0x1a) || c == 0x7f) {
                if (c == 0x0e || c == 0x0f)
                    m_charsets.gl = c == 0x0e ? 1 : 0;
                ++m_csi.bytes;
                ++i;
                continue;
            }
        }
        switch (m_scanState) {
        case ScanState::Ground: {
            // The parser's line-drawing set keeps "_" at 0x5F, where the VT100 (and xterm) has a blank.
            const int gl = m_charsets.gl;
            const bool lineDrawing = m_charsets.set[gl] == '0' && m_charsets.via[gl] >= '(' && m_charsets.via[gl] <= '+';
            size_t end = i;
            if (!special && !lineDrawing) {
                const void *esc = std::memchr(data + i, 0x1b, size - i);
                end = esc ? size_t(static_cast<const char *>(esc) - data) : size;
            } else {
                while (end < size && data[end] != 0x1b && data[end] != 0x0e && data[end] != 0x0f
                       && !(lineDrawing && data[end] == '_'))
                    ++end;
            }
            const size_t textEnd = wholeTextEnd(data, i, end);
            putText(chunk, i, textEnd,
                    !special && !lineDrawing && textEnd - i >= kMinDirectRun && m_charsets.set[gl] == 'B'
                        && m_charsets.via[gl] <= '+');
            i = textEnd;
            if (i < end) {
                // The parser's decoder loses its way in bytes that are no UTF-8 and then prints
                // glyphs -1 columns wide: it only ever gets whole characters.
                const Utf8Sequence sequence =
                    utf8SequenceAt(reinterpret_cast<const unsigned char *>(data) + i, size - i);
                flushTo(chunk, i);
                if (sequence.kind == Utf8Kind::Cut)
                    m_heldText = QByteArray(data + i, qsizetype(size - i));
                else
                    write(textFor(data + i, sequence));
                i = chunk.flushed = sequence.kind == Utf8Kind::Cut ? size : i + sequence.length;
                break;
            }
            if (i == size)
                break;
            const char c = data[i++];
            if (c == 0x1b) {
                chunk.sequenceStart = qsizetype(i - 1);
                m_scanState = ScanState::Escape;
            } else if (c == '_') {
                flushTo(chunk, i - 1);
                write(" ", 1);
                chunk.flushed = i;
            } else {
                m_charsets.gl = c == 0x0e ? 1 : 0;
            }
            break;
        }
        case ScanState::Escape: {
            const char c = data[i++];
            m_scanState = ScanState::Ground;
            // Which sequences may move the scrolling margins: those not known to leave them.
            // (A CSI is judged by its final byte.)
            if (!std::strchr("[]PX^_()*+-./DEMHno78=>\x1b", c))
                m_regionKnown = false;
            // And any but IND may end a wait at the margin.
            if (c != 'D')
                m_marginKnown = false;
            switch (c) {
            case '[':
                m_scanState = ScanState::Csi;
                m_csi.reset();
                break;
            case ']':
            case 'P':
            case 'X':
            case '^':
            case '_':
                // A control string (OSC, DCS, SOS, PM, APC) is read here and never reaches the
                // parser, which would print the text of the last three and stay inside the
                // others while we write to it ourselves (a resize): what it takes of them is
                // our own reading.
                skipSequence(chunk, i);
                m_stringKind = c == ']' ? StringKind::Osc : c == 'P' ? StringKind::Dcs : StringKind::Other;
                m_scanState = ScanState::String;
                m_scanBuffer.clear();
                break;
            case 0x1b:
                m_scanState = ScanState::Escape;
                chunk.sequenceStart = qsizetype(i - 1);
                break;
            case '(':
            case ')':
            case '*':
            case '+':
            case '-':
            case '.':
            case '/':
                m_charsetSlot = c <= '+' ? c - '(' : c - ',';
                m_charsetVia = c;
                m_scanState = ScanState::Charset;
                break;
            case '#':
                m_scanState = ScanState::Hash;
                break;
            case '7':
                flushTo(chunk, i);
                m_savedCharsets[m_screen.isAlternateScreen()] = m_charsets;
                break;
            case '8':
                flushTo(chunk, i);
                restoreSavedState(m_savedCharsets[m_screen.isAlternateScreen()]);
                break;
            case 'c':
            case 'H': {
                const Fold fold{c == 'c' ? FoldFamily::Reset : FoldFamily::TabStop};
                if (const auto next = dropRepeats(chunk, i, fold)) {
                    i = *next;
                    break;
                }
                const bool follows = followsRecorded(chunk);
                QByteArray bytes = sequenceBytes(chunk, i);
                flushTo(chunk, i - 1);
                const CursorPlace before = cursorPlace();
                flushTo(chunk, i); // the reset clears the pen, which SGR reading below relies on
                if (c == 'c') {
                    m_charsets = {};
                    m_insertMode = m_horizontalMargins = m_originModeUsed = m_newlineMode = m_autowrapOff = false;
                    m_insertModeKnown = true;
                    m_savedCharsets[0] = m_savedCharsets[1] = {};
                }
                record(std::move(bytes), fold, follows, before);
                break;
            }
            case 'n':
            case 'o':
                m_charsets.gl = c == 'n' ? 2 : 3;
                break;
            case 'M':
                i = reverseIndexes(chunk, i);
                break;
            case 'D':
            case 'E':
                // IND and NEL, with no controls inside.
                if (chunk.sequenceStart >= 0 && i - size_t(chunk.sequenceStart) == 2) {
                    flushTo(chunk, size_t(chunk.sequenceStart));
                    if (lineFeedWithoutParser(c == 'E', m_marginKnown)) {
                        skipSequence(chunk, i, false);
                        break;
                    }
                }
                m_marginKnown = false;
                break;
            default:
                // Any other intermediate: the sequence goes on to its final byte.
                if (c >= 0x20 && c <= 0x2f)
                    m_scanState = ScanState::EscapeIntermediate;
                break;
            }
            break;
        }
        case ScanState::EscapeIntermediate: {
            if (startsControlSequence(data[i])) {
                m_scanState = ScanState::Escape;
                break;
            }
            const char c = data[i++];
            if (c == 0x1b) {
                m_scanState = ScanState::Escape;
                chunk.sequenceStart = qsizetype(i - 1);
            } else if (c < 0x20 || c > 0x2f) {
                m_scanState = ScanState::Ground;
            }
            break;
        }
        case ScanState::Charset: {
            if (startsControlSequence(data[i])) {
                m_scanState = ScanState::Escape;
                break;
            }
            const char c = data[i++];
            if (c == 0x1b) {
                m_scanState = ScanState::Escape;
                chunk.sequenceStart = qsizetype(i - 1);
            } else if (c >= 0x30 && c <= 0x7e) {
                m_charsets.via[m_charsetSlot] = m_charsetVia;
                m_charsets.set[m_charsetSlot] = c;
                m_scanState = ScanState::Ground;
            } else if (c < 0x20 || c > 0x2f) {
                m_scanState = ScanState::Ground;
            }
            break;
        }
        case ScanState::Hash:
            m_scanState = ScanState::Ground;
            if (startsControlSequence(data[i])) {
                m_scanState = ScanState::Escape;
            } else if (data[i] >= 0x20 && data[i] <= 0x2f) {
                m_scanState = ScanState::EscapeIntermediate;
                ++i;
            } else if (data[i] == 0x1b) {
                m_scanState = ScanState::Escape;
                chunk.sequenceStart = qsizetype(i++);
            } else if ((data[i] == '3' || data[i] == '4' || data[i] == '6') && columns() < 2) {
                // A double-width row of one column would be none wide: the parser's cursor
                // goes to column -1 there, and a tab stop set then writes outside its memory.
                skipSequence(chunk, ++i);
            } else if (data[i] == '3' || data[i] == '4' || data[i] == '6') {
                m_doubleRows = true;
                ++i;
            } else if (data[i++] == '8') {
                // DECALN fills the screen with glyphs that are not what REP repeats.
                const Fold fold{FoldFamily::Erase};
                if (const auto next = dropRepeats(chunk, i, fold)) {
                    i = *next;
                    break;
                }
                const bool follows = followsRecorded(chunk);
                QByteArray bytes = sequenceBytes(chunk, i);
                if (chunk.sequenceStart >= 0)
                    flushTo(chunk, size_t(chunk.sequenceStart));
                const CursorPlace before = cursorPlace();
                const std::optional<Written> written = writtenSinceWipe(chunk, bytes);
                // Filled here rather than by the parser, a glyph at a time: the same cells (half
                // a row on a double-width one), the cursor and the margins left as they are.
                skipSequence(chunk, i);
                if (written) {
                    for (int row = written->top; row <= written->bottom; ++row)
                        m_screen.fillRow(row, row == written->bottom ? written->right : columns(), U'E',
                                         row == written->top ? written->left : 0);
                } else {
                    for (int row = 0; row < rows(); ++row) {
                        const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, row);
                        m_screen.fillRow(row, info && info->doublewidth ? columns() / 2 : columns(), U'E');
                    }
                }
                m_wipe = {bytes, m_scans, i, before, m_moves};
                record(std::move(bytes), fold, follows, before);
            }
            break;
        case ScanState::Csi: {
            const unsigned char c = static_cast<unsigned char>(data[i++]);
            ++m_csi.bytes;
            if (c >= 0x30 && c <= 0x3f) {
                if (m_csi.length < kMaxCsiBytes)
                    m_csi.params[m_csi.length++] = char(c);
                if (c == ';' || c == ':')
                    ++m_csi.separators;
                // The parser adds digits up without bounds: numbers that long are cut.
                m_csi.digits = c <= '9' ? m_csi.digits + 1 : 0;
                m_csi.longNumber = m_csi.longNumber || m_csi.digits >= 5;
            } else if (c >= 0x20 && c <= 0x2f) {
                m_csi.intermediate = char(c);
                if (m_csi.intermediateCount < int(sizeof m_csi.intermediates))
                    m_csi.intermediates[m_csi.intermediateCount] = char(c);
                ++m_csi.intermediateCount;
            } else if (c >= 0x40 && c <= 0x7e) {
                m_scanState = ScanState::Ground;
                if (m_csi.dropping)
                    skipSequence(chunk, i);
                else
                    i = csiComplete(chunk, char(c), i);
                break;
            } else if (c == 0x1b || c == 0x18 || c == 0x1a) {
                // Cancelled, or cut short by the next sequence.
                if (m_csi.dropping)
                    skipSequence(chunk, c == 0x1b ? i - 1 : i);
                m_scanState = c == 0x1b ? ScanState::Escape : ScanState::Ground;
                if (c == 0x1b)
                    chunk.sequenceStart = qsizetype(i - 1);
                break;
            }
            // The parser holds 16 parameters and writes past them; nothing that long is a
            // real sequence either. Its bytes so far go, and the rest follows as it arrives.
            if (!m_csi.dropping && (m_csi.separators >= kMaxCsiParameters || m_csi.bytes > kMaxCsiBytes)) {
                m_csi.dropping = true;
                skipSequence(chunk, i);
            }
            break;
        }
        case ScanState::String: {
            // Its bytes are dropped as they come; C0 controls in it are carried out, as the
            // parser does.
            const size_t start = i;
            while (i < size && (uchar(data[i]) >= 0x20 || data[i] == 0x7f))
                ++i;
            const qsizetype limit = m_stringKind == StringKind::Osc ? kOscLimit : kDcsLimit;
            if (m_stringKind != StringKind::Other && m_scanBuffer.size() <= limit)
                m_scanBuffer.append(data + start, qsizetype(std::min<size_t>(i - start, size_t(limit) + 1)));
            chunk.flushed = i;
            if (i == size)
                break;
            const char c = data[i++];
            if (c == 0x07) {
                chunk.flushed = i;
                stringComplete();
                m_scanState = ScanState::Ground;
            } else if (c == 0x1b) {
                chunk.sequenceStart = qsizetype(i - 1);
                m_scanState = ScanState::StringEscape;
            } else if (c == 0x18 || c == 0x1a) {
                chunk.flushed = i;
                m_scanState = ScanState::Ground;
            } else {
                if (c == 0x0e || c == 0x0f)
                    m_charsets.gl = c == 0x0e ? 1 : 0;
                flushTo(chunk, i);
            }
            break;
        }
        case ScanState::StringEscape:
            if (data[i] == '\\') {
                skipSequence(chunk, ++i, false);
                stringComplete();
                m_scanState = ScanState::Ground;
            } else {
                // Any other escape sequence ends the string unfinished and goes on by itself.
                m_scanState = ScanState::Escape;
            }
            break;
        }
    }
    switch (m_scanState) {
    case ScanState::Escape:
    case ScanState::EscapeIntermediate:
    case ScanState::Charset:
    case ScanState::Hash:
    case ScanState::StringEscape:
    case ScanState::Csi:
        if (m_csi.dropping && m_scanState == ScanState::Csi) {
            skipSequence(chunk, size);
        } else if (chunk.sequenceStart >= 0) {
            flushTo(chunk, size_t(chunk.sequenceStart));
            m_held = QByteArray(data + chunk.sequenceStart, qsizetype(size) - chunk.sequenceStart);
        } else {
            m_held.append(data, qsizetype(size));
        }
        break;
    default:
        flushTo(chunk, size);
    }
}

void TerminalEngine::putPlainRuns(Chunk &chunk, size_t from, size_t to)
{
    const char *data = chunk.data;
    for (size_t i = from; i < to;) {
        while (i < to && (uchar(data[i]) < 0x20 || uchar(data[i]) > 0x7e))
            ++i;
        const size_t start = i;
        while (i < to && uchar(data[i]) >= 0x20 && uchar(data[i]) <= 0x7e)
            ++i;
        if (i - start >= kMinDirectRun)
            putPlainRun(chunk, start, i);
    }
}

// Text in [from, to): line feeds on the scrolling region's bottom row are carried out here,
// and so are the wraps there on a tall screen; with `plainRuns` runs of printable ASCII go
// straight into the screen.
void TerminalEngine::putText(Chunk &chunk, size_t from, size_t to, bool plainRuns)
{
    const char *data = chunk.data;
    // Whether the screen knows if the parser's cursor waits at the margin: it does once a glyph
    // was printed after anything else. (Cursor movements to where the cursor already is, for
    // one, end the wait in the parser only.)
    bool known = m_marginKnown;
    if (!m_newlineMode && !m_horizontalMargins && !m_originModeUsed) {
        const bool wraps = rows() >= kTallScreen && !m_autowrapOff;
        // Where the cursor is next to be looked at: where the text reaches the margin, as far
        // as it is known (printable ASCII, one column each).
        size_t check = from;
        for (size_t at = from; at < to; ++at) {
            const char c = data[at];
            if (c == '\n' || c == '\v' || c == '\f') {
                if (plainRuns)
                    putPlainRuns(chunk, from, at);
                flushTo(chunk, at);
                if (lineFeedWithoutParser(false, known))
                    chunk.flushed = at + 1;
                else
                    known = false;
                from = at + 1;
                check = at + 1;
            } else if (uchar(c) < 0x20 || uchar(c) > 0x7e) {
                known = false;
                check = at + 1;
            } else {
                if (wraps && at == check) {
                    if (plainRuns)
                        putPlainRuns(chunk, from, at);
                    flushTo(chunk, at);
                    from = at;
                    check = at + size_t(wrapWithoutParser(known));
                }
                known = true;
            }
        }
    } else {
        known = false;
    }
    m_marginKnown = known;
    if (plainRuns)
        putPlainRuns(chunk, from, to);
}

// Before a glyph of one column, once the parser has everything before it: when the cursor
// waits at the margin of the region's bottom row, the glyph would scroll the region (see the
// line feeds): the scroll is done here, and the parser goes on from the row's first column.
// Returns how many glyphs of one column the cursor's row then has room for.
int TerminalEngine::wrapWithoutParser(bool known)
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (pos.col < 0 || pos.col >= columns())
        return 1;
    if (!known || !waitsAtMargin(pos.row, pos.col))
        return columns() - pos.col;
    if (!m_regionKnown) {
        m_region = scrollRegion();
        m_regionKnown = true;
    }
    if (!m_region || pos.row != m_region->second - 1 || !singleSizeRows(m_region->first, m_region->second))
        return columns(); // the parser wraps it to the next row
    scrollScreen(m_region->first, m_region->second, 1);
    m_screen.markPendingWrap(pos.row);
    write("\r", 1);
    return columns();
}

// Whether the parser's cursor waits at the margin for the next glyph to wrap. The screen tells
// until a line feed on the bottom row: that one leaves the parser's cursor waiting, but the
// screen's wrap moved up with the text.
bool TerminalEngine::waitsAtMargin(int row, int col) const
{
    const FedAtMargin &fed = m_fedAtMargin;
    if (fed.written == m_written && fed.row == row && fed.col == col)
        return fed.atMargin;
    return m_screen.cursorAtMargin({row, col});
}

void TerminalEngine::putPlainRun(Chunk &chunk, size_t start, size_t end)
{
    // The parser takes the first character (which ends whatever it was decoding, and takes a
    // single shift or a pending wrap) and the last (which a combining mark, a repeat or the
    // next wrap refer to); the cells between go straight into the screen when they fit on
    // the cursor's row and nothing but overwriting happens there.
    flushTo(chunk, start + 1);
    if (!m_insertModeKnown || m_horizontalMargins || m_originModeUsed)
        return;
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    const int count = int(end - start) - 2;
    if (pos.row < 0 || pos.row >= m_screen.rows() || pos.col < 0 || pos.col + count >= m_screen.columns() - 1)
        return;
    const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, pos.row);
    if (info && (info->doublewidth || info->doubleheight))
        return;
    // In insert mode the rest of the row moves right once for all of them, as the parser
    // moves it for each (whatever the scrolling margins, unlike ICH).
    if (m_insertMode) {
        m_screen.moveRect(pos.row, pos.col + count, pos.row, pos.col, 1, m_screen.columns() - pos.col - count);
        m_screen.erase(pos.row, pos.row + 1, pos.col, pos.col + count);
    }
    uint32_t chars[2] = {0, 0};
    const char *text = chunk.data + start + 1;
    for (int k = 0; k < count; ++k) {
        chars[0] = uchar(text[k]);
        m_screen.putGlyph(chars, 1, pos.row, pos.col + k);
    }
    m_glyphWidth = 1;
    char forward[16];
    const int length = std::snprintf(forward, sizeof forward, "\x1b[%dC", count);
    write(forward, size_t(length));
    chunk.flushed = end - 1;
}

void TerminalEngine::trackModes(QByteArrayView params, char final)
{
    const bool set = final == 'h';
    const bool isPrivate = params.startsWith('?');
    if (!params.isEmpty() && params.front() >= '<' && !isPrivate)
        return;
    bool first = true;
    for (const QByteArray &part : (isPrivate ? params.sliced(1) : params).toByteArray().split(';')) {
        // The parser reads a parameter's leading number and skips its ':' sub-parameters.
        int mode = 0;
        qsizetype digits = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                break;
            mode = std::min(mode * 10 + (c - '0'), kMaxRepeat);
            ++digits;
        }
        // A mode counts as set when any parameter names it, and as reset only when it is the
        // one parameter: the parser may take fewer of them than were given.
        const bool only = part.size() == params.size() - (isPrivate ? 1 : 0);
        if (!isPrivate && mode == 4 && digits > 0) {
            // Insert mode is known exactly: the parser takes the first parameter, when it is a
            // plain number. Named anywhere else it leaves the mode unknown.
            const bool plain = digits == part.size() || part[digits] == ':';
            m_insertMode = set;
            m_insertModeKnown = first && plain;
        } else if (isPrivate && mode == 69 && (set || only))
            m_horizontalMargins = set;
        else if (isPrivate && mode == 6 && set)
            m_originModeUsed = true;
        else if (!isPrivate && mode == 20 && (set || only))
            m_newlineMode = set;
        else if (isPrivate && mode == 7 && !set)
            m_autowrapOff = true;
        first = false;
    }
}

size_t TerminalEngine::csiComplete(Chunk &chunk, char final, size_t end)
{
    clampParameters(final);
    const QByteArrayView params = m_csi.paramText();
    const bool isPrivate = !params.isEmpty() && params.front() >= '<';
    // Moves, erases, scrolls, SGR and reports leave the scrolling margins; anything else may move them.
    if (m_csi.intermediateCount != 0 || (isPrivate && final != 'J' && final != 'K')
        || !std::strchr("@ABCDEFGHIJKLMPSTXZ`abcdegmnq", final))
        m_regionKnown = false;
    if (m_csi.intermediate == 0 && !isPrivate && final == 'b')
        return repeatComplete(chunk, end, params);
    const Fold fold = csiFold(params, final);
    if (const auto next = dropRepeats(chunk, end, fold)) {
        // What a repeated ?1049h does besides: the alternate screen's cursor is saved again.
        if (fold.family == FoldFamily::Mode && fold.key == 1049 * 2 + 1 && final == 'h')
            m_savedCharsets[m_screen.isAlternateScreen()] = m_charsets;
        return *next;
    }
    const bool follows = followsRecorded(chunk);
    QByteArray bytes;
    CursorPlace before;
    if (fold.family != FoldFamily::None) {
        bytes = sequenceBytes(chunk, end);
        if (chunk.sequenceStart >= 0)
            flushTo(chunk, size_t(chunk.sequenceStart));
        before = cursorPlace();
    }
    const bool wipe = m_csi.intermediateCount == 0 && final == 'J' && params == "2";
    if (wipe) {
        if (const std::optional<Written> written = writtenSinceWipe(chunk, bytes)) {
            skipSequence(chunk, end, false);
            for (int row = written->top; row <= written->bottom; ++row)
                m_screen.erase(row, row + 1, row == written->top ? written->left : 0,
                               row == written->bottom ? written->right : columns());
            m_wipe = {bytes, m_scans, end, before, m_moves};
            record(std::move(bytes), fold, follows, before);
            return end;
        }
    }

    if (m_csi.intermediate == 0 && (final == 'h' || final == 'l'))
        trackModes(params, final);
    auto privateModes = [&] {
        std::vector<int> modes;
        if (params.startsWith('?'))
            for (const QByteArray &part : params.sliced(1).toByteArray().split(';'))
                if (const int mode = part.toInt(); mode == 3 || mode == 1048 || mode == 1049)
                    modes.push_back(mode);
        return modes;
    };
    if (m_csi.intermediate == 0 && !isPrivate) {
        if (final == 'm') {
            selectGraphicRendition(chunk, params, end, final);
        } else if (final == 'J' && params == "3") {
            passSequence(chunk, end, final);
            m_screen.clearScrollback();
        } else if ((final == 's' || final == 'u') && params.isEmpty()) {
            // SCOSC and SCORC, which this parser lacks: the same as DECSC and DECRC.
            skipSequence(chunk, end);
            write(final == 's' ? "\x1b"
                                 "7"
                               : "\x1b"
                                 "8");
            if (final == 's')
                m_savedCharsets[m_screen.isAlternateScreen()] = m_charsets;
            else
                restoreSavedState(m_savedCharsets[m_screen.isAlternateScreen()]);
        }
    } else if (m_csi.intermediate == '!' && final == 'p' && params.isEmpty()) {
        passSequence(chunk, end, final); // the soft reset clears the pen
        m_charsets = {};
    } else if (m_csi.intermediate == 0 && (final == 'h' || final == 'l')) {
        const std::vector<int> modes = privateModes();
        if (!modes.empty()) {
            const bool set = final == 'h';
            // Saving with the cursor belongs to the screen shown before the switch.
            if (chunk.sequenceStart >= 0)
                flushTo(chunk, size_t(chunk.sequenceStart));
            const bool alternateBefore = m_screen.isAlternateScreen();
            passSequence(chunk, end, final);
            for (int mode : modes) {
                if (mode == 3) {
                    // DECCOLM: the width stays, but the screen is cleared as the switch would.
                    write("\x1b[r\x1b[H\x1b[2J");
                } else if ((mode == 1048 || mode == 1049) && set) {
                    m_savedCharsets[alternateBefore] = m_charsets;
                } else if ((mode == 1048 || mode == 1049) && !set) {
                    restoreSavedState(m_savedCharsets[m_screen.isAlternateScreen()]);
                }
            }
        }
    }
    if (!scrollWithoutParser(chunk, end, params, final) && (m_csi.rewritten || fold.family != FoldFamily::None))
        passSequence(chunk, end, final);
    if (wipe)
        m_wipe = {bytes, m_scans, end, before, m_moves};
    if (fold.family != FoldFamily::None)
        record(std::move(bytes), fold, follows, before);
    return end;
}

std::optional<TerminalEngine::Written> TerminalEngine::writtenSinceWipe(const Chunk &chunk,
                                                                        const QByteArray &bytes) const
{
    if (m_wipe.scan != m_scans || m_wipe.bytes != bytes || m_wipe.moves != m_moves || chunk.sequenceStart < 0
        || size_t(chunk.sequenceStart) < m_wipe.end)
        return std::nullopt;
    // Printable ASCII only: each character one cell, and nothing else done.
    const char *const text = chunk.data + m_wipe.end;
    const qsizetype length = chunk.sequenceStart - qsizetype(m_wipe.end);
    if (!std::all_of(text, text + length, [](char c) { return c >= 0x20 && c < 0x7f; }))
        return std::nullopt;
    // Nothing scrolled: then the text went on from where the cursor stood, wrapping at the
    // edge, and the cursor is where that ends (else the text went some other way).
    const CursorPlace from = m_wipe.cursor;
    if (m_insertMode || !m_insertModeKnown || m_horizontalMargins || from.row < 0 || from.col < 0
        || from.row >= rows() || from.col >= columns())
        return std::nullopt;
    Written written{from.row, from.col, from.row, from.col};
    CursorPlace at = from;
    for (qsizetype k = 0; k < length; ++k) {
        if (at.atMargin) {
            if (at.row + 1 >= rows())
                return std::nullopt;
            at = {at.row + 1, 0, false};
        }
        written.bottom = at.row;
        written.right = at.col + 1;
        if (at.col == columns() - 1)
            at.atMargin = true;
        else
            ++at.col;
    }
    if (cursorPlace() != at)
        return std::nullopt;
    for (int row = written.top; row <= written.bottom; ++row)
        if (const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, row);
            !info || info->doublewidth || info->doubleheight)
            return std::nullopt;
    return written;
}

// Every number past xterm's largest becomes that (the parser adds up digits without bounds),
// and a mode request without its mode asks for mode 0 (the parser would answer for a
// number it makes up).
void TerminalEngine::clampParameters(char final)
{
    QByteArray params;
    if (m_csi.longNumber) {
        const char *p = m_csi.params;
        const char *const last = p + m_csi.length;
        while (p < last) {
            if (*p < '0' || *p > '9') {
                params += *p++;
                continue;
            }
            const char *start = p;
            int value = 0;
            while (p < last && *p >= '0' && *p <= '9')
                value = std::min(value * 10 + (*p++ - '0'), kMaxRepeat + 1);
            if (value > kMaxRepeat) {
                params += QByteArray::number(kMaxRepeat);
                m_csi.rewritten = true;
            } else {
                params.append(start, p - start);
            }
        }
    }
    if (final == 'p' && m_csi.intermediate == '$' && m_csi.intermediateCount == 1) {
        const QByteArrayView current = m_csi.rewritten ? QByteArrayView(params) : m_csi.paramText();
        const qsizetype at = current.startsWith('?') ? 1 : 0;
        if (current.size() == at || current[at] == ';' || current[at] == ':') {
            params = current.first(at).toByteArray() + '0' + current.sliced(at).toByteArray();
            m_csi.rewritten = true;
        }
    }
    if (final == 's' && m_csi.intermediateCount == 0) {
        // Left and right margins (DECSLRM): the parser takes a left one past the screen's
        // edge, and then puts the cursor there. Such a pair resets them, as a reversed one does.
        const QByteArrayView current = m_csi.rewritten ? QByteArrayView(params) : m_csi.paramText();
        int bounds[2] = {0, 0};
        int index = 0;
        for (qsizetype k = 0; k < current.size() && index < 2; ++k) {
            if (current[k] == ';')
                ++index;
            else if (current[k] >= '0' && current[k] <= '9')
                bounds[index] = std::min(bounds[index] * 10 + (current[k] - '0'), kMaxRepeat);
        }
        const int left = std::max(bounds[0], 1);
        const int right = bounds[1] > 0 ? bounds[1] : columns();
        if (!current.isEmpty() && current.front() < '<' && (left > columns() || left > right)) {
            params = "1;" + QByteArray::number(columns());
            m_csi.rewritten = true;
        }
    }
    if (!m_csi.rewritten)
        return;
    if (params.size() > kMaxCsiBytes) {
        // Only a mode request can grow, by one digit: the sequence is dropped instead.
        m_csi.rewritten = false;
        m_csi.dropping = true;
        return;
    }
    std::memcpy(m_csi.params, params.constData(), size_t(params.size()));
    m_csi.length = int(params.size());
}

// Hands the CSI that ends at `end` to the parser, the bytes before it first; once.
void TerminalEngine::passSequence(Chunk &chunk, size_t end, char final)
{
    if (!m_csi.rewritten) {
        flushTo(chunk, end);
        return;
    }
    m_csi.rewritten = false;
    const QByteArray original = sequenceBytes(chunk, end);
    skipSequence(chunk, end, false);
    if (m_csi.dropping || m_csi.intermediateCount > int(sizeof m_csi.intermediates)) {
        write("\x18", 1);
        return;
    }
    // The controls met inside it were carried out before it.
    QByteArray rewritten;
    for (qsizetype k = 1; k < original.size(); ++k)
        if (uchar(original[k]) < 0x20 || original[k] == 0x7f)
            rewritten += original[k];
    rewritten += "\x1b[";
    rewritten.append(m_csi.params, m_csi.length);
    rewritten.append(m_csi.intermediates, m_csi.intermediateCount);
    rewritten += final;
    write(rewritten);
}

TerminalEngine::Fold TerminalEngine::csiFold(QByteArrayView params, char final) const
{
    if (m_csi.intermediate == '!' && final == 'p' && params.isEmpty() && m_csi.intermediateCount == 1)
        return {FoldFamily::Reset};
    if (m_csi.intermediateCount != 0)
        return {};
    const bool isPrivate = params.startsWith('?');
    if (!params.isEmpty() && params.front() >= '<' && !isPrivate)
        return {};
    const QByteArrayView plain = isPrivate ? params.sliced(1) : params;
    if (final == 'J' || final == 'K')
        return {FoldFamily::Erase};
    if (final == 'h' || final == 'l') {
        // One mode: the parser takes only the first of several.
        if (plain.isEmpty() || plain.contains(';') || plain.contains(':'))
            return {};
        return {FoldFamily::Mode, plain.toInt() * 2 + int(isPrivate)};
    }
    if (isPrivate)
        return {};
    int count = 0;
    for (char c : params) {
        if (c < '0' || c > '9')
            break;
        count = std::min(count * 10 + (c - '0'), kMaxRepeat);
    }
    switch (final) {
    case 'X':
        return {FoldFamily::Erase};
    case 'S':
    case 'T':
    case 'L':
    case 'M':
        return count >= rows() ? Fold{FoldFamily::Scroll} : Fold{};
    case '@':
    case 'P':
        return count >= columns() ? Fold{FoldFamily::Shift} : Fold{};
    case 'I':
    case 'Z':
        return count >= columns() ? Fold{FoldFamily::TabMove} : Fold{};
    case 'g':
        return {FoldFamily::TabStop};
    default:
        return {};
    }
}

QByteArray TerminalEngine::sequenceBytes(const Chunk &chunk, size_t end) const
{
    if (chunk.sequenceStart >= 0)
        return QByteArray(chunk.data + chunk.sequenceStart, qsizetype(end) - chunk.sequenceStart);
    return m_held + QByteArray(chunk.data, qsizetype(end));
}

bool TerminalEngine::followsRecorded(const Chunk &chunk) const
{
    // Held bytes before a sequence that starts in this chunk are an abandoned one's, still to
    // go to the parser.
    return m_written == m_recordedAt
        && (chunk.sequenceStart >= 0 ? chunk.flushed == size_t(chunk.sequenceStart) && m_held.isEmpty()
                                     : chunk.flushed == 0);
}

std::optional<size_t> TerminalEngine::dropRepeats(Chunk &chunk, size_t end, Fold fold)
{
    if (fold.family == FoldFamily::None || !followsRecorded(chunk))
        return std::nullopt;
    const Recorded &last = m_recorded[0];
    const Recorded &before = m_recorded[1];
    const QByteArray bytes = sequenceBytes(chunk, end);
    auto at = [&](size_t p, const QByteArray &b) {
        return chunk.size - p >= size_t(b.size()) && std::memcmp(chunk.data + p, b.constData(), size_t(b.size())) == 0;
    };
    size_t next = end;
    if (bytes == last.bytes) {
        while (at(next, bytes))
            next += size_t(bytes.size());
    } else if (bytes == before.bytes && before.fold.family == last.fold.family && before.fold.key == last.fold.key
               && before.before == cursorPlace() && at(end, last.bytes)) {
        next += size_t(last.bytes.size());
        while (at(next, before.bytes) && at(next + size_t(before.bytes.size()), last.bytes))
            next += size_t(before.bytes.size() + last.bytes.size());
    } else {
        return std::nullopt;
    }
    skipSequence(chunk, next, false);
    return next;
}

// After the sequence was carried out.
void TerminalEngine::record(QByteArray bytes, Fold fold, bool follows, CursorPlace before)
{
    // One with controls inside would leave them out when dropped.
    const bool clean =
        std::none_of(bytes.begin() + 1, bytes.end(), [](char c) { return uchar(c) < 0x20 || c == 0x7f; });
    m_recorded[1] = follows && clean ? std::move(m_recorded[0]) : Recorded{};
    m_recorded[0] = clean ? Recorded{std::move(bytes), fold, before} : Recorded{};
    m_recordedAt = m_written;
}

TerminalEngine::CursorPlace TerminalEngine::cursorPlace() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    return {pos.row, pos.col, m_screen.cursorAtMargin({pos.row, pos.col})};
}

// REP. The parser repeats its last glyph up to the right edge and no further (a count past the
// row's width does what the width does), one at a time, and loops for ever with nothing (or
// a zero-width glyph) to repeat.
size_t TerminalEngine::repeatComplete(Chunk &chunk, size_t end, QByteArrayView params)
{
    int count = 0;
    for (char c : params) {
        if (c < '0' || c > '9')
            break;
        count = std::min(count * 10 + (c - '0'), kMaxRepeat);
    }
    count = std::clamp(count, 1, columns());
    const QByteArray request = sequenceBytes(chunk, end);
    skipSequence(chunk, end);
    if (m_glyphWidth == 0)
        return end;
    repeatGlyph(count);
    // The bytes that print that glyph again, when there are such.
    QByteArray glyph;
    const int gl = m_charsets.gl;
    if (m_lastGlyph >= 0xa0
        || (m_lastGlyph >= 0x20 && m_lastGlyph < 0x7f && m_charsets.set[gl] == 'B' && m_charsets.via[gl] <= '+'))
        glyph = QString::fromUcs4(&m_lastGlyph, 1).toUtf8();
    const bool clean =
        std::none_of(request.begin() + 1, request.end(), [](char c) { return uchar(c) < 0x20 || c == 0x7f; });
    // (Between left and right margins it goes on past the right one; on a double-width row
    // its edge is elsewhere.)
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, pos.row);
    if (count < columns() || !clean || m_horizontalMargins || !info || info->doublewidth || info->doubleheight)
        return end;
    // The row is full up to its edge. The request again right after does nothing more; after
    // one more of the same character it fills the next row. Of a run of those, the rows that
    // scroll off the screen again would only go to the scrollback: the run is cut short.
    auto at = [&](size_t p, QByteArrayView bytes) {
        return chunk.size - p >= size_t(bytes.size())
            && std::memcmp(chunk.data + p, bytes.data(), size_t(bytes.size())) == 0;
    };
    size_t next = end;
    while (at(next, request))
        next += size_t(request.size());
    // A run found too short to cut is not looked through again at each of its requests.
    if (next < m_repeatRunSeen) {
        skipSequence(chunk, next, false);
        return next;
    }
    std::vector<size_t> rowStarts;
    for (size_t p = next; !glyph.isEmpty() && at(p, glyph) && at(p + size_t(glyph.size()), request);) {
        rowStarts.push_back(p);
        for (p += size_t(glyph.size() + request.size()); at(p, request);)
            p += size_t(request.size());
    }
    // Enough to reach the bottom and then to scroll the whole screen.
    const size_t kept = size_t(2 * rows() - 1 - std::clamp(pos.row, 0, rows() - 1));
    if (rowStarts.size() > kept)
        next = rowStarts[rowStarts.size() - kept];
    else if (!rowStarts.empty())
        m_repeatRunSeen = rowStarts.back() + 1;
    skipSequence(chunk, next, false);
    return next;
}

// The last glyph `count` times from the cursor, as far as the right edge. When text only
// overwrites cells there, the cells go straight into the screen: the parser moves the cursor
// and prints the last one (which decides whether a wrap is pending).
void TerminalEngine::repeatGlyph(int count)
{
    constexpr int kByParser = 8;
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    const int width = m_glyphWidth;
    // It stops once the cursor reaches the edge: the last of them may stick out.
    const int glyphs = width == 1 || width == 2 ? std::min(count, (columns() - pos.col + width - 1) / width) : 0;
    const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, pos.row);
    if (glyphs <= kByParser || m_lastGlyph == 0 || m_horizontalMargins || m_originModeUsed || pos.row < 0
        || pos.row >= rows() || pos.col < 0 || m_screen.cursorAtMargin({pos.row, pos.col})
        || (info && (info->doublewidth || info->doubleheight))) {
        write("\x1b[" + QByteArray::number(count) + 'b');
        return;
    }
    m_screen.fillCells(pos.row, pos.col, glyphs - 1, m_lastGlyph, width);
    write("\x1b[" + QByteArray::number((glyphs - 1) * width) + "C\x1b[b");
}

// Reverse index (RI) again and again: the cursor goes up to the top margin, and from there
// each scrolls the region down a row, which the parser does by moving all its rows' sizes.
// A run of them goes as one move up and one scroll.
size_t TerminalEngine::reverseIndexes(Chunk &chunk, size_t end)
{
    qint64 count = 1;
    size_t next = end;
    while (chunk.size - next >= 2 && chunk.data[next] == 0x1b && chunk.data[next + 1] == 'M')
        ++count, next += 2;
    if (count == 1 || m_horizontalMargins || m_originModeUsed)
        return end;
    // Where the cursor is once the parser has what came before.
    if (chunk.sequenceStart >= 0)
        flushTo(chunk, size_t(chunk.sequenceStart));
    const auto region = scrollRegion();
    if (!region)
        return end;
    const int top = region->first;
    const int bottom = region->second - 1;
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (pos.row > bottom)
        return end; // below the region: rare, and taken one at a time
    // A move up keeps the cursor inside a double-width row, where RI does not.
    for (int row = 0; row <= bottom; ++row)
        if (const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, row);
            !info || info->doublewidth || info->doubleheight)
            return end;
    skipSequence(chunk, next);
    const qint64 up = pos.row >= top ? pos.row - top : pos.row;
    QByteArray moves;
    if (std::min(count, up) > 0)
        moves += "\x1b[" + QByteArray::number(std::min(count, up)) + 'A';
    if (pos.row >= top && count > up)
        moves += "\x1b[" + QByteArray::number(std::min<qint64>(count - up, bottom - top + 1)) + 'T';
    write(moves);
    return next;
}

std::optional<std::pair<int, int>> TerminalEngine::scrollRegion()
{
    const QByteArray margins = ask("\x1bP$qr\x1b\\");
    const qsizetype at = margins.indexOf("1$r");
    const qsizetype semicolon = margins.indexOf(';', at);
    const qsizetype stop = margins.indexOf('r', semicolon);
    if (at < 0 || semicolon < 0 || stop < 0)
        return std::nullopt;
    return std::pair(margins.sliced(at + 3, semicolon - at - 3).toInt() - 1,
                     margins.sliced(semicolon + 1, stop - semicolon - 1).toInt());
}

// Whether the rows of [top, bottom) are all of single width and height, as the parser has them.
bool TerminalEngine::singleSizeRows(int top, int bottom)
{
    if (!m_doubleRows)
        return true;
    for (int row = top; row < bottom; ++row)
        if (const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, row);
            !info || info->doublewidth || info->doubleheight)
            return false;
    m_doubleRows = top > 0 || bottom < rows();
    return true;
}

// A scroll the parser did not see: it breaks any run of repeats being folded.
void TerminalEngine::scrollScreen(int top, int bottom, int downward)
{
    ++m_moves;
    m_recordedAt = ~quint64(0);
    m_fedAtMargin = {};
    m_screen.scroll(top, bottom, 0, columns(), downward);
}

// Scrolls (SU, SD) and inserted or deleted lines (IL, DL) across the whole width. The parser
// moves the sizes of all the region's rows for each, however few of them hold anything; with
// every row of single size that leaves them as they are, and the rest is the screen's work,
// which costs the rows written. Returns whether the sequence was carried out here.
bool TerminalEngine::scrollWithoutParser(Chunk &chunk, size_t end, QByteArrayView params, char final)
{
    if ((final != 'S' && final != 'T' && final != 'L' && final != 'M') || m_csi.intermediateCount != 0
        || m_csi.dropping || m_horizontalMargins || m_originModeUsed
        || !std::all_of(params.begin(), params.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const QByteArray bytes = sequenceBytes(chunk, end);
    if (!std::all_of(bytes.begin() + 1, bytes.end(), [](char c) { return uchar(c) >= 0x20 && c != 0x7f; }))
        return false;
    if (chunk.sequenceStart >= 0)
        flushTo(chunk, size_t(chunk.sequenceStart));
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (pos.row < 0 || pos.row >= rows() || pos.col < 0 || pos.col >= columns())
        return false;
    const auto region = scrollRegion();
    if (!region)
        return false;
    const bool lines = final == 'L' || final == 'M';
    // Lines are inserted and deleted from the cursor's row on, and only inside the region.
    if (lines && (pos.row < region->first || pos.row >= region->second))
        return false;
    const int top = lines ? pos.row : region->first;
    const int bottom = region->second;
    if (!singleSizeRows(top, bottom))
        return false;
    int count = 0;
    for (char c : params)
        count = std::min(count * 10 + (c - '0'), kMaxRepeat);
    count = std::max(count, 1);
    skipSequence(chunk, end, false);
    m_csi.rewritten = false;
    scrollScreen(top, bottom, final == 'S' || final == 'M' ? count : -count);
    return true;
}

// A line feed (LF, VT, FF, IND, or NEL with `toColumnZero`) once the parser has everything
// before it. On the region's bottom row it scrolls the region, which the parser does by moving
// the sizes of all its rows: then it is carried out here and the parser must not get it.
// Elsewhere it only moves the cursor, and is the parser's.
bool TerminalEngine::lineFeedWithoutParser(bool toColumnZero, bool marginKnown)
{
    if (m_horizontalMargins || m_originModeUsed)
        return false;
    if (!m_regionKnown) {
        m_region = scrollRegion();
        m_regionKnown = true;
    }
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (!m_region || pos.row != m_region->second - 1 || pos.col < 0 || pos.col >= columns()
        || !singleSizeRows(m_region->first, m_region->second))
        return false;
    const bool atMargin = marginKnown && waitsAtMargin(pos.row, pos.col);
    scrollScreen(m_region->first, m_region->second, 1);
    m_fedAtMargin = {atMargin, m_written, pos.row, pos.col};
    // The cursor keeps its place (and a wrap still pending) unless it goes to the first column.
    if (toColumnZero && pos.col != 0)
        write("\r", 1);
    return true;
}

// The parser's answers to `requests`, kept from the child.
QByteArray TerminalEngine::ask(QByteArrayView requests)
{
    m_capturing = true;
    m_captured.clear();
    write(requests);
    m_capturing = false;
    return std::exchange(m_captured, {});
}

// Faint and concealed, which the parser does not report: read from the SGR parameters and
// put into the pen once the parser has taken everything before them.
void TerminalEngine::selectGraphicRendition(Chunk &chunk, QByteArrayView params, size_t end, char final)
{
    constexpr uint8_t ours = TerminalAttr::Faint | TerminalAttr::Conceal;
    const uint8_t before = m_screen.pen().attrs & ours;
    uint8_t attrs = before;
    int skip = 0;
    const char *p = params.data();
    const char *const last = p + params.size();
    for (bool more = true; more;) {
        // One parameter: its leading number, and whether sub-parameters follow after ':'.
        int value = 0;
        while (p < last && *p >= '0' && *p <= '9')
            value = std::min(value * 10 + (*p++ - '0'), kMaxRepeat);
        const bool colon = p < last && *p == ':';
        while (p < last && *p != ';')
            ++p;
        more = p < last;
        ++p;
        if (skip != 0) {
            // The colour that follows 38, 48 or 58: an index after 5, three values after 2.
            skip = skip == -1 ? (value == 5 ? 1 : value == 2 ? 3 : 0) : skip - 1;
            continue;
        }
        switch (value) {
        case 0:
            attrs = 0;
            break;
        case 2:
            attrs |= TerminalAttr::Faint;
            break;
        case 22:
            attrs &= ~TerminalAttr::Faint;
            break;
        case 8:
            attrs |= TerminalAttr::Conceal;
            break;
        case 28:
            attrs &= ~TerminalAttr::Conceal;
            break;
        case 38:
        case 48:
        case 58:
            if (!colon)
                skip = -1;
            break;
        default:
            break;
        }
    }
    if (attrs == before)
        return;
    passSequence(chunk, end, final);
    TerminalPen pen = m_screen.pen();
    pen.attrs = uint8_t((pen.attrs & ~ours) | attrs);
    m_screen.setPen(pen);
}

// After the parser brought back a saved cursor: the character sets saved with it, and a cursor
// on the screen (the parser brings back a position saved before the screen got smaller, and
// then writes outside its rows).
void TerminalEngine::restoreSavedState(const Charsets &charsets)
{
    m_charsets = charsets;
    QByteArray out;
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (pos.row >= rows() || pos.col >= columns())
        out += "\x1b[" + QByteArray::number(std::min(pos.row, rows() - 1) + 1) + ';'
            + QByteArray::number(std::min(pos.col, columns() - 1) + 1) + 'H';
    for (int g = 0; g < 4; ++g)
        out += QByteArray("\x1b") + charsets.via[g] + charsets.set[g];
    static const char *const shift[] = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
    out += shift[charsets.gl];
    write(out);
    // After a mode reset the parser reports the position it brought back, then puts its cursor
    // on the screen without saying so: take where it really is.
    vterm_state_get_cursorpos(m_state, &pos);
    if (pos.row != m_cursor.row || pos.col != m_cursor.col) {
        m_cursor.row = pos.row;
        m_cursor.col = pos.col;
        m_screen.cursorMoved(pos.row, pos.col);
    }
}

void TerminalEngine::stringComplete()
{
    if (m_stringKind == StringKind::Osc)
        oscComplete();
    else if (m_stringKind == StringKind::Dcs)
        dcsComplete();
    m_scanBuffer.clear();
}

// A status request (DECRQSS) is the one control string the parser answers. It gets the
// requests it answers well; any other gets the answer for an unknown setting from us (the
// parser formats that one from an invalid pointer). Other strings go unanswered, as before.
void TerminalEngine::dcsComplete()
{
    const QByteArrayView dcs = m_scanBuffer;
    if (!dcs.startsWith("$q"))
        return;
    const QByteArrayView setting = dcs.sliced(2);
    if (setting == "m" || setting == "r" || setting == "s" || setting == " q" || setting == "\"q") {
        write("\x1bP$q" + setting.toByteArray() + "\x1b\\");
        return;
    }
    // The answer's controls as the parser writes them: 7-bit, or 8-bit after S8C1T.
    const bool eightBit = ask("\x1b[5n").startsWith('\x9b');
    if (m_output)
        m_output(eightBit ? QByteArrayView("\x90"
                                           "0$r\x9c")
                          : QByteArrayView("\x1bP0$r\x1b\\"));
}

void TerminalEngine::oscComplete()
{
    const QByteArray osc = m_scanBuffer;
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
    columns = std::clamp(columns, 1, TerminalScrollback::kMaxColumns);
    if (rows == m_screen.rows() && columns == m_screen.columns())
        return;
    vterm_set_size(m_vt, rows, columns);
    if (columns < 2) {
        // Rows made double width or height keep that through a resize: at one column they
        // would be none wide (see the scanner's ESC #), so they go back to single width.
        QByteArray single;
        for (int row = 0; row < rows; ++row)
            if (const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, row);
                info && (info->doublewidth || info->doubleheight))
                single += "\x1b[" + QByteArray::number(row + 1) + "H\x1b#5";
        write(single);
    }
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    // A new size drops the scrolling margins, as in xterm: this parser keeps margins that no
    // longer fit and then moves memory by a negative size. The cursor stays where it is.
    write("\x1b[r\x1b[s\x1b[" + QByteArray::number(pos.row + 1) + ';' + QByteArray::number(pos.col + 1) + 'H');
    m_regionKnown = m_marginKnown = false;
    vterm_state_get_cursorpos(m_state, &pos);
    m_cursor.row = pos.row;
    m_cursor.col = pos.col;
    emitPending();
}

void TerminalEngine::reset()
{
    m_scanState = ScanState::Ground;
    m_scanBuffer.clear();
    m_held.clear();
    m_heldText.clear();
    m_skipText = 0;
    m_charsets = {};
    m_savedCharsets[0] = m_savedCharsets[1] = {};
    m_recorded[0] = m_recorded[1] = {};
    m_insertMode = m_horizontalMargins = m_originModeUsed = m_newlineMode = m_autowrapOff = false;
    m_insertModeKnown = true;
    m_regionKnown = m_marginKnown = false;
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

#include "moc_TerminalEngine.cpp"
