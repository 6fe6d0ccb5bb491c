#pragma once

#include "web/TLSFailureInfo.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

class AuditLogStore;

// What the operator decided on a refused certificate.
enum class TLSDecision { trusted, cancelled, openedExternally, refusedByProdGate };

// One audit event per decision, naming the host, port and the certificate's SHA-256.
void auditTLSDecision(AuditLogStore &audit, TLSDecision decision, const TLSFailureInfo &failure,
                      const std::optional<QUuid> &tabId, const std::optional<QString> &environment);

} // namespace obre
