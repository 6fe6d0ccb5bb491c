// Keys, characters, pastes, mouse and focus, encoded for the child.
#include "platform/terminal/TerminalEngine.h"
#include "platform/terminal/TerminalPasteText.h"

#include <vterm.h>

#include <algorithm>

namespace obre {

// Input reaches the child through m_output by two routes. Keys, mouse and focus go through
// libvterm, which encodes them by the modes the child has set, or sends nothing, and answers
// through the output callback. Characters and text are encoded here and handed over directly; a
// paste combines both.
void TerminalEngine::sendKey(TerminalKey key, int modifiers)
{
    // In the order of TerminalKey, up to F1.
    static constexpr VTermKey keys[] = {
        VTERM_KEY_ENTER, VTERM_KEY_TAB,  VTERM_KEY_BACKSPACE, VTERM_KEY_ESCAPE,   VTERM_KEY_UP,
        VTERM_KEY_DOWN,  VTERM_KEY_LEFT, VTERM_KEY_RIGHT,     VTERM_KEY_INS,      VTERM_KEY_DEL,
        VTERM_KEY_HOME,  VTERM_KEY_END,  VTERM_KEY_PAGEUP,    VTERM_KEY_PAGEDOWN, VTERM_KEY_KP_ENTER,
    };
    // Checks the number of entries only; a wrong order would still compile.
    static_assert(std::size(keys) == size_t(TerminalKey::F1));
    const int index = int(key);
    const VTermKey k =
        index < int(TerminalKey::F1) ? keys[index] : VTermKey(VTERM_KEY_FUNCTION(1 + index - int(TerminalKey::F1)));
    vterm_keyboard_key(m_vt, k, VTermModifier(modifiers & VTERM_ALL_MODS_MASK));
}

void TerminalEngine::sendCharacter(char32_t ch, int modifiers, bool altAsMeta)
{
    if (modifiers & TerminalModCtrl) {
        // Keeps the low five bits, so c (0x63) and C (0x43) both become 0x03.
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
    // The removal repeats because taking out one marker can join the halves of another that
    // enclosed it.
    QString body = text;
    // A pasted end marker would let the rest of the text run as typed commands; it goes whole.
    while (body.contains(QLatin1String("\x1b[201~")))
        body.remove(QLatin1String("\x1b[201~"));
    body = pasteSafeText(body);
    // Pairs go first: the other way round, one CRLF would become two carriage returns.
    body.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    body.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // libvterm writes an opening marker only in bracketed paste mode, so an empty capture means
    // the mode is off.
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
    // Not captured, so the closing marker goes straight out, after the body.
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
    // Carries no position: libvterm reports the cell of the last mouseMove(), which therefore has
    // to come first.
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
