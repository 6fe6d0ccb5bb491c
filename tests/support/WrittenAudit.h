#pragma once

#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace obre::test {

// An audit log of its own in a file, and the events that reached the file, oldest first.
struct WrittenAudit {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    AuditLogStore audit{folder.filePath(QStringLiteral("audit.log.jsonl")), defaults};

    QList<AuditEvent> events()
    {
        audit.waitForWrites();
        QFile file(folder.filePath(QStringLiteral("audit.log.jsonl")));
        QList<AuditEvent> written;
        if (!file.open(QIODevice::ReadOnly))
            return written;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (const auto event = AuditEvent::fromJson(QJsonDocument::fromJson(line).object()))
                written << *event;
        return written;
    }
};

} // namespace obre::test
