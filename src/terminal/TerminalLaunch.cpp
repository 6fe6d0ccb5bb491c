#include "terminal/TerminalLaunch.h"
#include "terminal/SSHControlMasters.h"
#include "terminal/SSHControlSocket.h"

#include "model/KnownHosts.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <clocale>
#include <locale.h>
#include <pwd.h>
#include <unistd.h>

namespace obre::TerminalLaunch {

namespace {

// The step runner: runs each "pending.sh" in a subshell of the operator's shell, after
// making "ack" and echoing the prompt and the script, and writes the exit status. Before
// "ack" it starts one process, the removal: the files are read by the shell's own `read`
// (trailing line breaks dropped, as by a command substitution) and "ack" is a redirection.
// A staged step comes with a token and its folder "step-<token>" (made private when it was
// staged). The step's job writes its process group there as "group" before anything else,
// with the leader's start time where /proc has it (a pid can be reused, the pair cannot), and
// ends at once when "cancel" is already there: an interrupt naming the token reaches the job
// even before it has written its group. The values the script's variables refer to wait in
// the folder as "values": the script runs after reading them, in a subshell of the job, so
// they are never shown and never outlive the step. The job itself ends normally when an
// interrupt ends the script: a job that dies of SIGINT makes the shell act as if it had
// been hit itself, which, inside the key binding, leaves readline's terminal settings
// undone, so the next trigger would be echoed as text. When the step ends its status goes to
// "step-<token>.result" and then the folder goes; an interrupted step reports none (nobody
// waits for it, and its wait ends once the folder has gone).
constexpr const char *stepRunner = R"RC(__obre_step_group() {
    local _obre_stat= _obre_group= IFS=' '
    if [ -r "/proc/$BASHPID/stat" ]; then
        read -r _obre_stat < "/proc/$BASHPID/stat"
        set -- ${_obre_stat##*) }
        [ "$3" = "$BASHPID" ] && _obre_group="$3 ${20}"
    else
        _obre_stat=$(ps -o pgid= -p "$BASHPID" 2>/dev/null)
        [ "${_obre_stat//[!0-9]/}" = "$BASHPID" ] && _obre_group=$BASHPID
    fi
    if [ -n "$_obre_group" ]; then
        (umask 077; set -C; printf '%s\n' "$_obre_group" > "$_obre_step/group") 2>/dev/null
    fi
    [ ! -e "$_obre_step/cancel" ]
}
__obre_run_pending() {
    local pending="$_OBRE_SDIR/pending.sh" script _obre_token _obre_step _obre_status
    while [ -f "$pending" ]; do
        _obre_token= script=
        IFS= read -r _obre_token 2>/dev/null < "$_OBRE_SDIR/pending.token" || :
        IFS= read -r -d '' script 2>/dev/null < "$pending" || :
        script=${script%"${script##*[!$'\n']}"}
        rm -f "$pending" "$_OBRE_SDIR/pending.token" "$_OBRE_SDIR/result" 2>/dev/null
        _obre_step=
        case "$_obre_token" in
            *[!0-9a-f]*) ;;
            *) [ ${#_obre_token} -eq 32 ] && [ -d "$_OBRE_SDIR/step-$_obre_token" ] \
                   && _obre_step="$_OBRE_SDIR/step-$_obre_token" ;;
        esac
        : 2>/dev/null >| "$_OBRE_SDIR/ack"
        if [ -n "$BASH_VERSION" ]; then
            printf '%s' "${PS1@P}" 2>/dev/null || printf '$ '
        else
            printf '$ '
        fi
        printf '%s\n' "$script"
        ( trap 'exit 130' INT
          if [ -n "$_obre_step" ]; then __obre_step_group || exit 130; fi
          ( if [ -n "$_obre_step" ] && [ -f "$_obre_step/values" ]; then
                . "$_obre_step/values"; rm -f "$_obre_step/values"
            fi
            eval "$script" ) )
        _obre_status=$?
        if [ -n "$_obre_step" ]; then
            if [ -d "$_obre_step" ] && [ ! -e "$_obre_step/cancel" ]; then
                printf '%d\n' "$_obre_status" > "$_obre_step.result" 2>/dev/null
            fi
            rm -rf "$_obre_step" 2>/dev/null
        else
            printf '%d\n' "$_obre_status" > "$_OBRE_SDIR/result" 2>/dev/null
        fi
    done
}
)RC";

// Start-up files of the local shells. Each hands over to the user's own files and then reports
// the working directory before every prompt, as the remote rc file does.
constexpr const char *localBashRc = R"RC([ -f /etc/profile ] && . /etc/profile
if [ -f ~/.bash_profile ]; then . ~/.bash_profile
elif [ -f ~/.bash_login ]; then . ~/.bash_login
elif [ -f ~/.profile ]; then . ~/.profile
fi
PROMPT_COMMAND='printf "\033]7;file://%s%s\a" "${HOSTNAME}" "${PWD}"'"${PROMPT_COMMAND:+; $PROMPT_COMMAND}"
)RC";

