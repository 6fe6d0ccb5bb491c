#pragma once

#include "core/EnumTable.h"
#include "core/JsonReader.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace obre {

// One field of a Vault KV version 2 secret as a runbook names it: "vault://mount/path#field"
// or "path#field" (the configured mount). Made only by parsing, so the path is never empty
// and has no "/" at either end or twice in a row, and the field is never empty and holds no
// "#". Unlike a session's reference, the field is required and follows the last "#".
struct SecretRef {
    QString mount; // empty: the mount of the Vault settings
    QString path;
    QString field;

    static std::optional<SecretRef> parse(const QString &text);
    // "vault://mount/path#field", or "path#field" without a mount; parses back equal.
    QString text() const;

    bool operator==(const SecretRef &) const = default;
};

// "Malformed SecretRef: '…' (expected vault://mount/path#field or path#field)".
QString malformedSecretRefText(const QString &text);

// One secret a step needs and how its value reaches the step.
struct Credential {
    enum class DeliveryMode { envVar, sshAskpass, kubectlToken };

    QUuid id = QUuid::createUuid();
    QString key; // the environment variable's name for envVar; the resolver's result key
    SecretRef ref;
    DeliveryMode delivery = DeliveryMode::envVar;
    std::optional<QString> description;

    bool operator==(const Credential &) const = default;

    static Credential read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

inline constexpr EnumTable credentialDeliveryModes{std::array{
    EnumEntry{Credential::DeliveryMode::envVar, "envVar"},
    EnumEntry{Credential::DeliveryMode::sshAskpass, "sshAskpass"},
    EnumEntry{Credential::DeliveryMode::kubectlToken, "kubectlToken"},
}};

size_t qHash(const SecretRef &ref, size_t seed = 0);
size_t qHash(const Credential &credential, size_t seed = 0);

// A reference stored as its text: nothing when absent or null; a malformed text fails the
// record with malformedSecretRefText.
std::optional<SecretRef> readSecretRef(json::ObjectReader &r, std::string_view key);

} // namespace obre
