#pragma once

#include "security/ArgumentValidator.h"

#include <QString>

#include <expected>
#include <optional>

namespace obre {

struct Session;

// Values that passed the argument validator where they entered the program. Only `parse`
// makes one, so a layer that takes these types cannot be handed unchecked text and does
// not check again.
class HostName {
public:
    static std::expected<HostName, ArgumentProblem> parse(const QString &text,
                                                          const QString &field = QStringLiteral("host"));
    const QString &text() const { return m_text; }
    bool operator==(const HostName &) const = default;

private:
    explicit HostName(QString text) : m_text(std::move(text)) { }
    QString m_text;
};

class UserName {
public:
    static std::expected<UserName, ArgumentProblem> parse(const QString &text,
                                                          const QString &field = QStringLiteral("user"));
    const QString &text() const { return m_text; }
    bool operator==(const UserName &) const = default;

private:
    explicit UserName(QString text) : m_text(std::move(text)) { }
    QString m_text;
};

// 1…65535.
class PortNumber {
public:
    // Digits only.
    static std::expected<PortNumber, ArgumentProblem> parse(const QString &text,
                                                            const QString &field = QStringLiteral("port"));
    static std::expected<PortNumber, ArgumentProblem> of(qint64 number, const QString &field = QStringLiteral("port"));
    int value() const { return m_value; }
    QString text() const { return QString::number(m_value); }
    bool operator==(const PortNumber &) const = default;

private:
    explicit PortNumber(int value) : m_value(value) { }
    int m_value = 22;
};

// Where ssh, scp or ssh-keyscan connect for a saved session: its host, the port it names
// (none for a stored 0: ssh's own 22) and its user (none when empty).
struct SshTarget {
    HostName host;
    std::optional<PortNumber> givenPort;
    std::optional<UserName> user;

    static std::expected<SshTarget, ArgumentProblem> of(const Session &session);

    PortNumber port() const;
    // "user@host", or the host alone.
    QString destination() const;
};

} // namespace obre
