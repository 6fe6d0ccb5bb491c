#pragma once

#include <QString>
#include <QUuid>

namespace obre {

// Why a file browser could not be attached to a terminal.
struct AttachError {
    enum class Kind { alreadyAttached, noStackForSession, unsupportedRuntimeKind, localShellNotSupported };

    Kind kind = Kind::noStackForSession;
    QUuid existing; // alreadyAttached: the attachment that already exists

    static AttachError alreadyAttached(const QUuid &existing) { return {Kind::alreadyAttached, existing}; }
    static AttachError of(Kind kind) { return {kind, {}}; }

    QString description() const;

    bool operator==(const AttachError &) const = default;
};

} // namespace obre
