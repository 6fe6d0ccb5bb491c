// SGR carried out on the screen's pen without the parser, for the kinds the pen holds whole.
#include "platform/terminal/TerminalEngine.h"

#include "platform/terminal/TerminalEngineLimits.h"

#include <vterm.h>

#include <optional>

namespace obre {

namespace {

// Beyond this the parser hears of what is behind at once.
constexpr size_t kMaxPenBehind = 2048;

bool isColorValue(int value)
{
    return value >= 0 && value <= 255;
}

// The pen after an SGR whose parameters are `params`, as the parser (and our reading of faint
// and concealed) would leave it; none when one of them is of a kind left to the parser.
// `resets` says whether the first parameter resets the whole pen.
std::optional<TerminalPen> penAfter(TerminalPen pen, QByteArrayView params, bool &resets)
{
    int values[engine::kMaxCsiParameters];
    int count = 0;
    int value = -1; // -1: left out
    for (const char c : params) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ';' && count + 1 < engine::kMaxCsiParameters) {
            values[count++] = value;
            value = -1;
        } else {
            return std::nullopt; // sub-parameters, a private marker, too many
        }
    }
    values[count++] = value;
    resets = values[0] <= 0;
    for (int i = 0; i < count; ++i) {
        const int v = std::max(0, values[i]);
        switch (v) {
        case 0:
            pen = {};
            break;
        case 1:
            pen.attrs |= TerminalAttr::Bold;
            break;
        case 2:
            pen.attrs |= TerminalAttr::Faint;
            break;
        case 3:
            pen.attrs |= TerminalAttr::Italic;
            break;
        case 4:
            pen.attrs |= TerminalAttr::Underline;
            break;
        case 5:
            pen.attrs |= TerminalAttr::Blink;
            break;
        case 7:
            pen.attrs |= TerminalAttr::Inverse;
            break;
        case 8:
            pen.attrs |= TerminalAttr::Conceal;
            break;
        case 9:
            pen.attrs |= TerminalAttr::Strike;
            break;
        case 22:
            pen.attrs &= uint8_t(~(TerminalAttr::Bold | TerminalAttr::Faint));
            break;
        case 23:
            pen.attrs &= uint8_t(~TerminalAttr::Italic);
            break;
        case 24:
            pen.attrs &= uint8_t(~TerminalAttr::Underline);
            break;
        case 25:
            pen.attrs &= uint8_t(~TerminalAttr::Blink);
            break;
        case 27:
            pen.attrs &= uint8_t(~TerminalAttr::Inverse);
            break;
        case 28:
            pen.attrs &= uint8_t(~TerminalAttr::Conceal);
            break;
        case 29:
            pen.attrs &= uint8_t(~TerminalAttr::Strike);
            break;
        case 39:
            pen.fg = {};
            break;
        case 49:
            pen.bg = {};
            break;
        case 38:
        case 48: {
            TerminalColor &color = v == 38 ? pen.fg : pen.bg;
            if (i + 2 < count && values[i + 1] == 5 && isColorValue(values[i + 2])) {
                color = TerminalColor::indexed(uint8_t(values[i + 2]));
                i += 2;
            } else if (i + 4 < count && values[i + 1] == 2 && isColorValue(values[i + 2])
                       && isColorValue(values[i + 3]) && isColorValue(values[i + 4])) {
                color = TerminalColor::rgb(uint8_t(values[i + 2]), uint8_t(values[i + 3]), uint8_t(values[i + 4]));
                i += 4;
            } else {
                return std::nullopt;
            }
            break;
        }
        default:
            if (v >= 30 && v <= 37)
                pen.fg = TerminalColor::indexed(uint8_t(v - 30));
            else if (v >= 40 && v <= 47)
                pen.bg = TerminalColor::indexed(uint8_t(v - 40));
            else if (v >= 90 && v <= 97)
                pen.fg = TerminalColor::indexed(uint8_t(v - 90 + 8));
            else if (v >= 100 && v <= 107)
                pen.bg = TerminalColor::indexed(uint8_t(v - 100 + 8));
            else
                return std::nullopt;
        }
    }
    return pen;
}

} // namespace

bool TerminalEngine::penWithoutParser(Chunk &chunk, QByteArrayView params, size_t end)
{
    // With controls inside, intermediates or parameters we changed, it is the parser's.
    if (m_csi.intermediateCount != 0 || m_csi.rewritten || m_csi.bytes != m_csi.length + 3)
        return false;
    bool resets = false;
    const TerminalPen before = m_screen.pen();
    std::optional<TerminalPen> pen = penAfter(before, params, resets);
    if (!pen)
        return false;
    // What is still to go to the parser before it (an SGR of the parser's own among it) may
    // change the pen this one starts from.
    if (chunk.sequenceStart >= 0)
        flushTo(chunk, size_t(chunk.sequenceStart));
    // The parser also puts its cursor back inside the row (and, in origin mode, the margins)
    // after any CSI: where it may stand outside, the sequence stays the parser's.
    if (m_originModeUsed || (m_doubleRows && !singleSizeCursorRow()))
        return false;
    skipSequence(chunk, end, false);
    if (m_screen.pen() != before)
        pen = penAfter(m_screen.pen(), params, resets);
    m_screen.setPen(*pen);
    // A reset leaves nothing of what came before it in the parser's pen either.
    if (resets)
        m_penBehind.clear();
    m_penBehind += "\x1b[";
    m_penBehind.append(params.data(), size_t(params.size()));
    m_penBehind += 'm';
    if (m_penBehind.size() > kMaxPenBehind)
        catchUpParserPen();
    // A sequence after this one does not follow the one recorded before it.
    m_recordedAt = ~quint64(0);
    return true;
}

bool TerminalEngine::singleSizeCursorRow() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    const VTermLineInfo *info = vterm_state_get_lineinfo(m_state, pos.row);
    return info && !info->doublewidth && !info->doubleheight;
}

void TerminalEngine::catchUpParserPen()
{
    // The parser reports the pen it is given, which is the screen's already, but for what it
    // does not report (faint, concealed).
    const TerminalPen pen = m_screen.pen();
    writeKeepingPen(m_penBehind.data(), m_penBehind.size());
    m_penBehind.clear();
    m_screen.setPen(pen);
}

} // namespace obre
