/*
 * Stands between a wish to transfer files and the code that carries it out. A request either runs
 * at once or is held, together with its origin and executor, until it is confirmed or cancelled;
 * there is room for one held request. Each outcome, including replacement by a newer request, is
 * written to the audit log before an executor runs. The remaining functions turn endpoints and
 * requests into the text shown in the confirmation sheet and the log.
 */
#include "files/transfer/SFTPTransferCoordinator.h"

#include "logging/AuditLogStore.h"

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

QString kindName(SFTPTransferKind kind)
{
    switch (kind) {
    case SFTPTransferKind::localToRemote:
        return u"localToRemote"_s;
    case SFTPTransferKind::remoteToRemote:
        return u"remoteToRemote"_s;
    case SFTPTransferKind::remoteToLocal:
        return u"remoteToLocal"_s;
    }
    return {};
}

QString originName(TransferOrigin origin)
{
    switch (origin) {
    case TransferOrigin::drop:
        return u"drop"_s;
    case TransferOrigin::toolbar:
        return u"toolbar"_s;
    case TransferOrigin::menu:
        return u"menu"_s;
    }
    return {};
}

bool anySourceIsProduction(const SFTPTransferRequest &request)
{
    return std::any_of(request.sources.cbegin(), request.sources.cend(),
                       [](const SFTPTransferEndpoint &source) { return source.isProduction(); });
}

// The remote end the audit names: the destination's host, else the first remote source's.
const SFTPTransferEndpoint::Remote *auditedRemote(const SFTPTransferRequest &request)
{
    // The destination is named if it is production, or if it is remote and no source is
    // production. Otherwise a production source takes precedence over a remote destination that is
    // not production: from a production host to a development host, the production host is named.
    if (request.destination.isProduction() || (request.destination.remote() && !anySourceIsProduction(request)))
        return request.destination.remote();
    // With a local destination the first remote source is taken, production or not. With a remote
    // one only a production source qualifies.
    for (const SFTPTransferEndpoint &source : request.sources)
        if (source.remote() && (source.isProduction() || !request.destination.remote()))
            return source.remote();
    return request.destination.remote();
}

} // namespace

bool touchesProduction(const SFTPTransferRequest &request)
{
    return request.destination.isProduction() || anySourceIsProduction(request);
}

bool needsConfirmation(const SFTPTransferRequest &request, TransferOrigin origin)
{
    // A drop asks even when no production host is involved; toolbar and menu requests ask only
    // when one is, on either side.
    return origin == TransferOrigin::drop || touchesProduction(request);
}

SFTPTransferCoordinator::SFTPTransferCoordinator(AuditLogStore *audit, QObject *parent)
    : QObject(parent)
    , m_audit(audit)
{
}

void SFTPTransferCoordinator::request(const SFTPTransferRequest &request, TransferOrigin origin, Executor executor)
{
    // This path leaves a request that is already waiting untouched, so it can still be confirmed
    // afterwards.
    if (!needsConfirmation(request, origin)) {
        audit(request, origin, false, true);
        if (executor)
            executor(request);
        return;
    }
    // The waiting request is about to be overwritten and could never be answered, so it is logged
    // as cancelled first. Its executor is dropped without being called.
    if (m_pendingRequest && m_pendingOrigin)
        audit(*m_pendingRequest, *m_pendingOrigin, false, false);
    m_pendingExecutor = std::move(executor);
    m_pendingOrigin = origin;
    m_pendingRequest = request;
    // Emitted once all three members belong to the new request, so a slot never sees a mixture of
    // old and new.
    emit pendingRequestChanged();
}

void SFTPTransferCoordinator::confirm()
{
    if (!m_pendingRequest)
        return;
    // Everything is moved or copied to locals and the members are cleared before the signal and
    // the executor run. Either may call request() again, and a new pending request set there is
    // then not wiped out by this one.
    const SFTPTransferRequest request = *m_pendingRequest;
    const TransferOrigin origin = m_pendingOrigin.value_or(TransferOrigin::drop);
    const Executor executor = std::move(m_pendingExecutor);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    m_pendingExecutor = nullptr;
    m_pendingRequest.reset();
    m_pendingOrigin.reset();
    emit pendingRequestChanged();
    // Without an executor nothing starts, so the entry reads as confirmed but cancelled.
    audit(request, origin, true, bool(executor));
    if (executor)
        executor(request);
}

void SFTPTransferCoordinator::cancel()
{
    // A second cancel, or one after confirm, logs nothing and emits nothing.
    if (!m_pendingRequest) {
        m_pendingExecutor = nullptr;
        return;
    }
    const SFTPTransferRequest request = *m_pendingRequest;
    const TransferOrigin origin = m_pendingOrigin.value_or(TransferOrigin::drop);
    m_pendingExecutor = nullptr;
    m_pendingRequest.reset();
    m_pendingOrigin.reset();
    emit pendingRequestChanged();
    // The signal goes out before the log entry, as in confirm, and both use the local copies
    // because the members are already empty.
    audit(request, origin, false, false);
}

