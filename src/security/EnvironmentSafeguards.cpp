/*
 * Decides which confirmation a session move, a deletion or an upload needs in a given environment,
 * and builds its wording. The decision functions first ask whether the environment is protected,
 * then combine the text helpers with a phrase to type or none. DEV deletions still get a plain
 * confirmation, whereas moves and uploads may need no confirmation at all. The code keeps no
 * state, so the same input gives the same answer.
 */
#include "EnvironmentSafeguards.h"

#include <QStringList>

namespace obre {

bool isProtected(EnvironmentID environment)
{
    return environment == EnvironmentID::staging || environment == EnvironmentID::prod;
}

namespace EnvironmentSafeguards {

namespace {

// Only the order of these numbers counts: sessionMove compares them to tell a move to a stricter
// environment from one to a laxer one. The return after the switch serves values outside the enum.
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
    return QLatin1String("Move ") + displayName(from) + QLatin1String(" Session to ") + toName + QLatin1String("?");
}

QString sessionMoveWarning(EnvironmentID from, const QString &name, const QString &toName)
{
    const QString env = displayName(from);
    return QLatin1String("'") + name + QLatin1String("' is a ") + env + QLatin1String(" session. Moving it to ")
        + toName + QLatin1String(" will remove ") + env + QLatin1String(" safeguards.");
}

QString sessionMoveTitle(EnvironmentID to)
{
    return QLatin1String("Move Session to ") + displayName(to) + QLatin1String("?");
}

// Names the target twice, first in the long form and then by display name, so a move to PROD says
// PRODUCTION in its first sentence only.
QString sessionMoveInfo(EnvironmentID to, const QString &name)
{
    return QLatin1String("'") + name + QLatin1String("' will be moved into ") + longName(to) + QLatin1String(". ")
        + displayName(to)
        + QLatin1String(" sessions are subject to stricter safeguards and destructive-action confirmations.");
}

QString sessionDeleteTitle(EnvironmentID environment)
{
    return QLatin1String("Delete ") + displayName(environment) + QLatin1String(" Session?");
}

// The DEV text leaves the environment out; the protected text names it in the long form.
QString sessionDeleteMessage(const QString &name, EnvironmentID environment)
{
    if (!isProtected(environment))
        return QLatin1String("'") + name + QLatin1String("' will be permanently deleted.");
    return QLatin1String("'") + name + QLatin1String("' is a ") + longName(environment)
        + QLatin1String(" session. Deleting it cannot be undone.");
}

QString fileDeleteMessage(const QString &name, EnvironmentID environment)
{
    if (!isProtected(environment))
        return QLatin1String("'") + name + QLatin1String("' will be permanently deleted. This cannot be undone.");
    return QLatin1String("'") + name + QLatin1String("' will be permanently deleted from a ") + longName(environment)
        + QLatin1String(" server. This cannot be undone.");
}

QString uploadMessage(const QString &label, EnvironmentID environment)
{
    return QLatin1String("'") + label + QLatin1String("' will be uploaded to a ") + longName(environment)
        + QLatin1String(" server.");
}

// One file gives its own name; an empty list gives "0 files", so first() is reached only when
// there is an element.
QString uploadLabel(const QStringList &fileNames)
{
    return fileNames.size() == 1 ? fileNames.first() : QString::number(fileNames.size()) + QLatin1String(" files");
}

// Leaving for a laxer environment asks for the name of the one left, entering a stricter one for
// the name of the one entered. PROD to STAGING (2 to 1) therefore asks for PROD's name, and
// STAGING to PROD (1 to 2) asks for PROD's name as well. DEV to STAGING asks for STAGING's, and a
// move within one environment asks nothing.
std::optional<SafeguardConfirmation> sessionMove(EnvironmentID from, EnvironmentID to, const QString &name)
{
    // This case and the next exclude each other, as a rank can't be both lower and higher; the
    // order of the two tests is free.
    if (isProtected(from) && rank(to) < rank(from))
        return SafeguardConfirmation{sessionMoveSheetTitle(from, displayName(to)),
                                     sessionMoveWarning(from, name, displayName(to)), displayName(from),
                                     QStringLiteral("Move")};
    if (isProtected(to) && rank(to) > rank(from))
        return SafeguardConfirmation{sessionMoveTitle(to), sessionMoveInfo(to, name), displayName(to),
                                     QStringLiteral("Move")};
    return std::nullopt;
}

// Unlike a move, a deletion is confirmed in DEV too; the absent phrase makes that confirmation a
// plain one.
SafeguardConfirmation sessionDelete(EnvironmentID environment, const QString &name)
{
    if (!isProtected(environment))
        return {QStringLiteral("Delete Session?"), sessionDeleteMessage(name, environment), std::nullopt,
                QStringLiteral("Delete")};
    return {sessionDeleteTitle(environment), sessionDeleteMessage(name, environment), displayName(environment),
            QStringLiteral("Delete")};
}

// Shared by groups and subgroups. devTitle is a complete title used for DEV only, while noun is a
// word set into the title for the protected environments. The environment passed in stands for
// everything inside the container: the code here looks at no sessions itself.
static SafeguardConfirmation containerDelete(EnvironmentID environment, const QString &name, const QString &devTitle,
                                             const QString &noun)
{
    if (!isProtected(environment))
        return {devTitle,
                QLatin1String("Are you sure you want to delete '") + name
                    + QLatin1String("' and ALL sessions inside it?\nThis action cannot be undone."),
                std::nullopt, QStringLiteral("Delete")};
    const QString env = displayName(environment);
    return {QLatin1String("Delete ") + noun + QLatin1String(" Containing ") + env + QLatin1String(" Sessions"),
            QLatin1String("'") + name + QLatin1String("' contains ") + env
                + QLatin1String(" sessions. ALL sessions inside will be permanently deleted."),
            env, QStringLiteral("Delete")};
}

SafeguardConfirmation groupDelete(EnvironmentID environment, const QString &name)
{
    return containerDelete(environment, name, QStringLiteral("Delete Label?"), QStringLiteral("Group"));
}

SafeguardConfirmation subgroupDelete(EnvironmentID environment, const QString &name)
{
    return containerDelete(environment, name, QStringLiteral("Delete Subgroup?"), QStringLiteral("Subgroup"));
}

// Title, message and phrase all depend on the same protection test, here and again inside
// fileDeleteMessage, so the two must stay in step.
SafeguardConfirmation fileDelete(EnvironmentID environment, const QString &name)
{
    if (!isProtected(environment))
        return {QStringLiteral("Delete File?"), fileDeleteMessage(name, environment), std::nullopt,
                QStringLiteral("Delete")};
    return {QLatin1String("Delete from ") + displayName(environment) + QLatin1String("?"),
            fileDeleteMessage(name, environment), displayName(environment), QStringLiteral("Delete")};
}

// With the label "3 files" and PROD the message reads "'3 files' will be uploaded to a PRODUCTION
// server."
std::optional<SafeguardConfirmation> upload(EnvironmentID environment, const QString &label)
{
    if (!isProtected(environment))
        return std::nullopt;
    return SafeguardConfirmation{QLatin1String("Upload to ") + displayName(environment) + QLatin1String("?"),
                                 uploadMessage(label, environment), displayName(environment), QStringLiteral("Upload")};
}

} // namespace EnvironmentSafeguards
} // namespace obre
