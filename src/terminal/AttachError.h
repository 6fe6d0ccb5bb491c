#pragma once

#include <QString>
#include <QUuid>

namespace obre {

// Why a file browser could not be attached to a terminal.
struct AttachError {
    // invalidPort: the terminal's saved port is one ssh can't be given.
    enum class Kind { alreadyAttached, noStackForSession, unsupportedRuntimeKind, localShellNotSupported, invalidPort };

    Kind kind = Kind::noStackForSession;
    QUuid existing; // alreadyAttached: the attachment that already exists

    static AttachError alreadyAttached(const QUuid &existing) { return {Kind::alreadyAttached, existing}; }
    static AttachError of(Kind kind) { return {kind, {}}; }

    QString description() const;

    bool operator==(const AttachError &) const = default;
};

} // namespace obre
