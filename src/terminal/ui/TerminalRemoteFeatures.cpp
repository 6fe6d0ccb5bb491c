#include "terminal/ui/TerminalRemoteFeatures.h"

#include "terminal/ContextTrace.h"
#include "terminal/SudoPromptFiller.h"
#include "terminal/TerminalContextCoordinator.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/SudoSaveOfferDialog.h"
#include "terminal/ui/ViewSessionTerminal.h"

#include <QPointer>

#include <memory>

namespace obre {

void attachRemoteFeatures(PasswordAwareTerminalView &view, const Session &session,
                          std::function<void(const TerminalContextStack &)> onContextStack,
                          KeychainCredentialStore &credentials, UserDefaults &defaults)
{
    RuntimeContext transport;
    const QString user = session.username.trimmed();
    transport.kind = session.type == SessionType::local
        ? RuntimeContextKind::localShell()
        : RuntimeContextKind::sshHost(session.host.trimmed(), user.isEmpty() ? std::nullopt : std::optional(user));
    auto coordinator = std::make_shared<TerminalContextCoordinator>(session.id, transport);
    if (onContextStack)
        onContextStack(coordinator->stack());
    ContextTrace::attach(*coordinator, std::move(onContextStack), defaults);
    // The detector lives in the view, so the coordinator it feeds lives as long as the view.
    if (view.contextDetector)
        view.contextDetector->onObservation = [coordinator](const Observation &o) { coordinator->ingest(o); };

    auto terminal = std::make_shared<ViewSessionTerminal>(view);
    auto *filler = new SudoPromptFiller(*terminal, credentials, &view);
    if (session.type != SessionType::local)
        filler->setSession(session);
    filler->contextStack = [coordinator] { return std::optional(coordinator->stack()); };
    filler->offerSave = [view = QPointer<QWidget>(&view), filler](const SudoPromptFiller::Scope &scope) {
        SudoSaveOfferDialog::offer(view, scope, [filler = QPointer(filler), scope](const std::optional<QString> &pw) {
            if (filler)
                filler->completeSaveOffer(scope, pw);
        });
    };
    view.promptHandler = [filler, terminal](const QString &text) { filler->handle(text); };
}

} // namespace obre