constexpr const char *localZshEnv = R"RC([ -f "$HOME/.zshenv" ] && . "$HOME/.zshenv"
)RC";
constexpr const char *localZprofile = R"RC([ -f "$HOME/.zprofile" ] && . "$HOME/.zprofile"
)RC";
constexpr const char *localZlogin = R"RC([ -f "$HOME/.zlogin" ] && . "$HOME/.zlogin"
)RC";
constexpr const char *localZshrc = R"RC([ -n "$OBRE_HOME_ZSHRC" ] && [ -f "$OBRE_HOME_ZSHRC" ] && . "$OBRE_HOME_ZSHRC"
_obre_report_pwd() { printf '\033]7;file://%s%s\a' "${HOST}" "${PWD}" }
autoload -Uz add-zsh-hook 2>/dev/null && add-zsh-hook precmd _obre_report_pwd
)RC";

// Only a locale the remote machine has: bash warns at every start about one it lacks. LC_ALL
// goes when missing; LANG becomes the first of en_US.UTF-8 and C.UTF-8 the machine has, or
// goes too. `locale -a` spells "UTF-8" as "utf8".
constexpr const char *remoteLocale = R"RC(_obre_has_locale() {
    [ -n "$1" ] && locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qxF "$(printf '%s' "$1" | tr 'A-Z' 'a-z' | sed 's/utf-8$/utf8/')"
}
_obre_has_locale "$LC_ALL" || unset LC_ALL 2>/dev/null
if ! _obre_has_locale "$LANG"; then
    _obre_lang=
    for _obre_l in en_US.UTF-8 C.UTF-8; do
        _obre_has_locale "$_obre_l" && { _obre_lang=$_obre_l; break; }
    done
    if [ -n "$_obre_lang" ]; then export LANG="$_obre_lang"; else unset LANG 2>/dev/null; fi
    unset _obre_l _obre_lang
fi
)RC";

bool writeIfChanged(const QString &path, const QByteArray &content)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(content);
    return file.commit();
}

QString shellName(const QString &shell)
{
    return QFileInfo(shell).fileName();
}

} // namespace

QString controlSocketPath(const Session &session)
{
    return sshControlSocketPath(session.host, session.port, session.username);
}

QString newRemoteSessionId()
{
    return QUuid::createUuid().toString(QUuid::Id128).toLower().left(16);
}

QByteArray remoteRcFile(const QString &remoteSessionId)
{
    QByteArray rc;
    rc += "export TERM=xterm-256color\n";
    rc += "export COLORTERM=truecolor\n";
    rc += remoteLocale;
    rc += "[ -f ~/.bashrc ] && . ~/.bashrc 2>/dev/null\n";
    rc +=
        R"RC(PROMPT_COMMAND='printf "\033]7;file://$(hostname 2>/dev/null)${PWD}\a"'"${PROMPT_COMMAND:+; $PROMPT_COMMAND}")RC";
    rc += "\n\n";
    rc += "_OBRE_SID=\"" + remoteSessionId.toUtf8() + "\"\n";
    rc += "_OBRE_SDIR=\"$HOME/.obre/sessions/$_OBRE_SID\"\n";
    rc += "mkdir -p \"$_OBRE_SDIR\" 2>/dev/null && chmod 700 \"$_OBRE_SDIR\" 2>/dev/null\n";
    rc += "export _OBRE_SID _OBRE_SDIR\n";
    rc += "printf '%d\\n' \"$$\" > \"$_OBRE_SDIR/pid\" 2>/dev/null\n";
    rc += stepRunner;
    rc += "if [ -n \"$BASH_VERSION\" ]; then\n";
    rc += "    bind -x '\"\\C-x\\C-a\": __obre_run_pending' 2>/dev/null\n";
    rc += "fi\n";
    rc += "touch \"$_OBRE_SDIR/ready\" 2>/dev/null\n";
    rc += "_obre_cleanup() {\n";
    rc += "    [ -n \"$_OBRE_SDIR\" ] && rm -rf \"$_OBRE_SDIR\" 2>/dev/null\n";
    rc += "    rm -f \"$_MOB_F\" 2>/dev/null\n";
    rc += "}\n";
    rc += "trap '_obre_cleanup' EXIT";
    return rc;
}

