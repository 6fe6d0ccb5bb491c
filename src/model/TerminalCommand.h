#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace obre {

// What a terminal tab starts on its pseudo-terminal: the program, its arguments and the
// child's whole environment.
struct TerminalCommand {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    // Where the child starts; empty: the program's own working folder.
    QString workingDirectory;
};

} // namespace obre
