/*
 * Strips escape sequences and control characters from terminal output, byte by byte, and returns
 * the remaining text. The state is a member that outlives each call, so a sequence cut between two
 * chunks is still dropped whole; chunks must therefore arrive in order, from one stream per
 * object. Bytes from 0x80 up pass through, which keeps UTF-8 text intact.
 */
#include "runbooks/drivers/TerminalOutputText.h"

namespace obre {

QByteArray TerminalOutputText::take(const QByteArray &chunk)
{
    QByteArray text;
    text.reserve(chunk.size());
    for (const char c : chunk) {
        const auto byte = static_cast<unsigned char>(c);
        switch (m_state) {
        case State::text:
            if (byte == 0x1b)
                m_state = State::escape;
            else if (byte == '\n' || byte == '\t' || byte >= 0x20)
                text += c;
            break;
        case State::escape:
            // CSI; OSC, DCS, APC, PM and SOS carry a string up to BEL or ESC \.
            if (byte == '[')
                m_state = State::csi;
            else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X')
                m_state = State::string;
            else if (byte >= 0x20 && byte <= 0x2f)
                ; // an intermediate byte: the sequence goes on
            else
                m_state = State::text;
            break;
        case State::csi:
            // A byte in this range ends the sequence: in ESC [ 3 1 m, the digits are skipped and
            // "m" (0x6d) returns to text.
            if (byte >= 0x40 && byte <= 0x7e)
                m_state = State::text;
            break;
        case State::string:
            if (byte == 0x07)
                m_state = State::text;
            else if (byte == 0x1b)
                m_state = State::stringEscape;
            break;
        case State::stringEscape:
            m_state = byte == '\\' ? State::text : State::string;
            break;
        }
    }
    return text;
}

} // namespace obre
