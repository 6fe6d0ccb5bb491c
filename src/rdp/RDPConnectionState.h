#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace obre {

// Why a remote-desktop connection failed.
struct RDPError {
    enum class Case {
        invalidConfiguration,
        unknown,
        dnsResolutionFailure,
        tcpConnectionFailure,
        authenticationFailure,
        tlsSecurityFailure,
        certificateRejected,
        protocolFailure,
        remoteDisconnect,
        localCancellation,
    };

    Case kind = Case::unknown;
    QString text;                // invalidConfiguration
    qint64 code = 0;             // unknown
    std::optional<QString> name; // unknown

    static RDPError of(Case kind) { return {kind, {}, 0, std::nullopt}; }
    static RDPError invalidConfiguration(QString reason) { return {Case::invalidConfiguration, std::move(reason), 0, std::nullopt}; }
    static RDPError unknownCode(qint64 code, std::optional<QString> name) { return {Case::unknown, {}, code, std::move(name)}; }

    bool operator==(const RDPError &) const = default;
    QString description() const;
};

// Where one live remote-desktop connection stands.
struct RDPConnectionState {
    enum class Case { idle, connecting, connected, reconnecting, disconnected, failed };

    Case state = Case::idle;
    int attempt = 0; // reconnecting
    int max = 0;     // reconnecting
    RDPError error;  // failed

    static RDPConnectionState of(Case state) { return {state, 0, 0, {}}; }
    static RDPConnectionState reconnecting(int attempt, int max) { return {Case::reconnecting, attempt, max, {}}; }
    static RDPConnectionState failed(RDPError error) { return {Case::failed, 0, 0, std::move(error)}; }

    bool operator==(const RDPConnectionState &) const = default;
};

} // namespace obre
