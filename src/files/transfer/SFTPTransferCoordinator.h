#pragma once

#include "files/transfer/SFTPTransferRequest.h"

#include <QObject>

#include <functional>
#include <optional>

namespace obre {

class AuditLogStore;

// How the user started a transfer.
enum class TransferOrigin { drop, toolbar, menu };

// A transfer is PROD-bound when any of its ends, source or destination, is on a PROD host.
bool touchesProduction(const SFTPTransferRequest &request);
// Drops are always confirmed; transfers started from a button or a menu only when they touch
// PROD, so a PROD transfer asks the same question however it was started.
bool needsConfirmation(const SFTPTransferRequest &request, TransferOrigin origin);

// The one holder of the transfer waiting for the user's answer and of the code that carries it
// out. Every transfer passes here; each one that runs, and each one cancelled, is audited.
class SFTPTransferCoordinator : public QObject {
    Q_OBJECT
public:
    using Executor = std::function<void(const SFTPTransferRequest &)>;

    // No audit log: the shared one.
    explicit SFTPTransferCoordinator(AuditLogStore *audit = nullptr, QObject *parent = nullptr);

    // Runs the transfer at once when it needs no confirmation; otherwise holds it (replacing,
    // unrun, any transfer already waiting) until confirm() or cancel().
    void request(const SFTPTransferRequest &request, TransferOrigin origin, Executor executor);

    const std::optional<SFTPTransferRequest> &pendingRequest() const { return m_pendingRequest; }
    bool hasExecutor() const { return bool(m_pendingExecutor); }
    std::optional<TransferOrigin> pendingOrigin() const { return m_pendingOrigin; }

    // Runs the waiting transfer; nothing when none waits.
    void confirm();
    // Drops the waiting transfer without running it.
    void cancel();

signals:
    void pendingRequestChanged();

private:
    void audit(const SFTPTransferRequest &request, TransferOrigin origin, bool confirmed, bool ran);

    AuditLogStore *m_audit;
    std::optional<SFTPTransferRequest> m_pendingRequest;
    std::optional<TransferOrigin> m_pendingOrigin;
    Executor m_pendingExecutor;
};

// What the confirmation shows of a request.
struct TransferSheetText {
    QString symbol;
    QString title;
    QString confirmTitle;
    QString sourceHost;
    QString sourceSummary;
    QString destinationHost;
    QString destinationPath;
    bool destinationIsProduction = false;
    // None unless the destination is on PROD.
    std::optional<QString> productionWarning;
};

QString endpointHostText(const SFTPTransferEndpoint &endpoint);
QString endpointPathText(const SFTPTransferEndpoint &endpoint);
// One path; two on two lines; more: the first two and "+N more".
QString sourcesSummary(const QList<SFTPTransferEndpoint> &sources);
TransferSheetText transferSheetText(const SFTPTransferRequest &request);

} // namespace obre
