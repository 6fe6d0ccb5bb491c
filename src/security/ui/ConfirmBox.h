#pragma once

#include "model/ui/ConfirmationDialogs.h"
#include "model/ui/TypedConfirmationDialog.h"
#include "security/EnvironmentSafeguards.h"

#include <functional>

namespace obre {

// The modal confirmations of the environment safeguards. Each call returns at once; the
// dialog shows from the event loop and the action runs there, only after a confirmation.
namespace ConfirmBox {

using Action = std::function<void()>;

// Typed or plain, as the confirmation says.
void ask(const SafeguardConfirmation &confirmation, Action action);

} // namespace ConfirmBox

// The environment safeguards that compose and present their dialog themselves.
void confirmSessionDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm);
void confirmGroupDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm);
void confirmSubgroupDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm);
void confirmFileDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm);

} // namespace obre
