#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace obre {

// A working directory the child reported with OSC 7 ("ESC ] 7 ; file://host/path BEL").
// Both parts come from the remote side and are untrusted text.
struct WorkingDirectoryReport {
    std::optional<QString> host;
    QString path;

    bool operator==(const WorkingDirectoryReport &) const = default;
};

// Collects OSC 7 reports from decoded chunks of output; a report split across chunks is
// returned once, with the chunk that completes it. The kept text stays bounded.
class Osc7Parser {
public:
    QList<WorkingDirectoryReport> feed(const QString &text);
    const QString &buffer() const { return m_buffer; }
    void clear() { m_buffer.clear(); }

    // The report a payload ("file://…") stands for; absent for anything else or an empty path.
    static std::optional<WorkingDirectoryReport> parsePayload(const QString &payload);

    static constexpr qsizetype bufferLimit = 4096;

private:
    QString m_buffer;
};

// Where `needle` first starts in `haystack` at or after `from`, or -1. memchr looks for the
// needle's byte at `anchor`, one that output seldom holds: much faster than a general search
// over output full of escape sequences.
qsizetype indexOfByRareByte(QByteArrayView haystack, QByteArrayView needle, qsizetype anchor, qsizetype from = 0);

// Whether the child is on the alternate screen after a decoded chunk, judged by the last
// enter and leave sequences (1049, 1047, 47) within that chunk alone.
bool alternateScreenAfter(const QString &chunk, bool before);
// The same over the chunk's UTF-8 bytes (one backward pass over its escape characters).
bool alternateScreenAfter(QByteArrayView chunk, bool before);

} // namespace obre
