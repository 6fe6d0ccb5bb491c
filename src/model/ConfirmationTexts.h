#pragma once

#include "model/EnvironmentID.h"

#include <QList>
#include <QString>

namespace obre {

// How many of the sessions being deleted belong to one environment.
struct EnvironmentCount {
    EnvironmentID environment = EnvironmentID::dev;
    qint64 count = 0;

    bool operator==(const EnvironmentCount &) const = default;
};

// The texts of one typed confirmation in the chain that guards a bulk deletion.
struct ProtectedDeletionStep {
    QString title;
    QString message;
    QString expectedText;
    QString confirmTitle;

    bool operator==(const ProtectedDeletionStep &) const = default;
};

// The texts of the confirmation dialogs; the dialogs themselves live in the model's ui
// library.
namespace ConfirmationTexts {

// The typed confirmation's informative text: the message and the instruction to type.
QString typedMessage(const QString &message, const QString &expectedText);
// The comparison is exact: letter case counts and nothing is trimmed.
bool typedTextMatches(const QString &typed, const QString &expectedText);
QString incorrectTitle();
QString incorrectMessage(const QString &expectedText);

// "Permanently deleting N sessions: 1 DEV session  ·  3 PROD sessions.\n\nThis cannot be undone."
QString bulkDeletionMessage(qint64 totalCount, const QList<EnvironmentCount> &environmentCounts);
// "Delete N Sessions?"
QString bulkDeletionTitle(qint64 totalCount);
// The STAGING and PROD entries, in list order.
QList<EnvironmentCount> protectedCounts(const QList<EnvironmentCount> &environmentCounts);
// Step index of a chain over the protected counts; index must be below their number.
ProtectedDeletionStep protectedDeletionStep(qsizetype index, const QList<EnvironmentCount> &protectedCounts,
                                            const QString &message, qint64 totalCount);

} // namespace ConfirmationTexts
} // namespace obre
