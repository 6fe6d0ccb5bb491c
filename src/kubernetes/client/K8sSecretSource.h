#pragma once

#include <QCoroTask>
#include <QString>
#include <QUuid>

#include <expected>

namespace obre {

// Where a cluster's bearer token comes from when its record names a secret reference (the
// Vault client). The error is the store's own message, handed to the caller unchanged.
class K8sSecretSource {
public:
    virtual ~K8sSecretSource() = default;
    virtual QCoro::Task<std::expected<QString, QString>> resolveSecret(QString reference, QString host,
                                                                       QUuid clusterId) = 0;
};

} // namespace obre
