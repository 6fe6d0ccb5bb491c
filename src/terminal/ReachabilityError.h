#pragma once

#include <QDateTime>
#include <QString>

#include <expected>
#include <optional>

namespace obre {

// Why one reachability probe failed.
struct ReachabilityError {
    enum class Kind { dnsFailure, posix, timeout, connectionRefused, hostUnreachable, cancelled };

    Kind kind = Kind::cancelled;
    QString host;        // dnsFailure
    qint32 code = 0;     // posix
    QString description; // posix

    static ReachabilityError dnsFailure(const QString &host) { return {Kind::dnsFailure, host, 0, {}}; }
    static ReachabilityError posix(qint32 code, const QString &description)
    {
        return {Kind::posix, {}, code, description};
    }
    static ReachabilityError timeout() { return {Kind::timeout, {}, 0, {}}; }
    static ReachabilityError connectionRefused() { return {Kind::connectionRefused, {}, 0, {}}; }
    static ReachabilityError hostUnreachable() { return {Kind::hostUnreachable, {}, 0, {}}; }
    static ReachabilityError cancelled() { return {Kind::cancelled, {}, 0, {}}; }

    // The text recorded as a failure's reason and shown as a verdict's reason.
    QString reasonText() const;

    bool operator==(const ReachabilityError &) const = default;
};

// The outcome of one probe: success, or the error it failed with.
using ProbeOutcome = std::expected<void, ReachabilityError>;

struct FailureRecord {
    QDateTime timestamp; // when the failed probe's result was applied
    QString reason;

    bool operator==(const FailureRecord &) const = default;
};

// What the coordinator knows of one registered target.
struct Reachability {
    std::optional<QDateTime> lastSuccess;
    std::optional<FailureRecord> lastFailure; // a later success does not clear it
    bool probeInFlight = false;
    int consecutiveFailures = 0;

    bool operator==(const Reachability &) const = default;
};

} // namespace obre
