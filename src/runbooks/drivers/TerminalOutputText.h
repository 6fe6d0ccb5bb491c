#pragma once

#include <QByteArray>

namespace obre {

// A terminal's output as plain text for a step's record and OUTPUT: escape sequences (colours,
// cursor moves, titles) and carriage returns are dropped, line feeds kept. A sequence split
// between two chunks is recognised across them.
class TerminalOutputText {
public:
    QByteArray take(const QByteArray &chunk);

private:
    enum class State { text, escape, csi, string, stringEscape };
    State m_state = State::text;
};

} // namespace obre
