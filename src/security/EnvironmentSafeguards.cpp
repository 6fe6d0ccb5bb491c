#include "EnvironmentSafeguards.h"

#include <QStringList>

namespace obre {

bool isProtected(EnvironmentID environment)
{
    return environment == EnvironmentID::staging || environment == EnvironmentID::prod;
}

namespace EnvironmentSafeguards {

namespace {

int rank(EnvironmentID environment)
{
    switch (environment) {
    case EnvironmentID::dev:
        return 0;
    case EnvironmentID::staging:
        return 1;
    case EnvironmentID::prod:
        return 2;
    }
    return 0;
}

// PROD messages speak of "PRODUCTION"; titles and phrases use the display name.
QString longName(EnvironmentID environment)
{
    return environment == EnvironmentID::prod ? QStringLiteral("PRODUCTION") : displayName(environment);
}

} // namespace

QString sessionMoveSheetTitle(EnvironmentID from, const QString &toName)
{
    return "Move " + displayName(from) + " Session to " + toName + "?";
}

QString sessionMoveWarning(EnvironmentID from, const QString &name, const QString &toName)
{
    const QString env = displayName(from);
    return "'" + name + "' is a " + env + " session. Moving it to " + toName + " will remove " + env + " safeguards.";
}

QString sessionMoveTitle(EnvironmentID to)
{
    return "Move Session to " + displayName(to) + "?";
}

QString sessionMoveInfo(EnvironmentID to, const QString &name)
{
    return "'" + name + "' will be moved into " + longName(to) + ". " + displayName(to)
           + " sessions are subject to stricter safeguards and destructive-action confirmations.";
}

QString sessionDeleteTitle(EnvironmentID environment)
{
    return "Delete " + displayName(environment) + " Session?";
}

QString sessionDeleteMessage(const QString &name, EnvironmentID environment)
{
    if (!isProtected(environment))
        return "'" + name + "' will be permanently deleted.";
    return "'" + name + "' is a " + longName(environment) + " session. Deleting it cannot be undone.";
}

QString fileDeleteMessage(const QString &name, EnvironmentID environment)
{
    if (!isProtected(environment))
        return "'" + name + "' will be permanently deleted. This cannot be undone.";
    return "'" + name + "' will be permanently deleted from a " + longName(environment)
           + " server. This cannot be undone.";
}

QString uploadMessage(const QString &label, EnvironmentID environment)
{
    return "'" + label + "' will be uploaded to a " + longName(environment) + " server.";
}

QString uploadLabel(const QStringList &fileNames)
{
    return fileNames.size() == 1 ? fileNames.first() : QString::number(fileNames.size()) + " files";
}

std::optional<SafeguardConfirmation> sessionMove(EnvironmentID from, EnvironmentID to, const QString &name)
{
    if (isProtected(from) && rank(to) < rank(from))
        return SafeguardConfirmation{sessionMoveSheetTitle(from, displayName(to)),
                                     sessionMoveWarning(from, name, displayName(to)), displayName(from), "Move"};
    if (isProtected(to) && rank(to) > rank(from))
        return SafeguardConfirmation{sessionMoveTitle(to), sessionMoveInfo(to, name), displayName(to), "Move"};
    return std::nullopt;
}

SafeguardConfirmation sessionDelete(EnvironmentID environment, const QString &name)
{
    if (!isProtected(environment))
        return {"Delete Session?", sessionDeleteMessage(name, environment), std::nullopt, "Delete"};
    return {sessionDeleteTitle(environment), sessionDeleteMessage(name, environment), displayName(environment),
            "Delete"};
}

static SafeguardConfirmation containerDelete(EnvironmentID environment, const QString &name, const QString &devTitle,
                                             const QString &noun)
{
    if (!isProtected(environment))
        return {devTitle,
                "Are you sure you want to delete '" + name
                    + "' and ALL sessions inside it?\nThis action cannot be undone.",
                std::nullopt, "Delete"};
    const QString env = displayName(environment);
    return {"Delete " + noun + " Containing " + env + " Sessions",
            "'" + name + "' contains " + env + " sessions. ALL sessions inside will be permanently deleted.", env,
            "Delete"};
}

SafeguardConfirmation groupDelete(EnvironmentID environment, const QString &name)
{
    return containerDelete(environment, name, "Delete Label?", "Group");
}

SafeguardConfirmation subgroupDelete(EnvironmentID environment, const QString &name)
{
    return containerDelete(environment, name, "Delete Subgroup?", "Subgroup");
}

SafeguardConfirmation fileDelete(EnvironmentID environment, const QString &name)
{
    if (!isProtected(environment))
        return {"Delete File?", fileDeleteMessage(name, environment), std::nullopt, "Delete"};
    return {"Delete from " + displayName(environment) + "?", fileDeleteMessage(name, environment),
            displayName(environment), "Delete"};
}

std::optional<SafeguardConfirmation> upload(EnvironmentID environment, const QString &label)
{
    if (!isProtected(environment))
        return std::nullopt;
    return SafeguardConfirmation{"Upload to " + displayName(environment) + "?", uploadMessage(label, environment),
                                 displayName(environment), "Upload"};
}

} // namespace EnvironmentSafeguards
} // namespace obre
