#pragma once

#include "model/Session.h"
#include "model/TerminalCommand.h"
#include "security/CheckedArguments.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>

namespace obre {

// The command lines of terminal tabs: ssh with the shared control socket and the rc file that
// arms the remote session folder ("$HOME/.obre/sessions/<id>"), and the local login shell.
namespace TerminalLaunch {

inline const QString sshProgram = QStringLiteral("/usr/bin/ssh");

// The shared control socket of the session's host, port and user.
QString controlSocketPath(const Session &session);

// 16 lower-case hexadecimal digits, new at every call.
QString newRemoteSessionId();

// The remote rc file: a locale the remote machine has (or none) and colour, the user's ~/.bashrc, the working-directory report
// before each prompt, the session folder with "pid", the step runner bound to Ctrl-X Ctrl-A,
// "ready" last, and the clean-up on exit.
QByteArray remoteRcFile(const QString &remoteSessionId);
// The command the remote account's shell runs: decode the rc file into a temporary file and
// run an interactive bash on it; a failing bash falls back to an interactive "$SHELL".
QString remoteCommand(const QString &remoteSessionId);

// A host, user and port as ssh gets them.
struct SSHLogin {
    HostName host;
    UserName user;
    PortNumber port;

    // "user@host".
    QString destination() const { return user.text() + QLatin1Char('@') + host.text(); }
};
// A saved session's login: host and user trimmed, a stored port of 0 read as 22; the user is
// required.
std::expected<SSHLogin, ArgumentProblem> validatedLogin(const Session &session);

struct SSHOptions {
    // ssh options placed before the fixed ones; ssh keeps the first value of each option, so
    // these win (a test server's key and known hosts).
    QStringList leadingOptions;
    // The known-hosts file; empty: the application's own.
    QString knownHostsPath;
};

// /usr/bin/ssh for the session with the fixed option set, "--", user@host and the remote
// command. The user's keys and agent go first, then a password prompt. The child's
// environment is TERM, the agent's SSH_AUTH_SOCK when we have one, then extraEnvironment
// (KEY=VALUE).
// Refuses a host, user or port validatedLogin refuses. The control socket is
// remembered by SSHControlMasters, which ends its master at sign-out and quit.
std::expected<TerminalCommand, ArgumentProblem> sshCommand(const Session &session, const QString &remoteSessionId,
                                                           const QStringList &extraEnvironment = {},
                                                           const SSHOptions &options = {});

struct LocalShellOptions {
    bool useBundledShellConfiguration = true;
    // Where the shell start-up files of the application are written; empty: the runtime folder.
    QString configurationDirectory = {};
    // The login shell; empty: the application's SHELL when it names a program, else the
    // user's entry in the password database, else /bin/bash.
    QString shell = {};
    // Whether the machine has a locale; empty: isLocaleInstalled.
    std::function<bool(const QString &name)> localeInstalled = nullptr;
};

// Whether the C library can load the locale (newlocale).
bool isLocaleInstalled(const QString &name);

// The user's login shell with the application's environment plus TERM, COLORTERM, and LC_ALL
// and LANG where they are absent or name a locale the machine lacks: "en_US.UTF-8" when
// installed, else "C.UTF-8". It starts in the home folder. With the bundled configuration on,
// zsh gets ZDOTDIR (and OBRE_HOME_ZSHRC) and bash gets --rcfile; both then report the working
// directory.
TerminalCommand localShellCommand(const QProcessEnvironment &applicationEnvironment,
                                  const LocalShellOptions &options = {});

// The login shell from the password database, else /bin/bash.
QString loginShell();

// The shell a local terminal starts: $SHELL when it names a program, else the login shell.
QString localShellProgram(const QProcessEnvironment &applicationEnvironment);

// Paths quoted for a POSIX shell ('…' with every ' as '\''), joined by one space.
QString shellQuotedPaths(const QStringList &paths);

} // namespace TerminalLaunch
} // namespace obre