QString remoteCommand(const QString &remoteSessionId)
{
    const QString payload = QString::fromLatin1(remoteRcFile(remoteSessionId).toBase64());
    return QStringLiteral("_MOB_F=$(mktemp 2>/dev/null || echo /tmp/.mob_$$); export _MOB_F; ")
        + QStringLiteral("echo ") + payload + QStringLiteral(" | base64 -d > \"$_MOB_F\"; ")
        + QStringLiteral("bash --rcfile \"$_MOB_F\" -i; ")
        + QStringLiteral("_MOB_E=$?; rm -f \"$_MOB_F\" 2>/dev/null; ")
        + QStringLiteral("[ \"$_MOB_E\" -ne 0 ] && exec \"$SHELL\" -i");
}

std::expected<SSHLogin, ArgumentProblem> validatedLogin(const Session &session)
{
    const auto host = HostName::parse(session.host.trimmed());
    if (!host)
        return std::unexpected(host.error());
    const auto user = UserName::parse(session.username.trimmed());
    if (!user)
        return std::unexpected(user.error());
    const auto port = PortNumber::of(session.port == 0 ? 22 : session.port);
    if (!port)
        return std::unexpected(port.error());
    return SSHLogin{*host, *user, *port};
}

std::expected<TerminalCommand, ArgumentProblem> sshCommand(const Session &session, const QString &remoteSessionId,
                                                           const QStringList &extraEnvironment,
                                                           const SSHOptions &options)
{
    const auto login = validatedLogin(session);
    if (!login)
        return std::unexpected(login.error());

    const QString socket = controlSocketPath(session);
    const QString destination = login->destination();
    SSHControlMasters::shared().remember(
        socket, {QStringLiteral("-p"), login->port.text(), QStringLiteral("--"), destination});

    TerminalCommand command;
    command.program = sshProgram;
    command.arguments = options.leadingOptions;
    const QString knownHosts = options.knownHostsPath.isEmpty() ? appKnownHostsPath() : options.knownHostsPath;
    // The user's keys and agent are offered first; a password prompt in the terminal follows
    // when the server takes none of them.
    command.arguments << QStringLiteral("-t") << QStringLiteral("-o") << QStringLiteral("PasswordAuthentication=yes") << QStringLiteral("-o")
                      << QStringLiteral("ForwardAgent=no") << QStringLiteral("-o")
                      << QStringLiteral("StrictHostKeyChecking=accept-new") << QStringLiteral("-o")
                      << QStringLiteral("UserKnownHostsFile=") + knownHosts << QStringLiteral("-o")
                      // A key it accepts is written by name, as the trust lookup and its
                      // other readers expect (Debian's ssh_config hashes names).
                      << QStringLiteral("HashKnownHosts=no") << QStringLiteral("-o")
                      << QStringLiteral("ControlMaster=auto") << QStringLiteral("-o")
                      << QStringLiteral("ControlPath=") + socket << QStringLiteral("-o")
                      << QStringLiteral("ControlPersist=10m") << QStringLiteral("-p") << login->port.text()
                      << QStringLiteral("--") << destination << remoteCommand(remoteSessionId);

    // No locale: ssh would pass ours on to a machine that may lack it; the rc file picks one
    // the remote side has.
    command.environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    // The agent holding the user's keys; nothing else of ours is passed on.
    const QString agent = qEnvironmentVariable("SSH_AUTH_SOCK");
    if (!agent.isEmpty())
        command.environment.insert(QStringLiteral("SSH_AUTH_SOCK"), agent);
    for (const QString &entry : extraEnvironment) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0)
            command.environment.insert(entry.left(eq), entry.mid(eq + 1));
    }
    return command;
}

