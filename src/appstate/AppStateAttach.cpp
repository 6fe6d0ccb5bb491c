// A file browser bound to the machine a terminal is on now, which may be a host the user
// reached with ssh from the tab's own host.
#include "appstate/AppState.h"

#include "appstate/TerminalEndpoint.h"
#include "core/Diagnostics.h"
#include "console/AppLogger.h"

namespace obre {

namespace {

// Gives the first eight hex digits in upper case, so 3f2504e0-4f89-11d3-9a0c-0305e82c3301 becomes
// 3F2504E0. That is enough to match diagnostic lines with each other, but not to look anything up.
QString shortUuid(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

} // namespace

// Works out where the terminal is, resolves a way to reach that machine's files, then stores an
// attachment and opens its tab. The refusals come before the first change to the stored
// attachments, so a failed call leaves nothing half made. The id returned names both the
// attachment and its tab.
std::expected<QUuid, AttachError> AppState::attachSFTP(const QUuid &terminalTabId)
{
    const std::optional<TerminalContextStack> stackEntry = m_terminals->contextStack(terminalTabId);
    if (!stackEntry)
        return std::unexpected(AttachError::of(AttachError::Kind::noStackForSession));
    const TerminalContextStack stack = *stackEntry;
    // The last nested context is where the user is now. With a tab on host A and ssh from there to
    // B and then C, the nested list ends in C and C is used; with no nesting it is the tab's own
    // transport.
    const RuntimeContext top = stack.nested.isEmpty() ? stack.transport : stack.nested.last();
    switch (top.kind.kind) {
    case RuntimeContextKind::Case::kubernetesExec:
    case RuntimeContextKind::Case::container:
        return std::unexpected(AttachError::of(AttachError::Kind::unsupportedRuntimeKind));
    case RuntimeContextKind::Case::localShell:
        return std::unexpected(AttachError::of(AttachError::Kind::localShellNotSupported));
    case RuntimeContextKind::Case::sshHost:
        break;
    }

    const RuntimeIdentity identity(top);
    // A machine has one active attachment. Asking again selects the existing tab and reports its
    // id through the error, so the caller can tell this from a new attachment.
    if (const std::optional<SFTPAttachment> existing = activeSFTPAttachment(identity)) {
        m_tabs->setSelectedTabId(existing->id);
        return std::unexpected(AttachError::alreadyAttached(existing->id));
    }

    const qsizetype tabIndex = m_tabs->indexOfTab(terminalTabId);
    // This points into the tab list, so it may be used only until the tabs change; the last use is
    // in the resolve call below.
    const WorkspaceTab *tab = tabIndex >= 0 ? &m_tabs->activeTabs().at(tabIndex) : nullptr;
    std::optional<SshHop> endpoint;
    if (tab) {
        // Without its own hop the transport would be guessed from the stack: refuse instead.
        const auto hop = terminalEndpointHop(*tab);
        if (!hop)
            return std::unexpected(AttachError::invalidHop(hop.error()));
        endpoint = *hop;
    }
    // When the tab is not found, the endpoint is empty and the transport is resolved from the
    // context stack alone.
    const auto transport = FilesystemTransport::resolve(top, stack, endpoint, terminalHostAliases(tab));
    if (!transport)
        return std::unexpected(transport.error());
    // A chain without hops lands nowhere: an empty host on the default port.
    const std::optional<SshHop> last =
        transport->chain.isEmpty() ? std::nullopt : std::optional(transport->chain.last());
    const QString lastHost = last ? last->host.text() : QString();

    AppLogger &log = AppLogger::shared();
    const QString description = transport->logDescription();
    log.info(
        QStringLiteral("SFTP attach transport resolve: identity.primary='%1' identity.aliases={%2} \u2192 transport=%3")
            .arg(identity.primaryHost, identity.aliases.join(QLatin1Char(',')), description),
        LogSource::files);

    SFTPAttachment attachment;
    attachment.id = QUuid::createUuid();
    attachment.originTerminalSessionID = terminalTabId;
    attachment.runtimeIdentity = identity;
    // The endpoint is the last hop of the chain, the machine whose files are shown, not the first
    // one connected to. A hop without a user leaves the user unset rather than empty.
    attachment.transportEndpoint =
        last ? TransportEndpoint{lastHost, last->user ? std::optional(last->user->text()) : std::nullopt,
                                 last->port.value()}
             : TransportEndpoint{QString(), std::nullopt, 22};
    attachment.transport = *transport;
    attachment.kind = SFTPAttachment::AttachmentKind::sshSession;
    attachment.lifecycle = SFTPAttachment::Lifecycle::active();
    attachment.attachedAtSeq = top.confirmedAtSeq;
    const QUuid id = attachment.id;

    diagnostic(u"SFTP-DIAG-B",
               QStringLiteral("PRE-store attachment attachmentId=%1 transportDesc=%2 transportEndpointHost='%3' "
                              "originTerminalSessionId=%4 identityPrimary='%5' dictCountBefore=%6")
                   .arg(shortUuid(id), description, lastHost, shortUuid(terminalTabId), identity.primaryHost,
                        QString::number(m_files->sftpAttachments.size())));

    const QList<SshHop> hops = transport->chain;
    const QString target = last ? last->text() : QStringLiteral(":22");
    diagnostic(u"SFTP-DIAG-CHAIN",
               QStringLiteral("\nattachment=%1\ntransport=%2\nhops=[\n%3\n]\ndepth=%4\ntargetHost=%5\n"
                              "transportEndpoint.host='%6'")
                   .arg(shortUuid(id),
                        transport->kind == FilesystemTransport::Kind::direct ? QStringLiteral("direct")
                                                                             : QStringLiteral("nestedExec"),
                        hopDiagnosticLines(hops).join(QLatin1Char('\n')), QString::number(hops.size()), target,
                        lastHost));

    SignalBatch::Scope batch(m_batch);
    // The attachment is stored before its tab is opened, so whoever reacts to the new tab can
    // already find it by the tab's id.
    m_files->setAttachment(id, attachment);
    const SFTPAttachment stored = m_files->sftpAttachments.value(id);
    diagnostic(u"SFTP-DIAG-C",
               QStringLiteral("POST-store attachment containsKey=%1 storedTransportDesc=%2 "
                              "storedTransportEndpointHost='%3' dictCountAfter=%4")
                   .arg(m_files->sftpAttachments.contains(id) ? QStringLiteral("true") : QStringLiteral("false"),
                        stored.transport.logDescription(), stored.transportEndpoint.host,
                        QString::number(m_files->sftpAttachments.size())));

    // Browsing state is kept by machine, not by attachment. A later attachment to the same
    // identity therefore finds the folder and history already there; a machine without an entry
    // starts at the root with an empty history.
    if (!m_files->sftpAttachmentStateByIdentity.contains(identity))
        m_files->setAttachmentState(identity, SFTPState{QStringLiteral("/"), DirHistory{}});
    openAttachedSFTPTab(attachment);
    return id;
}

std::optional<SFTPAttachment> AppState::activeSFTPAttachment(const RuntimeIdentity &identity) const
{
    // Compares whole identities and returns a copy, so the result stays valid when the stored
    // attachments change.
    for (const SFTPAttachment &attachment : m_files->sftpAttachments)
        if (!attachment.lifecycle.orphaned && attachment.runtimeIdentity == identity)
            return attachment;
    return std::nullopt;
}

void AppState::openAttachedSFTPTab(const SFTPAttachment &attachment)
{
    SignalBatch::Scope batch(m_batch);
    // This session exists just for the tab and is not added to the inventory. It has a fresh id,
    // so it matches no saved session, even one for the same host.
    Session machine;
    machine.id = QUuid::createUuid();
    machine.name = attachment.runtimeIdentity.primaryHost;
    machine.host = attachment.transportEndpoint.host;
    machine.port = attachment.transportEndpoint.port.value_or(22);
    machine.username = attachment.transportEndpoint.user.value_or(QString());
    machine.type = SessionType::ssh;
    machine.colorHex = QStringLiteral("#4A90D9");
    machine.group = QStringLiteral("DEV");
    machine.environment = EnvironmentID::dev;

    // The tab takes the attachment's id, not the machine's. Selecting an existing attachment by
    // its id depends on this.
    m_tabs->addTab(WorkspaceTab::make(attachment.id, machine, TabKind::sftp));
    m_tabs->setSelectedTabId(attachment.id);
    // The open-files mark is kept by session id, so it uses the made-up machine's id, unlike the
    // tab.
    m_files->setSessionFilesOpen(machine.id, true);
    if (m_navigation->sidebarSection() != SidebarSection::sessions)
        m_navigation->setSidebarSection(SidebarSection::sessions);
}

} // namespace obre