void SFTPTransferCoordinator::audit(const SFTPTransferRequest &request, TransferOrigin origin, bool confirmed,
                                    bool ran)
{
    // The shared store is used when none was given to the constructor.
    AuditLogStore &log = m_audit ? *m_audit : AuditLogStore::shared();
    const SFTPTransferEndpoint::Remote *remote = auditedRemote(request);
    const bool production = touchesProduction(request);
    // Every value is stored as text. Only the first source is written out; the item count tells
    // how many there were.
    QMap<QString, QString> details{
        {u"kind"_s, kindName(request.kind)},
        {u"origin"_s, originName(origin)},
        {u"items"_s, QString::number(request.sources.size())},
        {u"destination"_s, endpointHostText(request.destination) + u':' + endpointPathText(request.destination)},
        {u"confirmed"_s, confirmed ? u"true"_s : u"false"_s},
    };
    if (!request.sources.isEmpty())
        details.insert(u"source"_s, endpointHostText(request.sources.first()) + u':'
                                        + endpointPathText(request.sources.first()));
    if (request.estimatedBytes)
        details.insert(u"estimatedBytes"_s, QString::number(*request.estimatedBytes));
    const QString message = ran ? u"File transfer of %1 item(s) started"_s.arg(request.sources.size())
                                : u"File transfer of %1 item(s) cancelled"_s.arg(request.sources.size());
    // Severity and the environment name follow the whole request: production on either side gives
    // a warning and the production name. Host and session come from the one remote end chosen
    // above and stay empty when both ends are local.
    log.log(AuditCategory::sftp, ran ? u"file_transfer"_s : u"file_transfer_cancelled"_s,
            production ? AuditSeverity::warning : AuditSeverity::info, AuditTargetType::host,
            remote ? std::optional(remote->sessionId) : std::nullopt,
            remote ? std::optional(remote->host) : std::nullopt,
            production ? std::optional(displayName(EnvironmentID::prod))
                       : (remote ? std::optional(displayName(remote->environment)) : std::nullopt),
            u"sftp"_s, std::nullopt, message, details, ran ? AuditResult::started : AuditResult::cancelled);
}

QString endpointHostText(const SFTPTransferEndpoint &endpoint)
{
    return endpoint.remote() ? endpoint.remote()->host : u"Local"_s;
}

QString endpointPathText(const SFTPTransferEndpoint &endpoint)
{
    if (const SFTPTransferEndpoint::Remote *remote = endpoint.remote())
        return remote->path;
    // Relies on an endpoint that is not remote holding a local file, as the result is dereferenced
    // unchecked.
    return endpoint.localFile()->toLocalFile();
}

QString sourcesSummary(const QList<SFTPTransferEndpoint> &sources)
{
    if (sources.size() == 1)
        return endpointPathText(sources.first());
    QStringList lines;
    // Shows at most two paths. Five sources give two paths and "+3 more", two give just their
    // paths, and an empty list gives an empty string.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, sources.size()); ++i)
        lines << endpointPathText(sources[i]);
    if (sources.size() >= 3)
        lines << u"+%1 more"_s.arg(sources.size() - 2);
    return lines.join(u'\n');
}

TransferSheetText transferSheetText(const SFTPTransferRequest &request)
{
    TransferSheetText text;
    // Only the symbol and the titles depend on the kind; the hosts and paths below are read from
    // the endpoints themselves.
    switch (request.kind) {
    case SFTPTransferKind::localToRemote:
        text.symbol = u"arrow.up.doc"_s;
        text.title = u"Upload files to server?"_s;
        text.confirmTitle = u"Upload"_s;
        break;
    case SFTPTransferKind::remoteToRemote:
        text.symbol = u"arrow.left.arrow.right"_s;
        text.title = u"Transfer files between servers?"_s;
        text.confirmTitle = u"Transfer"_s;
        break;
    case SFTPTransferKind::remoteToLocal:
        text.symbol = u"arrow.down.doc"_s;
        text.title = u"Download files from server?"_s;
        text.confirmTitle = u"Download"_s;
        break;
    }
    // The first source's host stands for all of them, and a dash replaces it when there are none.
    text.sourceHost = request.sources.isEmpty() ? u"\u2014"_s : endpointHostText(request.sources.first());
    text.sourceSummary = sourcesSummary(request.sources);
    text.destinationHost = endpointHostText(request.destination);
    text.destinationPath = endpointPathText(request.destination);
    // The sheet warns of what lands on production; copying from it changes nothing there.
    text.destinationIsProduction = request.destination.isProduction();
    // A download from production is therefore still held for confirmation, but its sheet carries
    // no warning.
    if (text.destinationIsProduction)
        text.productionWarning = u"You are transferring files into a production environment."_s;
    return text;
}

} // namespace obre

#include "moc_SFTPTransferCoordinator.cpp"
