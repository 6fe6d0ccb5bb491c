#pragma once

#include "model/ConfirmationTexts.h"

#include <QList>
#include <QString>

#include <functional>

namespace obre {

// The modal confirmations asked before destructive or environment-crossing actions. Each
// may be called from any thread and returns at once; the dialog is shown from the UI
// thread's event loop and the action runs there after it closes, only when confirmed.

// Title, message, the confirm button and "Cancel".
void confirmAction(const QString &title, const QString &message, const QString &confirmTitle,
                   std::function<void()> onConfirm);

// As confirmAction, plus a field in which the user must type expectedText exactly.
void requireTypedConfirmation(const QString &title, const QString &message, const QString &expectedText,
                              const QString &confirmTitle, std::function<void()> onConfirm);

// The notice after a typed confirmation was submitted with the wrong text; modal, on the
// UI thread.
void showIncorrectConfirmation(const QString &expectedText);

// Deleting several sessions: one plain confirmation when none is STAGING or PROD,
// otherwise one typed confirmation per protected environment, in list order.
void confirmBulkSessionDeletion(qint64 totalCount, const QList<EnvironmentCount> &environmentCounts,
                                std::function<void()> onConfirm);

// One step of the bulk deletion's chain; environmentCounts holds the STAGING and PROD
// entries only.
void confirmProtectedDeletionStep(qsizetype index, const QList<EnvironmentCount> &environmentCounts,
                                  const QString &message, qint64 totalCount, std::function<void()> onConfirm);

} // namespace obre
