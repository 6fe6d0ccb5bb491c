/*
 * Turns raw text, numbers and saved sessions into checked host, user and port values by way of the
 * argument validator. Each factory runs the matching validator check, puts the caller's field name
 * on a failure, and reaches the private constructor only on success. The SSH target is built from
 * these factories, so it can only hold checked parts.
 */
#include "security/CheckedArguments.h"

#include "model/Session.h"

namespace obre {

namespace {

// Keeps the validator's error but swaps in the caller's field name, so the message can point at
// the input that failed.
template <typename T>
std::expected<T, ArgumentProblem> renamed(std::expected<T, ArgumentProblem> checked, const QString &field)
{
    if (!checked)
        return std::unexpected(ArgumentProblem{checked.error().error, field});
    return checked;
}

} // namespace

std::expected<HostName, ArgumentProblem> HostName::parse(const QString &text, const QString &field)
{
    auto checked = renamed(ArgumentValidator::host(text), field);
    if (!checked)
        return std::unexpected(checked.error());
    return HostName(std::move(*checked));
}

std::expected<UserName, ArgumentProblem> UserName::parse(const QString &text, const QString &field)
{
    auto checked = renamed(ArgumentValidator::user(text), field);
    if (!checked)
        return std::unexpected(checked.error());
    return UserName(std::move(*checked));
}

std::expected<PortNumber, ArgumentProblem> PortNumber::parse(const QString &text, const QString &field)
{
    const auto checked = renamed(ArgumentValidator::port(text), field);
    if (!checked)
        return std::unexpected(checked.error());
    return PortNumber(*checked);
}

std::expected<PortNumber, ArgumentProblem> PortNumber::of(qint64 number, const QString &field)
{
    const auto checked = renamed(ArgumentValidator::port(number), field);
    if (!checked)
        return std::unexpected(checked.error());
    return PortNumber(*checked);
}

// Checks host, port and user in that order and returns the first problem found.
std::expected<SshTarget, ArgumentProblem> SshTarget::of(const Session &session)
{
    const auto host = HostName::parse(session.host);
    if (!host)
        return std::unexpected(host.error());
    std::optional<PortNumber> port;
    // A stored 0 must skip the check: it lies outside 1…65535 and would fail the whole target.
    if (session.port != 0) {
        const auto given = PortNumber::of(session.port);
        if (!given)
            return std::unexpected(given.error());
        port = *given;
    }
    std::optional<UserName> user;
    if (!session.username.isEmpty()) {
        const auto given = UserName::parse(session.username);
        if (!given)
            return std::unexpected(given.error());
        user = *given;
    }
    return SshTarget{*host, port, user};
}

PortNumber SshTarget::port() const
{
    // The fallback is built even when a port was given; 22 is in range, so dereferencing it holds.
    return givenPort.value_or(*PortNumber::of(22));
}

QString SshTarget::destination() const
{
    return user ? user->text() + QLatin1Char('@') + host.text() : host.text();
}

} // namespace obre
