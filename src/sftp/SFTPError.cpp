#include "sftp/SFTPError.h"

namespace obre {

QString SFTPError::description() const
{
    switch (kind) {
    case Kind::commandFailed:
        if (message.trimmed().isEmpty())
            return QStringLiteral("SSH command failed (exit %1).").arg(exitStatus);
        return QStringLiteral("SSH command failed (exit %1): ").arg(exitStatus) + message;
    case Kind::connectionLost:
        return QStringLiteral("The connection to ") + message + QStringLiteral(" was lost.");
    case Kind::timedOut:
        return QStringLiteral("The remote command did not finish in time and was stopped.");
    case Kind::cancelled:
        return QStringLiteral("Cancelled.");
    case Kind::launchFailed:
        return QStringLiteral("ssh could not be started: ") + message;
    case Kind::refused:
    case Kind::sshFailed:
        return message;
    }
    return message;
}

QString transferErrorMessage(const SFTPError &error, const QString &fallback)
{
    // A command that said nothing gets the caller's words for what failed; one whose
    // complaint is only blanks is told by its exit status.
    if (error.kind == SFTPError::Kind::commandFailed) {
        if (error.message.isEmpty())
            return fallback;
        if (!error.message.trimmed().isEmpty())
            return error.message;
    }
    const QString text = error.description();
    return text.isEmpty() ? fallback : text;
}

SFTPError orSaying(SFTPError error, const QString &text)
{
    if (error.kind == SFTPError::Kind::commandFailed && error.message.isEmpty())
        error.message = text;
    return error;
}

QString transferFailureMessage(const SFTPError &error, const QString &fallback)
{
    if (error.kind == SFTPError::Kind::connectionLost)
        return QStringLiteral("The connection to ") + error.message + QStringLiteral(" was lost; nothing was saved.");
    return transferErrorMessage(error, fallback);
}

QString sudoFailureMessage(const SFTPError &error, const QString &path)
{
    if (error.kind != SFTPError::Kind::commandFailed)
        return QStringLiteral("Could not open '") + path + QStringLiteral("': ") + error.description();
    const QString text = error.message;
    const QString lowered = text.toLower();
    const auto containsAny = [&lowered](std::initializer_list<const char *> needles) {
        for (const char *needle : needles)
            if (lowered.contains(QLatin1StringView(needle)))
                return true;
        return false;
    };
    if (containsAny({"incorrect password", "authentication failure", "sorry, try again", "1 incorrect password attempt"}))
        return QStringLiteral("Authentication failed: incorrect sudo password");
    if (containsAny({"not in the sudoers", "not allowed to run sudo", "is not allowed to"}))
        return QStringLiteral("Permission denied: user is not in the sudoers list");
    if (containsAny({"must have a tty", "sorry, you must have a tty"}))
        return QStringLiteral("This server requires a TTY for sudo. Open a terminal and run sudo directly.");
    if (containsAny({"permission denied"}))
        return QStringLiteral("Permission denied even as sudo: ") + text;
    if (containsAny({"no such file", "no file"}))
        return QStringLiteral("File not found: ") + text;
    return QStringLiteral("sudo failed (exit %1): ").arg(error.exitStatus) + text;
}

QString sudoDownloadFailureMessage(const SFTPError &error, const QString &path)
{
    return sudoFailureMessage(orSaying(error, QStringLiteral("sudo download failed")), path);
}

} // namespace obre
