#include "terminal/TerminalProgram.h"

namespace obre {

TerminalCommand terminalProgramCommand(const QString &program, const QStringList &arguments)
{
    TerminalCommand command;
    command.program = program;
    command.arguments = arguments;
    command.environment = QProcessEnvironment::systemEnvironment();
    command.environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    command.environment.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    return command;
}

} // namespace obre
