/*
 * Shows the confirmation that EnvironmentSafeguards composes for a delete and passes the action on
 * to the dialog. The four delete functions differ just in which confirmation they ask for; all go
 * through ask().
 */
#include "ConfirmBox.h"

namespace obre {

namespace ConfirmBox {

void ask(const SafeguardConfirmation &confirmation, Action action)
{
    // Whether a phrase is present picks the dialog: with one the user has to type it, without one
    // a button is enough. A stricter rule for an environment therefore belongs in
    // EnvironmentSafeguards and needs no change here.
    if (confirmation.phrase)
        obre::requireTypedConfirmation(confirmation.title, confirmation.message, *confirmation.phrase,
                                       confirmation.buttonTitle, std::move(action));
    else
        confirmAction(confirmation.title, confirmation.message, confirmation.buttonTitle, std::move(action));
}

} // namespace ConfirmBox

void confirmSessionDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm)
{
    ConfirmBox::ask(EnvironmentSafeguards::sessionDelete(environment, name), std::move(onConfirm));
}

void confirmGroupDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm)
{
    ConfirmBox::ask(EnvironmentSafeguards::groupDelete(environment, name), std::move(onConfirm));
}

void confirmSubgroupDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm)
{
    ConfirmBox::ask(EnvironmentSafeguards::subgroupDelete(environment, name), std::move(onConfirm));
}

void confirmFileDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm)
{
    ConfirmBox::ask(EnvironmentSafeguards::fileDelete(environment, name), std::move(onConfirm));
}

} // namespace obre
