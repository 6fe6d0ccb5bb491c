#pragma once

#include <QString>

#include <functional>

namespace obre {

// What a gate in front of a terminal needs of it: writing text for the operator into the
// terminal (shown only, never sent to the child) and whether the terminal is still shown.
struct TerminalGateDisplay {
    std::function<void(const QString &text)> write;
    std::function<bool()> isInWindow; // absent: shown for as long as the gate's owner lives
};

} // namespace obre
