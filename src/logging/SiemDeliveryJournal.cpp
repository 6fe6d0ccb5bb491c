/*
 * Records in an append-only file which events are accepted but not yet settled, so that a later
 * run can learn what was left over, and looks up such events in the audit log by id. Accepting an
 * id appends a "+" line and settling it a "-" line, while a map and an ordered list mirror the
 * state in memory. Opening replays the file, then rewrites it with just the open ids; the same
 * rewrite keeps it from growing without bound. Call open() first, since it loads the earlier state
 * and starts a fresh file.
 */
#include "SiemDeliveryJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace obre {

namespace {
constexpr qsizetype lineLength = 38; // tag, 36 characters of id, line feed

// One fixed-length record. open() depends on this exact layout: tag at the front, id in the next
// 36 bytes, line feed last.
QByteArray lineFor(char tag, const QUuid &id)
{
    return tag + AuditEvent::formatUuid(id).toLatin1() + '\n';
}

// A write may take just part of the bytes, so the loop continues from where it stopped. An
// interrupted call is repeated; any other error, or a write of nothing, counts as failure.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
} // namespace

SiemDeliveryJournal::SiemDeliveryJournal(QString path)
    : m_path(std::move(path))
{
}

SiemDeliveryJournal::~SiemDeliveryJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QList<QUuid> SiemDeliveryJournal::open()
{
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly)) {
        // A line cut short by the end of the previous run is passed over.
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (line.size() != lineLength || line.back() != '\n')
                continue;
            const QUuid id = QUuid::fromString(QLatin1StringView(line.mid(1, 36)));
            if (id.isNull())
                continue;
            // A "+" for an id that is already open is ignored. A "-" removes the id from the map
            // alone and leaves m_order as it is.
            if (line.front() == '+' && !m_open.contains(id)) {
                m_open.insert(id, true);
                m_order.push_back(id);
            } else if (line.front() == '-') {
                m_open.remove(id);
            }
        }
        file.close();
    }
    QList<QUuid> left;
    // m_order can still hold settled ids, so the map decides, and the list supplies the order of
    // acceptance.
    for (const QUuid &id : m_order)
        if (m_open.contains(id))
            left << id;
    compact();
    return left;
}

void SiemDeliveryJournal::accepted(const QUuid &id)
{
    if (m_open.contains(id))
        return;
    m_open.insert(id, true);
    m_order.push_back(id);
    append('+', id);
}

void SiemDeliveryJournal::settled(const QUuid &id)
{
    // An id that isn't open writes nothing, so settling twice leaves a single "-" line.
    if (!m_open.remove(id))
        return;
    append('-', id);
    // With nothing open the file can simply be emptied, which is cheaper than a rewrite; the
    // descriptor stays usable because O_APPEND puts the next line at the new end. Otherwise a
    // rewrite waits until settled lines dominate: with 100 ids open, until there are more than 4 *
    // 100 + 4096 = 4496 lines.
    if (m_open.isEmpty() && m_lines > 256 && m_fd >= 0 && ::ftruncate(m_fd, 0) == 0) {
        m_order.clear();
        m_lines = 0;
    } else if (m_lines > 4 * m_open.size() + 4096) {
        compact();
    }
}

void SiemDeliveryJournal::append(char tag, const QUuid &id)
{
    // The descriptor is opened on demand, so after a failed open the next line tries again.
    if (m_fd < 0 && !reopen())
        return;
    if (writeAll(m_fd, lineFor(tag, id)))
        ++m_lines;
}

void SiemDeliveryJournal::compact()
{
    // Only what is still open, written whole before it replaces the old file.
    std::deque<QUuid> order;
    QByteArray text;
    text.reserve(m_open.size() * lineLength);
    for (const QUuid &id : m_order)
        if (m_open.contains(id)) {
            order.push_back(id);
            text += lineFor('+', id);
        }
    // Dropping settled ids from memory is fine even if the file write below fails, as they are no
    // longer needed there.
    m_order = std::move(order);
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return; // the old file still holds all that is open, and more
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The commit put a new file under this path, while the old descriptor still refers to the
    // replaced one. Lines appended through it would be lost, so it is closed and the path opened
    // again.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_lines = qsizetype(m_order.size());
    reopen();
}

bool SiemDeliveryJournal::reopen()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The mode applies just when the file is created here. O_CLOEXEC keeps the descriptor from
    // being inherited by programs this process starts.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    return m_fd >= 0;
}

// Results follow the order of ids, not of the log, and ids without a match are left out: for A, B,
// C and a log holding C then A, the result is A, C.
QList<AuditEvent> findAuditEvents(const QString &auditLogPath, const QList<QUuid> &ids)
{
    QHash<QByteArray, qsizetype> wanted;
    for (qsizetype i = 0; i < ids.size(); ++i)
        wanted.insert(AuditEvent::formatUuid(ids[i]).toLatin1(), i);
    std::vector<std::optional<AuditEvent>> found(size_t(ids.size()));
    QFile file(auditLogPath);
    if (!wanted.isEmpty() && file.open(QIODevice::ReadOnly)) {
        // Matches the compact form with no space after the colon; the 36 characters behind it are
        // looked up as the id.
        static const QByteArray key = QByteArrayLiteral("\"id\":\"");
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            // Only a line naming a wanted id is decoded; the decoded id decides.
            for (qsizetype at = line.indexOf(key); at >= 0; at = line.indexOf(key, at + 1)) {
                const auto hit = wanted.constFind(line.mid(at + key.size(), 36));
                if (hit == wanted.constEnd())
                    continue;
                auto event = AuditEvent::fromJsonLine(QByteArrayView(line).trimmed());
                // If several lines carry the same id, the last one wins.
                if (event && event->id == ids[hit.value()])
                    found[size_t(hit.value())] = std::move(*event);
                break;
            }
        }
    }
    QList<AuditEvent> events;
    for (auto &event : found)
        if (event)
            events << std::move(*event);
    return events;
}

} // namespace obre
