#pragma once

#include <QString>

#include <expected>

namespace obre {

struct Session;

// Checks every host, user and port before it reaches ssh, scp, ssh-keyscan, tar or kubectl.
// A value that starts with "-" could be read as an option; white space and control
// characters could split or smuggle arguments. Such values are refused.
enum class ArgumentError {
    Empty,
    LeadingDash,
    WhiteSpace,
    ControlCharacter,
    InvalidPort,
};

struct ArgumentProblem {
    ArgumentError error;
    QString field; // "host", "user", "port"

    QString description() const;

    bool operator==(const ArgumentProblem &) const = default;
};

namespace ArgumentValidator {

std::expected<QString, ArgumentProblem> host(const QString &value);
std::expected<QString, ArgumentProblem> user(const QString &value);
// A port given as text: digits only, 1…65535.
std::expected<int, ArgumentProblem> port(const QString &value);
std::expected<int, ArgumentProblem> port(qint64 value);
// The port ssh is given for a saved session: the stored value as read (a stored 0 stands
// for 22), refused when it is unreadable or outside 1…65535.
std::expected<int, ArgumentProblem> sessionPort(const Session &session);

// A generic value that reaches a command-line tool in an argument position.
std::expected<QString, ArgumentProblem> value(const QString &value, const QString &field);

// A name in an argument of its own after its option ("--context", name), as kubeconfig names
// may hold blanks: no shell reads it, so blanks are kept; a leading "-" could pass for an
// option and is refused, as are empty text and control characters.
std::expected<QString, ArgumentProblem> optionValue(const QString &value, const QString &field);

// A value joined to its option in one argument ("--context=" + value): it can't be read as an
// option of its own, so spaces and a leading "-" are kept; empty text and control characters
// are refused.
std::expected<QString, ArgumentProblem> attachedValue(const QString &value, const QString &field);

} // namespace ArgumentValidator
} // namespace obre
