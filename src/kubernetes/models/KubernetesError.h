#pragma once

#include <QString>

namespace obre {

// The one error of the Kubernetes side. Its description is the text shown wherever it
// reaches the user.
struct KubernetesError {
    enum class Kind { httpError, authFailed, decodingFailed, execFailed, notFound, forbidden, tlsError, noConnection };

    Kind kind = Kind::noConnection;
    int statusCode = 0; // httpError only; 0 where there is no HTTP status
    QString text;

    static KubernetesError httpError(int statusCode, const QString &text)
    {
        return {Kind::httpError, statusCode, text};
    }
    static KubernetesError authFailed(const QString &text) { return {Kind::authFailed, 0, text}; }
    static KubernetesError decodingFailed(const QString &text) { return {Kind::decodingFailed, 0, text}; }
    static KubernetesError execFailed(const QString &text) { return {Kind::execFailed, 0, text}; }
    static KubernetesError notFound(const QString &text) { return {Kind::notFound, 0, text}; }
    static KubernetesError forbidden(const QString &text) { return {Kind::forbidden, 0, text}; }
    static KubernetesError tlsError(const QString &text) { return {Kind::tlsError, 0, text}; }
    static KubernetesError noConnection() { return {Kind::noConnection, 0, {}}; }

    // "HTTP 404: …", "Auth failed: …", … and "No connection to cluster".
    QString description() const;
};

} // namespace obre
