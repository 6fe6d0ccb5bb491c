#pragma once

#include <QString>

namespace obre {

// What a Kubernetes client operation fails with. The first eight kinds carry the fixed texts
// of the cluster views; `transport` and `tokenSource` carry another layer's message unchanged
// (a refused connection, a time-out, the secret store's own error).
struct KubernetesError {
    enum class Kind {
        httpError,
        authFailed,
        decodingFailed,
        execFailed,
        notFound,
        forbidden,
        tlsError,
        noConnection,
        transport,
        tokenSource,
    };

    Kind kind = Kind::noConnection;
    int status = 0; // httpError; 401 and 403 for authFailed and forbidden answers
    QString text;

    static KubernetesError httpError(int status, const QString &text) { return {Kind::httpError, status, text}; }
    static KubernetesError authFailed(const QString &text) { return {Kind::authFailed, 0, text}; }
    static KubernetesError decodingFailed(const QString &text) { return {Kind::decodingFailed, 0, text}; }
    static KubernetesError execFailed(const QString &text) { return {Kind::execFailed, 0, text}; }
    static KubernetesError notFound(const QString &text) { return {Kind::notFound, 0, text}; }
    static KubernetesError forbidden(const QString &text) { return {Kind::forbidden, 0, text}; }
    static KubernetesError tlsError(const QString &text) { return {Kind::tlsError, 0, text}; }
    static KubernetesError noConnection() { return {Kind::noConnection, 0, {}}; }
    static KubernetesError transport(const QString &text) { return {Kind::transport, 0, text}; }
    static KubernetesError tokenSource(const QString &text) { return {Kind::tokenSource, 0, text}; }

    // "HTTP 500: …", "Auth failed: …", "Not found: …", "No connection to cluster", …
    QString description() const;

    bool operator==(const KubernetesError &) const = default;
};

} // namespace obre
