#include "platform/terminal/TerminalEngine.h"

#include "platform/terminal/TerminalEngineCallbacks.h"
#include "platform/terminal/TerminalEngineLimits.h"
#include "platform/terminal/TerminalUtf8.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>

namespace obre {

namespace {

// After ESC and intermediates, the parser takes these as after ESC alone: CSI, OSC and DCS.
bool startsControlSequence(char c)
{
    return c == '[' || c == ']' || c == 'P';
}

} // namespace

TerminalEngine::TerminalEngine(int rows, int columns, QObject *parent)
    : QObject(parent)
    , m_screen(std::max(1, rows), std::max(1, columns))
{
    m_vt = vterm_new(m_screen.rows(), m_screen.columns());
    vterm_set_utf8(m_vt, 1);
    m_state = vterm_obtain_state(m_vt);
    attachTerminalEngineCallbacks(*this);
    vterm_state_reset(m_state, 1);
    saveDefaultCursor();
    m_cursorStyleDirty = m_mouseDirty = m_altDirty = false;
}

// A cursor brought back with nothing saved is at home, in the default pen and shown, as on a
// VT510. The parser's slot would bring back zeros instead: black on black, the cursor hidden.
void TerminalEngine::saveDefaultCursor()
{
    write("\x1b"
          "7");
}

TerminalEngine::~TerminalEngine()
{
    vterm_free(m_vt);
}

void TerminalEngine::write(const char *bytes, size_t length)
{
    // An empty piece may come without a buffer, which memchr must not be given.
    if (length == 0)
        return;
    if (!m_penBehind.empty() && std::memchr(bytes, 0x1b, length))
        catchUpParserPen();
    writeKeepingPen(bytes, length);
}

void TerminalEngine::writeKeepingPen(const char *bytes, size_t length)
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

void TerminalEngine::cutSequence(Chunk &chunk, size_t at)
{
    // The parser would drop the sequence at the ESC as well, but the next sequence may be
    // carried out here without the parser ever seeing that ESC: the cut one goes now. Of it
    // the parser only carries out the controls met inside, and without any it needs none of it.
    const auto control = [](char c) { return uchar(c) < 0x20 && c != 0x1b; };
    const char *const from = chunk.data + std::max<qsizetype>(chunk.sequenceStart, 0);
    if (std::none_of(from, chunk.data + at, control)
        && (chunk.sequenceStart >= 0 || std::none_of(m_held.cbegin(), m_held.cend(), control))) {
        skipSequence(chunk, at, false);
        return;
    }
    flushTo(chunk, at);
    write("\x18", 1);
    chunk.sequenceStart = qsizetype(at);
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
        const utf8::Sequence sequence =
            utf8::sequenceAt(reinterpret_cast<const unsigned char *>(joined.constData()), size_t(joined.size()));
        if (sequence.kind == utf8::Kind::Cut) {
            m_heldText = joined;
            return;
        }
        write(utf8::textFor(joined.constData(), sequence));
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
                const utf8::Sequence sequence =
                    utf8::sequenceAt(reinterpret_cast<const unsigned char *>(data) + i, size - i);
                size_t end = i + sequence.length;
                if (sequence.kind == utf8::Kind::Cut) {
                    m_skipText = int(utf8::sequenceLength(c) - sequence.length);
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
            const size_t textEnd = utf8::wholeTextEnd(data, i, end);
            putText(chunk, i, textEnd,
                    !special && !lineDrawing && textEnd - i >= engine::kMinDirectRun && m_charsets.set[gl] == 'B'
                        && m_charsets.via[gl] <= '+');
            i = textEnd;
            if (i < end) {
                // The parser's decoder loses its way in bytes that are no UTF-8 and then prints
                // glyphs -1 columns wide: it only ever gets whole characters.
                const utf8::Sequence sequence =
                    utf8::sequenceAt(reinterpret_cast<const unsigned char *>(data) + i, size - i);
                flushTo(chunk, i);
                if (sequence.kind == utf8::Kind::Cut)
                    m_heldText = QByteArray(data + i, qsizetype(size - i));
                else
                    write(utf8::textFor(data + i, sequence));
                i = chunk.flushed = sequence.kind == utf8::Kind::Cut ? size : i + sequence.length;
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
            static constexpr utf8::ByteSet keepMargins("[]PX^_()*+-./DEMHno78=>\x1b");
            if (!keepMargins.in(c))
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
                cutSequence(chunk, i - 1);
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
                    saveDefaultCursor();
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
                cutSequence(chunk, i - 1);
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
                cutSequence(chunk, i - 1);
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
                cutSequence(chunk, i++);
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
                else if (c == 0x1b)
                    cutSequence(chunk, i - 1);
                m_scanState = c == 0x1b ? ScanState::Escape : ScanState::Ground;
                break;
            }
            // The parser holds 16 parameters and writes past them; nothing that long is a
            // real sequence either. Its bytes so far go, and the rest follows as it arrives.
            if (!m_csi.dropping && (m_csi.separators >= engine::kMaxCsiParameters || m_csi.bytes > kMaxCsiBytes)) {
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
            const qsizetype limit = m_stringKind == StringKind::Osc ? engine::kOscLimit : engine::kDcsLimit;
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
    m_penBehind.clear();
    m_insertMode = m_horizontalMargins = m_originModeUsed = m_newlineMode = m_autowrapOff = false;
    m_insertModeKnown = true;
    m_regionKnown = m_marginKnown = false;
    vterm_state_reset(m_state, 1);
    saveDefaultCursor();
    emitPending();
}

} // namespace obre

#include "moc_TerminalEngine.cpp"
