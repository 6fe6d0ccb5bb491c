#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace obre {

// Removes secrets from text before it is stored in the audit log (and from runbook output).
// Each result carries whether anything changed. Pure; callable from any thread.

struct RedactedText {
    QString text;
    bool changed = false;
};

struct RedactedDetails {
    QMap<QString, QString> details;
    bool changed = false;
};

// Credentials of addresses with user information (any scheme; the user name stays),
// Authorization header values, secret-looking query parameters, JSON values of sensitive
// keys, "password: value" and every "<key word>=value" assignment become "[REDACTED]".
RedactedText redactSecrets(const QString &in);
// A value whose key contains one of sensitiveKeyWords() is replaced whole; every other
// value goes through redactSecrets(const QString &).
RedactedDetails redactSecrets(const QMap<QString, QString> &inDetails);

// The twenty lower-case key words that mark a secret.
const QStringList &sensitiveKeyWords();

inline const QString redactedMarker = QStringLiteral("[REDACTED]");

} // namespace obre
