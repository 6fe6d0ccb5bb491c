#pragma once

#include "AuditEvent.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <deque>

namespace obre {

// Which events the SIEM exporter accepted and has not yet settled (delivered, or dropped and
// counted), kept in a small file next to the audit log, so that a run that ends first, even by
// a kill, leaves them to the next. One line per change: "+" and the id when an event is
// accepted, "-" and the id when it is settled. Every change is written at once (the kernel
// keeps it when the process dies); the file is rewritten to what is still open when it grows.
// Worker thread of the exporter only.
class SiemDeliveryJournal {
public:
    explicit SiemDeliveryJournal(QString path);
    ~SiemDeliveryJournal();
    SiemDeliveryJournal(const SiemDeliveryJournal &) = delete;
    SiemDeliveryJournal &operator=(const SiemDeliveryJournal &) = delete;

    // The events the previous run left open, oldest first; they stay open in this run's file.
    QList<QUuid> open();
    void accepted(const QUuid &id);
    void settled(const QUuid &id);
    qsizetype openCount() const { return m_open.size(); }

private:
    void append(char tag, const QUuid &id);
    void compact();
    bool reopen();

    QString m_path;
    int m_fd = -1;
    std::deque<QUuid> m_order; // accepted, oldest first; settled ones are skipped when compacting
    QHash<QUuid, bool> m_open;
    qsizetype m_lines = 0;
};

// The events of `ids` found in the audit log file, in the order of `ids`. Ids the file does not
// hold (it was cleared or pruned, or the program ended before the line was written) are left out.
QList<AuditEvent> findAuditEvents(const QString &auditLogPath, const QList<QUuid> &ids);

} // namespace obre
