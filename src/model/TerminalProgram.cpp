#include "model/TerminalProgram.h"

#include <QStandardPaths>

namespace obre {

TerminalCommand terminalProgramCommand(const QString &program, const QStringList &arguments)
{
    TerminalCommand command;
    // A bare name is found on PATH; a path is kept as it is.
    const QString found = program.contains(u'/') ? QString() : QStandardPaths::findExecutable(program);
    command.program = found.isEmpty() ? program : found;
    command.arguments = arguments;
    command.environment = QProcessEnvironment::systemEnvironment();
    command.environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    command.environment.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    return command;
}

} // namespace obre
