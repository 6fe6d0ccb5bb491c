#pragma once

#include "security/ArgumentValidator.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// Why a file browser could not be attached to a terminal.
struct AttachError {
    // invalidHop: a host, user or port of the way there is one ssh can't be given.
    enum class Kind { alreadyAttached, noStackForSession, unsupportedRuntimeKind, localShellNotSupported, invalidHop };

    Kind kind = Kind::noStackForSession;
    QUuid existing;                         // alreadyAttached: the attachment that already exists
    std::optional<ArgumentProblem> problem; // invalidHop: what its parse refused

    static AttachError alreadyAttached(const QUuid &existing) { return {Kind::alreadyAttached, existing, {}}; }
    static AttachError of(Kind kind) { return {kind, {}, {}}; }
    static AttachError invalidHop(const ArgumentProblem &problem) { return {Kind::invalidHop, {}, problem}; }

    QString description() const;
    // The case's own name, with its payload in parentheses ("alreadyAttached(<id>)"): what
    // the diagnostic lines of an attach carry.
    QString caseText() const;

    bool operator==(const AttachError &) const = default;
};

} // namespace obre
