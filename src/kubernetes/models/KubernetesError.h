#pragma once

#include <QString>

namespace obre {

// What a Kubernetes client operation fails with. `transport` (a request that got no answer: a
// refused connection, a time-out) and `tokenSource` (the secret store's own error) keep their
// kinds for the connection diagnostics and read as an HTTP error without a status and as a
// failed sign-in.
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
        encodingFailed, // a request body JSON cannot write; nothing was sent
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
    static KubernetesError encodingFailed(const QString &text) { return {Kind::encodingFailed, 0, text}; }

    // "HTTP 500: …", "Auth failed: …", "Not found: …", "No connection to cluster", …
    QString description() const;
    // The case and its values, for debug lines: httpError(500, "boom"), noConnection.
    QString debugText() const;

    bool operator==(const KubernetesError &) const = default;
};

} // namespace obre
