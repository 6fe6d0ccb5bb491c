#pragma once

#include <QMetaType>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace obre {

// How far the page of a web tab can be trusted.
struct WebSecurityState {
    enum class Case { invalidCertificate, unknown, secure, operatorTrusted, insecureHTTP, localhost, loading };

    Case state = Case::unknown;
    QString reason; // invalidCertificate only

    static WebSecurityState invalidCertificate(const QString &reason) { return {Case::invalidCertificate, reason}; }
    static WebSecurityState of(Case state) { return {state, {}}; }

    enum class Phase { didStart, didFinish };

    // The padlock of a page, first rule that applies: a shown failure, the loopback proxy,
    // then by the address (the upstream one while proxied): http to this machine or not,
    // https on a host and port the operator trusted, else secure once loaded.
    static WebSecurityState derive(const std::optional<QUrl> &currentURL, const std::optional<QUrl> &displayUpstreamURL,
                                   bool proxied, const std::optional<QString> &failureReason,
                                   const QSet<QString> &trustedKeys, Phase phase);

    bool operator==(const WebSecurityState &other) const
    {
        return state == other.state && (state != Case::invalidCertificate || reason == other.reason);
    }
};

} // namespace obre

// Carried in signals and QSignalSpy.
Q_DECLARE_METATYPE(obre::WebSecurityState)
