#include "terminal/ui/TerminalRemoteFeatures.h"

#include "terminal/ContextTrace.h"
#include "terminal/SudoPromptFiller.h"
#include "terminal/TerminalContextCoordinator.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSessionAdapter.h"
#include "terminal/ui/SudoSaveOfferDialog.h"

#include <QPointer>

#include <memory>

namespace obre {

void attachRemoteFeatures(TerminalSession &terminalSession, const Session &session,
                          std::function<void(const TerminalContextStack &)> onContextStack,
                          KeychainCredentialStore &credentials, UserDefaults &defaults,
                          std::function<QWidget *()> dialogParent)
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
    // The detector lives in the session, so the coordinator it feeds lives as long as it.
    if (TerminalContextDetector *detector = terminalSession.contextDetector())
        detector->onObservation = [coordinator](const Observation &o) { coordinator->ingest(o); };

    SudoPromptFiller *filler = sudoPromptFiller(
        terminalSession, session.type == SessionType::ssh ? std::optional(session) : std::nullopt, credentials,
        std::move(dialogParent));
    filler->contextStack = [coordinator] { return std::optional(coordinator->stack()); };
}

SudoPromptFiller *sudoPromptFiller(TerminalSession &terminalSession, std::optional<Session> session,
                                   KeychainCredentialStore &credentials, std::function<QWidget *()> dialogParent)
{
    auto *filler = terminalSession.findChild<SudoPromptFiller *>(QString(), Qt::FindDirectChildrenOnly);
    if (!filler) {
        auto terminal = std::make_shared<TerminalSessionAdapter>(terminalSession);
        filler = new SudoPromptFiller(*terminal, credentials, &terminalSession);
        filler->setSession(std::move(session));
        terminalSession.setPromptHandler([filler, terminal](const QString &text) { filler->handle(text); });
    }
    filler->offerSave = [dialogParent = std::move(dialogParent), filler](const SudoPromptFiller::Scope &scope) {
        SudoSaveOfferDialog::offer(dialogParent ? dialogParent() : nullptr, scope, [filler = QPointer(filler), scope](const std::optional<QString> &pw) {
            if (filler)
                filler->completeSaveOffer(scope, pw);
        });
    };
    return filler;
}

} // namespace obre
