/*
 * Builds the wording for confirming a bulk deletion, as plain strings with no shared state.
 * protectedCounts picks the environments that need a typed confirmation, and protectedDeletionStep
 * describes one dialog for each of them. A step's expectedText is the word that typedMessage can
 * ask for and typedTextMatches can compare with the input.
 */
#include "model/ConfirmationTexts.h"

#include <QStringList>

namespace obre::ConfirmationTexts {

namespace {

// Only exactly 1 is singular, so zero reads "0 sessions".
QString plural(qint64 count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

} // namespace

QString typedMessage(const QString &message, const QString &expectedText)
{
    return message + QStringLiteral("\n\nType \"") + expectedText + QStringLiteral("\" to confirm:");
}

bool typedTextMatches(const QString &typed, const QString &expectedText)
{
    return typed == expectedText;
}

QString incorrectTitle()
{
    return QStringLiteral("Incorrect confirmation");
}

QString incorrectMessage(const QString &expectedText)
{
    return QStringLiteral("You must type \"") + expectedText + QStringLiteral("\" exactly. No action was taken.");
}

QString bulkDeletionMessage(qint64 totalCount, const QList<EnvironmentCount> &environmentCounts)
{
    QStringList parts;
    // Each entry is worded by its own count, the headline by the total, so "4 sessions" can be
    // followed by "1 DEV session".
    for (const EnvironmentCount &entry : environmentCounts)
        parts.append(QStringLiteral("%1 %2 session%3")
                         .arg(entry.count)
                         .arg(displayName(entry.environment), plural(entry.count)));
    return QStringLiteral("Permanently deleting %1 session%2: ").arg(totalCount).arg(plural(totalCount))
        + parts.join(QStringLiteral("  \u00B7  ")) + QStringLiteral(".\n\nThis cannot be undone.");
}

QString bulkDeletionTitle(qint64 totalCount)
{
    return QStringLiteral("Delete %1 Session%2?").arg(totalCount).arg(plural(totalCount));
}

QList<EnvironmentCount> protectedCounts(const QList<EnvironmentCount> &environmentCounts)
{
    // An empty result means the chain has no steps.
    QList<EnvironmentCount> result;
    for (const EnvironmentCount &entry : environmentCounts)
        if (entry.environment == EnvironmentID::staging || entry.environment == EnvironmentID::prod)
            result.append(entry);
    return result;
}

// With 2 STAGING and 3 PROD in a total of 6, index 0 gives "Confirm STAGING Deletion (1 of 2)",
// announces PROD as next and has the button "Confirm STAGING". Index 1 gives "(2 of 2)" and the
// button "Delete All 6".
ProtectedDeletionStep protectedDeletionStep(qsizetype index, const QList<EnvironmentCount> &protectedCounts,
                                            const QString &message, qint64 totalCount)
{
    const qsizetype steps = protectedCounts.size();
    const QString word = displayName(protectedCounts.at(index).environment);
    const bool another = index + 1 < steps;

    ProtectedDeletionStep step;
    step.title = QStringLiteral("Confirm ") + word + QStringLiteral(" Deletion");
    // A chain of one step gets no counter.
    if (steps >= 2)
        step.title += QStringLiteral(" (%1 of %2)").arg(index + 1).arg(steps);
    step.message = message;
    if (another)
        step.message += QStringLiteral("\n\nNext you will confirm ")
            + displayName(protectedCounts.at(index + 1).environment) + QLatin1Char('.');
    step.expectedText = word;
    // Only the last button speaks of deleting, and it names the total, which includes sessions
    // outside the protected environments.
    step.confirmTitle = another ? QStringLiteral("Confirm ") + word : QStringLiteral("Delete All %1").arg(totalCount);
    return step;
}

} // namespace obre::ConfirmationTexts
