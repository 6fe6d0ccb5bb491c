#include "model/ui/ConfirmationDialogs.h"

#include "model/ui/TypedConfirmationDialog.h"
#include "platform/ui/PlainTextMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>

namespace obre {

namespace {

// Dialogs are always built on the UI thread, from its event loop, even when the caller is
// already there: the call returns before anything shows.
void onUiThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

} // namespace

void showIncorrectConfirmation(const QString &expectedText)
{
    QMessageBox box(dialogParent());
    box.setIcon(QMessageBox::Information);
    box.setText(ConfirmationTexts::incorrectTitle());
    box.setInformativeText(ConfirmationTexts::incorrectMessage(expectedText));
    showAsPlainText(box);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

void confirmAction(const QString &title, const QString &message, const QString &confirmTitle,
                   std::function<void()> onConfirm)
{
    onUiThread([=] {
        QMessageBox box(dialogParent());
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(title);
        box.setText(title);
        box.setInformativeText(message);
        showAsPlainText(box);
        QPushButton *confirm = box.addButton(confirmTitle, QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(confirm);
        box.exec();
        if (box.clickedButton() == confirm && onConfirm)
            onConfirm();
    });
}

void requireTypedConfirmation(const QString &title, const QString &message, const QString &expectedText,
                              const QString &confirmTitle, std::function<void()> onConfirm)
{
    onUiThread([=] {
        TypedConfirmationDialog dialog(title, message, expectedText, confirmTitle, dialogParent());
        dialog.exec();
        if (dialog.confirmed()) {
            if (onConfirm)
                onConfirm();
        } else if (dialog.submittedWrong()) {
            showIncorrectConfirmation(expectedText);
        }
    });
}

void confirmBulkSessionDeletion(qint64 totalCount, const QList<EnvironmentCount> &environmentCounts,
                                std::function<void()> onConfirm)
{
    const QString message = ConfirmationTexts::bulkDeletionMessage(totalCount, environmentCounts);
    const QList<EnvironmentCount> protectedCounts = ConfirmationTexts::protectedCounts(environmentCounts);
    if (protectedCounts.isEmpty()) {
        confirmAction(ConfirmationTexts::bulkDeletionTitle(totalCount), message, QStringLiteral("Delete All"),
                      std::move(onConfirm));
        return;
    }
    confirmProtectedDeletionStep(0, protectedCounts, message, totalCount, std::move(onConfirm));
}

void confirmProtectedDeletionStep(qsizetype index, const QList<EnvironmentCount> &environmentCounts,
                                  const QString &message, qint64 totalCount, std::function<void()> onConfirm)
{
    if (index >= environmentCounts.size()) {
        if (onConfirm)
            onConfirm();
        return;
    }
    const ProtectedDeletionStep step =
        ConfirmationTexts::protectedDeletionStep(index, environmentCounts, message, totalCount);
    requireTypedConfirmation(step.title, step.message, step.expectedText, step.confirmTitle, [=] {
        confirmProtectedDeletionStep(index + 1, environmentCounts, message, totalCount, onConfirm);
    });
}

} // namespace obre