bool isLocaleInstalled(const QString &name)
{
    const locale_t locale = newlocale(LC_ALL_MASK, name.toLocal8Bit().constData(), locale_t(nullptr));
    if (!locale)
        return false;
    freelocale(locale);
    return true;
}

QString loginShell()
{
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_shell && *entry->pw_shell) {
        const QString shell = QString::fromLocal8Bit(entry->pw_shell);
        if (QFileInfo(shell).isExecutable())
            return shell;
    }
    return QStringLiteral("/bin/bash");
}

QString localShellProgram(const QProcessEnvironment &applicationEnvironment)
{
    const QString named = applicationEnvironment.value(QStringLiteral("SHELL"));
    return !named.isEmpty() && QFileInfo(named).isExecutable() ? named : loginShell();
}

TerminalCommand localShellCommand(const QProcessEnvironment &applicationEnvironment, const LocalShellOptions &options)
{
    TerminalCommand command;
    command.environment = applicationEnvironment;
    command.environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    command.environment.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    // A locale the machine lacks makes the shell warn at every start.
    const auto installed = options.localeInstalled ? options.localeInstalled : isLocaleInstalled;
    const QString fallback =
        installed(QStringLiteral("en_US.UTF-8")) ? QStringLiteral("en_US.UTF-8") : QStringLiteral("C.UTF-8");
    for (const QString &key : {QStringLiteral("LC_ALL"), QStringLiteral("LANG")}) {
        const QString value = command.environment.value(key);
        if (value.isEmpty() || !installed(value))
            command.environment.insert(key, fallback);
    }

    command.program = options.shell;
    if (command.program.isEmpty())
        command.program = localShellProgram(applicationEnvironment);
    command.arguments = {QStringLiteral("-l")};
    // Not the folder the program was started from.
    command.workingDirectory = command.environment.value(QStringLiteral("HOME"), QDir::homePath());
    if (!options.useBundledShellConfiguration)
        return command;

    const QString folder = options.configurationDirectory.isEmpty()
        ? AppPaths::runtimeDirectory() + QStringLiteral("/shell")
        : options.configurationDirectory;
    const QString name = shellName(command.program);
    if (name == QLatin1String("zsh")) {
        const QString zdotdir = folder + QStringLiteral("/zsh");
        const bool written = AppPaths::ensurePrivateDirectory(zdotdir)
            && writeIfChanged(zdotdir + QStringLiteral("/.zshenv"), localZshEnv)
            && writeIfChanged(zdotdir + QStringLiteral("/.zprofile"), localZprofile)
            && writeIfChanged(zdotdir + QStringLiteral("/.zshrc"), localZshrc)
            && writeIfChanged(zdotdir + QStringLiteral("/.zlogin"), localZlogin);
        if (!written)
            return command;
        command.environment.insert(QStringLiteral("ZDOTDIR"), zdotdir);
        if (command.environment.contains(QStringLiteral("HOME")))
            command.environment.insert(QStringLiteral("OBRE_HOME_ZSHRC"),
                                       command.environment.value(QStringLiteral("HOME")) + QStringLiteral("/.zshrc"));
        command.arguments = {QStringLiteral("-l"), QStringLiteral("-i")};
    } else if (name == QLatin1String("bash")) {
        const QString rcfile = folder + QStringLiteral("/bashrc");
        if (!AppPaths::ensurePrivateDirectory(folder) || !writeIfChanged(rcfile, localBashRc))
            return command;
        // A login bash ignores --rcfile, so the rc file does the login part itself.
        command.arguments = {QStringLiteral("--rcfile"), rcfile, QStringLiteral("-i")};
    }
    return command;
}

QString shellQuotedPaths(const QStringList &paths)
{
    QStringList quoted;
    quoted.reserve(paths.size());
    for (QString path : paths) {
        path.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
        quoted << QLatin1Char('\'') + path + QLatin1Char('\'');
    }
    return quoted.join(QLatin1Char(' '));
}

} // namespace obre::TerminalLaunch
