#pragma once

#include <QString>

namespace obre {

// Every failure of a Vault lookup, with the text the user is shown.
struct VaultError {
    enum class Kind {
        http,         // a non-2xx status other than 404; `message` holds the server's "errors"
        fieldMissing, // `message` holds the field's name
        transport,    // `message` holds the network's own text
        notConfigured,
        invalidPath,
        notFound,
        insecureAddress, // the address is not https (plain http only to a loopback address)
    };

    Kind kind = Kind::notConfigured;
    int status = 0;
    QString message;

    static VaultError http(int status, const QString &message) { return {Kind::http, status, message}; }
    static VaultError fieldMissing(const QString &field) { return {Kind::fieldMissing, 0, field}; }
    static VaultError transport(const QString &message) { return {Kind::transport, 0, message}; }
    static VaultError notConfigured() { return {Kind::notConfigured, 0, {}}; }
    static VaultError invalidPath() { return {Kind::invalidPath, 0, {}}; }
    static VaultError notFound() { return {Kind::notFound, 0, {}}; }
    static VaultError insecureAddress() { return {Kind::insecureAddress, 0, {}}; }

    QString description() const;
    bool operator==(const VaultError &) const = default;
};

} // namespace obre
