// Control sequences read before the parser gets them: parameters clamped or rewritten, modes,
// pens, saved state and the control strings (OSC, DCS) it never sees.
#include "platform/terminal/TerminalEngine.h"

#include "platform/terminal/TerminalEngineLimits.h"
#include "platform/terminal/TerminalUtf8.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace obre {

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
            mode = std::min(mode * 10 + (c - '0'), engine::kMaxRepeat);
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
    static constexpr utf8::ByteSet keepMargins("@ABCDEFGHIJKLMPSTXZ`abcdegmnq");
    if (m_csi.intermediateCount != 0 || (isPrivate && final != 'J' && final != 'K')
        || !keepMargins.in(final))
        m_regionKnown = false;
    if (m_csi.intermediate == 0 && !isPrivate && final == 'b')
        return repeatComplete(chunk, end, params);
    if (final == 'm' && penWithoutParser(chunk, params, end))
        return end;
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
                value = std::min(value * 10 + (*p++ - '0'), engine::kMaxRepeat + 1);
            if (value > engine::kMaxRepeat) {
                params += QByteArray::number(engine::kMaxRepeat);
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
                bounds[index] = std::min(bounds[index] * 10 + (current[k] - '0'), engine::kMaxRepeat);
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
            value = std::min(value * 10 + (*p++ - '0'), engine::kMaxRepeat);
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
    if (osc.size() > engine::kOscLimit)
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

} // namespace obre
