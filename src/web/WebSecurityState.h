#pragma once

#include <QString>

namespace obre {

// How far the page of a web tab can be trusted.
struct WebSecurityState {
    enum class Case { invalidCertificate, unknown, secure, operatorTrusted, insecureHTTP, localhost, loading };

    Case state = Case::unknown;
    QString reason; // invalidCertificate only

    static WebSecurityState invalidCertificate(const QString &reason) { return {Case::invalidCertificate, reason}; }
    static WebSecurityState of(Case state) { return {state, {}}; }

    bool operator==(const WebSecurityState &other) const
    {
        return state == other.state && (state != Case::invalidCertificate || reason == other.reason);
    }
};

} // namespace obre
