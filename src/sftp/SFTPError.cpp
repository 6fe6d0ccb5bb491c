#include "sftp/SFTPError.h"

namespace obre {

QString SFTPError::description() const
{
    switch (kind) {
    case Kind::commandFailed:
        return QStringLiteral("SSH command failed (exit %1): ").arg(exitStatus) + message;
    case Kind::timedOut:
        return QStringLiteral("The remote command did not finish in time and was stopped.");
    case Kind::cancelled:
        return QStringLiteral("Cancelled.");
    case Kind::launchFailed:
        return QStringLiteral("ssh could not be started: ") + message;
    case Kind::refused:
        return message;
    }
    return message;
}

QString userMessage(const SFTPError &error, const QString &fallback)
{
    if (error.kind == SFTPError::Kind::commandFailed) {
        const QString trimmed = error.message.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    const QString text = error.description();
    return text.isEmpty() ? fallback : text;
}

} // namespace obre
