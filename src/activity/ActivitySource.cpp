/*
 * Serves the activity list and its exports from two stores joined into one sequence, a
 * memory-mapped log file and a list of events held in memory. The file is cut at line ends and
 * decoded in parallel into small entries of time, category, severity, result and file position, so
 * counting and filtering need no second decoding. A query walks the entries from the newest end,
 * reads lines again only where a search or a text sort needs them, sorts stably and lays the
 * outcome out in day groups. Exports decode the events batch by batch and pass the text on in
 * order. A step stopped by the cancel flag leaves partial data, so the flag is tested again before
 * that data is used.
 */
#include "activity/ActivitySource.h"

#include "activity/AuditLineDecoder.h"

#include "core/ParallelMap.h"

#include <QCollator>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <sys/mman.h>
#include <unistd.h>

namespace obre {

namespace {

// Entries given to one parallel task of a query, for the search as well as for reading sort texts.
// Both loops test for cancellation per entry, so this size sets how finely the work is spread and
// how often key reading reports progress, not how soon a cancel takes hold.
constexpr qsizetype kChunk = 16384;

// One top-level string member of a JSON object line, read in place: the sort needs one field
// of every event, and decoding a million whole events for it took most of the sort's time.
// fine is false when the line is not a plain JSON object; the caller then decodes it whole.
class TopLevelString {
public:
    explicit TopLevelString(QByteArrayView line)
        : m_line(line)
    {
    }

    std::optional<QString> find(QByteArrayView key, bool &fine)
    {
        fine = false;
        m_at = 0;
        skipBlank();
        if (!take('{'))
            return std::nullopt;
        for (;;) {
            skipBlank();
            if (take('}')) {
                fine = true;
                return std::nullopt;
            }
            qsizetype nameStart = 0, nameEnd = 0;
            if (!stringSpan(nameStart, nameEnd))
                return std::nullopt;
            skipBlank();
            if (!take(':'))
                return std::nullopt;
            skipBlank();
            const bool wanted = m_line.sliced(nameStart, nameEnd - nameStart) == key;
            if (wanted) {
                if (peek() != '"') {
                    fine = true; // present but not a text: none
                    return std::nullopt;
                }
                qsizetype start = 0, end = 0;
                if (!stringSpan(start, end))
                    return std::nullopt;
                std::optional<QString> text = unescape(m_line.sliced(start, end - start));
                fine = text.has_value();
                return text;
            }
            if (!skipValue())
                return std::nullopt;
            skipBlank();
            if (take(','))
                continue;
            if (take('}')) {
                fine = true;
                return std::nullopt;
            }
            return std::nullopt;
        }
    }

private:
    char peek() const { return m_at < m_line.size() ? m_line[m_at] : '\0'; }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_at;
        return true;
    }
    void skipBlank()
    {
        while (m_at < m_line.size() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n'))
            ++m_at;
    }
    // The bytes between a string's quotes, escapes left as they are.
    bool stringSpan(qsizetype &start, qsizetype &end)
    {
        if (!take('"'))
            return false;
        start = m_at;
        while (m_at < m_line.size()) {
            const char c = m_line[m_at];
            if (c == '\\')
                m_at += 2;
            else if (c == '"') {
                end = m_at++;
                return true;
            } else
                ++m_at;
        }
        return false;
    }
    bool skipValue()
    {
        if (peek() == '"') {
            qsizetype a = 0, b = 0;
            return stringSpan(a, b);
        }
        if (peek() == '{' || peek() == '[') {
            int depth = 0;
            while (m_at < m_line.size()) {
                const char c = peek();
                if (c == '"') {
                    qsizetype a = 0, b = 0;
                    if (!stringSpan(a, b))
                        return false;
                    continue;
                }
                ++m_at;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        while (m_at < m_line.size() && peek() != ',' && peek() != '}')
            ++m_at;
        return m_at < m_line.size();
    }
    static std::optional<QString> unescape(QByteArrayView raw)
    {
        if (!raw.contains('\\'))
            return QString::fromUtf8(raw);
        QByteArray out;
        out.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (++i >= raw.size())
                return std::nullopt;
            switch (raw[i]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                const auto hex = [&](qsizetype at) -> std::optional<char16_t> {
                    if (at + 4 > raw.size())
                        return std::nullopt;
                    bool ok = false;
                    const uint value = QByteArray(raw.sliced(at, 4).data(), 4).toUInt(&ok, 16);
                    return ok ? std::optional(char16_t(value)) : std::nullopt;
                };
                const auto unit = hex(i + 1);
                if (!unit)
                    return std::nullopt;
                i += 4;
                QString chars{QChar(*unit)};
                if (QChar::isHighSurrogate(*unit) && i + 2 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u') {
                    if (const auto low = hex(i + 3); low && QChar::isLowSurrogate(*low)) {
                        chars += QChar(*low);
                        i += 6;
                    }
                }
                out += chars.toUtf8();
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return QString::fromUtf8(out);
    }

    QByteArrayView m_line;
    qsizetype m_at = 0;
};

bool isCancelled(const std::atomic<bool> *cancelled)
{
    // A null flag means the work can't be cancelled. Relaxed order is enough because the flag
    // carries no other data: a thread may see it slightly late, which costs only a little extra
    // work.
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

// Keeps what filters and counts need, so they never touch the line again. The time is cut to whole
// seconds, and offset and length are stored as given: a byte range for a file line, an index and
// -1 for an event in memory.
ActivityEntry entryOf(const AuditEvent &e, qint64 offset, qint32 length)
{
    ActivityEntry entry;
    entry.secs = e.timestamp.toSecsSinceEpoch();
    entry.offset = offset;
    entry.length = length;
    entry.category = e.category;
    entry.severity = e.severity;
    entry.result = e.result;
    return entry;
}

// Ranges [begin, end) of n items in pieces of `piece`.
std::vector<std::pair<qsizetype, qsizetype>> pieces(qsizetype n, qsizetype piece)
{
    // The last piece is shorter when n isn't a multiple: 40000 items in pieces of 16384 give [0,
    // 16384), [16384, 32768) and [32768, 40000). No items give no ranges.
    std::vector<std::pair<qsizetype, qsizetype>> out;
    for (qsizetype at = 0; at < n; at += piece)
        out.emplace_back(at, std::min(n, at + piece));
    return out;
}

// A text search that can skip a file line without decoding it: the query is plain printable
// ASCII (so a field holding it holds the same bytes in the line, JSON escapes aside) and the
// line, lower-cased, lacks it. Lines with other bytes are decoded, since Unicode lower-casing
// may make ASCII of them.
class LinePrefilter {
public:
    // Expects the query already lower-cased, as ActivityFilter keeps it, since mayMatch
    // lower-cases only the line. A quote or backslash makes the filter unusable because JSON
    // writes either with a backslash before it, so the query's bytes wouldn't stand in the line as
    // typed.
    explicit LinePrefilter(const QString &query)
    {
        m_usable = !query.isEmpty();
        for (QChar c : query)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == QLatin1Char('"') || c == QLatin1Char('\\'))
                m_usable = false;
        if (m_usable)
            m_query = query.toLatin1();
        // A category is compared by its display name, which the line's bytes need not contain.
        // Testing the names once here lets mayMatch pass every line of a matching category without
        // looking at its text.
        for (AuditCategory c : allAuditCategories())
            m_categoryMatches[size_t(c)] = displayName(c).toLower().contains(query);
    }

    // False only when the line surely doesn't match.
    bool mayMatch(QByteArrayView line, AuditCategory category, QByteArray &scratch) const
    {
        // True means only "decode it and see". The scan covers the whole line, keys included, so a
        // search for "user" hits every line that has the key "macUsername"; matchesSearch then
        // decides on the decoded event.
        if (!m_usable || m_categoryMatches[size_t(category)])
            return true;
        scratch.resize(line.size());
        char *out = scratch.data();
        bool other = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            // Gathered without leaving the loop, which keeps the loop simple and the whole line
            // copied. One such byte anywhere sends the line to decoding: the Kelvin sign, for one,
            // lower-cases to a plain k that the byte scan can't find.
            other |= c >= 0x80;
            out[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        return other || ::memmem(out, size_t(line.size()), m_query.constData(), size_t(m_query.size()));
    }

private:
    bool m_usable = false;
    QByteArray m_query;
    // Indexed by the category's numeric value, so those values must stay below 16.
    std::array<bool, 16> m_categoryMatches{};
};

// "2025-03-04T05:06:07Z", as AuditEvent::formatTimestamp writes it, without a QDateTime.
QByteArray utcStamp(qint64 secs)
{
    // Division truncates toward zero, so times before 1970 need the correction below to round
    // down. For -1 it first gives day 0 and rest -1, then day -1 and rest 86399, which prints as
    // 1969-12-31T23:59:59Z.
    qint64 days = secs / 86400;
    qint64 rest = secs % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    days += 719468;
    // Counts in 400-year eras whose years begin on 1 March, which puts the leap day last. For
    // 2025-03-04 the shifted day is 739619: era 5, day of era 9134, year of era 25, day of year 3,
    // month index 0. That gives day 4, month 3 and year 25 + 5 * 400 = 2025.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 doe = days - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    const qint64 year = yoe + era * 400 + (month <= 2);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return QByteArray(text);
}

// Orders entries by rank (0 <= rank < ranks), keeping their order among equal ranks, in one
// counting pass; descending puts the greatest rank first.
std::vector<ActivityEntry> stableByRank(const std::vector<ActivityEntry> &entries, const std::vector<quint32> &rank,
                                        quint32 ranks, bool descending)
{
    // Needs one rank per entry, at the same position. Counts go one slot too high so that the
    // running sum turns them into start positions. Ranks 1, 0, 1 ascending give starts 0 and 1,
    // and the entries land at 1, 0 and 2.
    std::vector<size_t> start(size_t(ranks) + 1, 0);
    // Descending mirrors the ranks instead of reversing the output, since a reversal would also
    // turn round the entries of equal rank.
    const auto slot = [&](quint32 r) { return size_t(descending ? ranks - 1 - r : r); };
    for (quint32 r : rank)
        ++start[slot(r) + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<ActivityEntry> sorted(entries.size());
    // Each placement moves its slot's start on by one, so entries of equal rank fill their stretch
    // in the order they came.
    for (size_t i = 0; i < entries.size(); ++i)
        sorted[start[slot(rank[i])]++] = entries[i];
    return sorted;
}

} // namespace

// Takes over fd and closes it on each path where it is valid, so the caller must not use it
// afterwards. A negative fd gives an empty index, while null means that mapping failed or the work
// was cancelled. Only the first size bytes are indexed; lines appended later are left out.
std::shared_ptr<const AuditLogFileIndex> AuditLogFileIndex::build(int fd, qint64 size,
                                                                  const std::atomic<bool> *cancelled,
                                                                  QThreadPool *pool)
{
    std::shared_ptr<AuditLogFileIndex> index(new AuditLogFileIndex);
    if (fd < 0)
        return index; // no file yet: nothing in it
    // mmap refuses a length of zero, so an empty file gets no mapping. The data pointer then stays
    // null and the loops below have nothing to walk.
    if (size > 0) {
        void *mapped = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) {
            ::close(fd);
            return nullptr;
        }
        // The index owns the mapping from here on, so giving up later unmaps it through the
        // destructor. A mapping outlives its descriptor, which is why fd can be closed right
        // after.
        index->m_data = static_cast<const char *>(mapped);
        index->m_size = size;
    }
    ::close(fd);
    const char *data = index->m_data;
    // Pieces of about 4 MB that end after a line feed; each is decoded on its own.
    std::vector<std::pair<qint64, qint64>> ranges;
    for (qint64 at = 0; at < size;) {
        qint64 end = std::min(size, at + (qint64(4) << 20));
        // Looks for the line feed from the 4 MB mark onward, so no line is split between two
        // tasks. A range can therefore run past 4 MB by the rest of a line, and takes all that is
        // left when no line feed follows.
        if (end < size) {
            const void *nl = ::memchr(data + end, '\n', size_t(size - end));
            end = nl ? static_cast<const char *>(nl) - data + 1 : size;
        }
        ranges.emplace_back(at, end);
        at = end;
    }
    const auto decodeRange = [data, cancelled](const std::pair<qint64, qint64> &range) {
        std::vector<ActivityEntry> out;
        // A guess of 256 bytes a line, to save regrowth; shorter lines merely make the vector
        // grow.
        out.reserve(size_t((range.second - range.first) / 256));
        qint64 at = range.first;
        while (at < range.second && !isCancelled(cancelled)) {
            const void *nl = ::memchr(data + at, '\n', size_t(range.second - at));
            const qint64 end = nl ? static_cast<const char *>(nl) - data : range.second;
            // Empty lines are passed over, and a line that doesn't decode gets no entry, so it is
            // missing from counts, lists and exports alike. The last line counts even without a
            // line feed, because its end is then the end of the range.
            if (end > at) {
                if (const auto event = AuditEvent::fromJsonLine(QByteArrayView(data + at, end - at)))
                    out.push_back(entryOf(*event, at, qint32(end - at)));
            }
            at = end + 1;
        }
        return out;
    };
    // Runs on a task of `pool` itself: its idle threads help, none is waited for.
    const std::vector<std::vector<ActivityEntry>> parts = mapOnIdleThreads(ranges, decodeRange, pool);
    // Cancelled tasks return what they had so far, so this test must come before the parts are
    // joined; otherwise a shortened index would pass for the whole log.
    if (isCancelled(cancelled))
        return nullptr;
    size_t total = 0;
    for (const auto &part : parts)
        total += part.size();
    index->m_entries.reserve(total);
    // Joined in range order, which keeps the entries in file order. Queries and exports take
    // position for age, so this order has to hold.
    for (const auto &part : parts)
        index->m_entries.insert(index->m_entries.end(), part.begin(), part.end());
    return index;
}

AuditLogFileIndex::~AuditLogFileIndex()
{
    // No mapping exists for a missing or empty file. Entries hold offsets into the mapping, not
    // copies of the text, so whoever reads lines must keep the index alive, as ActivitySource does
    // with its shared pointer.
    if (m_data)
        ::munmap(const_cast<char *>(m_data), size_t(m_size));
}

ActivitySource::ActivitySource(std::shared_ptr<const AuditLogFileIndex> file, const QList<AuditEvent> &newestFirst)
    : m_file(std::move(file))
{
    m_memory.reserve(newestFirst.size());
    // Turned round to oldest first, so that the events in memory continue the file's order and the
    // newest one ends up last in the joined sequence.
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        m_memory.append(*it);
    m_memoryEntries.reserve(size_t(m_memory.size()));
    // For an event in memory the offset is its index in m_memory, where event() looks it up. The
    // two lists must therefore stay in step.
    for (qsizetype i = 0; i < m_memory.size(); ++i)
        m_memoryEntries.push_back(entryOf(m_memory[i], i, -1));
}

qsizetype ActivitySource::size() const
{
    return (m_file ? qsizetype(m_file->entries().size()) : 0) + qsizetype(m_memoryEntries.size());
}

// File entries come first, then those in memory: with 3 in the file and 2 in memory, position 3 is
// the oldest event in memory. The position isn't checked, so it must lie in [0, size()).
const ActivityEntry &ActivitySource::at(qsizetype i) const
{
    const qsizetype inFile = m_file ? qsizetype(m_file->entries().size()) : 0;
    return i < inFile ? m_file->entries()[size_t(i)] : m_memoryEntries[size_t(i - inFile)];
}

std::optional<AuditEvent> ActivitySource::event(const ActivityEntry &entry) const
{
    if (!entry.inFile())
        return m_memory.value(entry.offset);
    if (!m_file)
        return std::nullopt;
    const QByteArrayView text = m_file->line(entry);
    // The quick decoder gets the line along with its entry and may decline it. The general decoder
    // then takes over, so a declined line costs time but isn't lost.
    if (auto quick = decodeIndexedAuditLine(text, entry))
        return quick;
    return AuditEvent::fromJsonLine(text);
}

// Runs as stages that narrow and reorder one vector of entries: count and filter, search, sort,
// then group by day. A cancelled query returns a default result, which looks like that of an empty
// log, so the caller has to consult its flag to tell them apart.
ActivityQueryResult runActivityQuery(const ActivitySource &source, const ActivityFilter &filter,
                                     ActivitySortColumn column, bool newestFirst, const ActivityClock &clock,
                                     const std::atomic<bool> *cancelled, const std::function<void(int)> &progress)
{
    // Told only when the figure grows; from whichever thread gets there.
    std::atomic<int> told{-1};
    const auto report = [&](int percent) {
        if (!progress)
            return;
        // A failed exchange reloads the last figure, and the loop ends once another thread has
        // told an equal or higher one. The callback runs outside any lock, so it must cope with
        // calls from worker threads.
        for (int last = told.load(); percent > last;)
            if (told.compare_exchange_weak(last, percent)) {
                progress(percent);
                return;
            }
    };
    report(0);
    ActivityQueryResult result;
    ActivityCounts &counts = result.counts;
    const qint64 now = clock.nowSecs();
    const qint64 todayStart = clock.todayStart();
    const qint64 tomorrowStart = clock.tomorrowStart();
    const qint64 yesterdayStart = clock.yesterdayStart();

    // The audit log's own order, newest first, with the counts of every event on the way.
    std::vector<ActivityEntry> passing;
    counts.total = source.size();
    // Counts take in every event, whatever the filter says; only the list is filtered. Walking
    // backward puts later stored events first, and the stable steps below keep that order among
    // equals. Cancellation is tested once the pass is over.
    for (qsizetype i = source.size() - 1; i >= 0; --i) {
        const ActivityEntry &e = source.at(i);
        // Day ranges include their start and exclude their end, so an event at exactly midnight
        // belongs to the new day alone.
        const bool today = e.secs >= todayStart && e.secs < tomorrowStart;
        const bool yesterday = e.secs >= yesterdayStart && e.secs < todayStart;
        const bool failure = e.result == AuditResult::failure;
        counts.today += today;
        counts.yesterday += yesterday;
        counts.failures += failure;
        counts.failuresYesterday += failure && yesterday;
        counts.runbookYesterday += e.category == AuditCategory::runbook && yesterday;
        ++counts.perCategory[size_t(e.category)];
        const qint64 hours = (now - e.secs) / 3600;
        if (hours >= 0 && hours <= 11) {
            // The last bucket holds the latest hour: an event 9000 seconds old is 2 whole hours
            // old and falls in bucket 9. Those of 12 hours or more are left out.
            const size_t bucket = size_t(11 - hours);
            ++counts.sparklines[0][bucket];
            counts.sparklines[1][bucket] += today;
            counts.sparklines[2][bucket] += failure;
            counts.sparklines[3][bucket] += e.category == AuditCategory::security;
            counts.sparklines[4][bucket] += e.category == AuditCategory::runbook;
        }
        if (filter.passesIndexed(e.category, e.severity, e.result, e.secs))
            passing.push_back(e);
    }
    if (isCancelled(cancelled))
        return {};
    report(10);

    if (!filter.search.isEmpty()) {
        const LinePrefilter prefilter(filter.search);
        const auto searchRange = [&](const std::pair<qsizetype, qsizetype> &range) {
            std::vector<ActivityEntry> kept;
            // Belongs to one range, because ranges are searched on several threads at once, and is
            // reused from line to line to spare allocations.
            QByteArray scratch;
            for (qsizetype i = range.first; i < range.second && !isCancelled(cancelled); ++i) {
                const ActivityEntry &e = passing[size_t(i)];
                // Events in memory have no line to scan and go straight to the full comparison.
                if (e.inFile() && !prefilter.mayMatch(source.line(e), e.category, scratch))
                    continue;
                if (const auto event = source.event(e); event && filter.matchesSearch(*event))
                    kept.push_back(e);
            }
            return kept;
        };
        const std::vector<std::vector<ActivityEntry>> parts =
            mapOnIdleThreads(pieces(qsizetype(passing.size()), kChunk), searchRange);
        // Each part keeps the order of its range, so joining them in turn preserves the order that
        // the sorts rely on for ties.
        passing.clear();
        for (const auto &part : parts)
            passing.insert(passing.end(), part.begin(), part.end());
    }
    if (isCancelled(cancelled))
        return {};

    report(40);

    switch (column) {
    case ActivitySortColumn::date:
        // Stable in both directions: events of the same second stay latest stored first, even when
        // the oldest times lead.
        if (newestFirst)
            std::stable_sort(passing.begin(), passing.end(),
                             [](const ActivityEntry &a, const ActivityEntry &b) { return a.secs > b.secs; });
        else
            std::stable_sort(passing.begin(), passing.end(),
                             [](const ActivityEntry &a, const ActivityEntry &b) { return a.secs < b.secs; });
        break;
    case ActivitySortColumn::status: {
        // The labels in plain character order, once: each result's place among them.
        QList<AuditResult> byLabel = allAuditResults();
        std::sort(byLabel.begin(), byLabel.end(),
                  [](AuditResult a, AuditResult b) { return resultLabel(a).compare(resultLabel(b)) < 0; });
        // Indexed by the result's numeric value, which must stay below 8. With the labels
        // Cancelled, Denied, Failed, Started and Success the ranks are 0 to 4, so newestFirst,
        // which here means greatest rank first, puts Success on top.
        std::array<quint32, 8> rankOf{};
        for (qsizetype i = 0; i < byLabel.size(); ++i)
            rankOf[size_t(byLabel[i])] = quint32(i);
        std::vector<quint32> ranks(passing.size());
        for (size_t i = 0; i < passing.size(); ++i)
            ranks[i] = rankOf[size_t(passing[i].result)];
        passing = stableByRank(passing, ranks, quint32(byLabel.size()), newestFirst);
        break;
    }
    case ActivitySortColumn::subject:
    case ActivitySortColumn::target:
    case ActivitySortColumn::user: {
        // Each event's text once, in parallel; then each distinct text's place in the locale's
        // order, once; then a stable counting sort by that place.
        std::atomic<qsizetype> keyed{0};
        const qsizetype count = qsizetype(passing.size());
        const auto keyRange = [&](const std::pair<qsizetype, qsizetype> &range) {
            std::vector<QString> texts;
            texts.reserve(size_t(range.second - range.first));
            const QByteArrayView key = column == ActivitySortColumn::subject ? QByteArrayView("action")
                : column == ActivitySortColumn::target                       ? QByteArrayView("targetName")
                                                                             : QByteArrayView("macUsername");
            for (qsizetype i = range.first; i < range.second && !isCancelled(cancelled); ++i) {
                const ActivityEntry &entry = passing[size_t(i)];
                // Reading one field from the line avoids decoding the whole event. When that
                // yields nothing, the event is decoded below and the field taken from there.
                if (entry.inFile()) {
                    if (auto text = indexedLineText(source.line(entry), key)) {
                        texts.push_back(std::move(*text));
                        continue;
                    }
                }
                const auto event = source.event(entry);
                QString text;
                if (event)
                    text = column == ActivitySortColumn::subject ? event->action
                        : column == ActivitySortColumn::target   ? event->targetName.value_or(QString())
                                                                 : event->macUsername;
                // Exactly one text goes in per entry, an empty one if the event can't be had or
                // has no target name. Ranks are matched to entries by position, so leaving one out
                // would shift all that follow.
                texts.push_back(std::move(text));
            }
            const qsizetype done = keyed.fetch_add(range.second - range.first) + (range.second - range.first);
            // Key reading covers 40 to 85 percent: with 16384 of 32768 entries done it reports 40
            // + 22 = 62.
            report(40 + int(45 * done / std::max<qsizetype>(1, count)));
            return texts;
        };
        const std::vector<std::vector<QString>> parts = mapOnIdleThreads(pieces(count, kChunk), keyRange);
        // Has to precede the ranking: a cancelled task returns fewer texts than it has entries,
        // and the ranks would no longer line up.
        if (isCancelled(cancelled))
            return {};
        QHash<QString, quint32> distinct;
        std::vector<quint32> ranks;
        ranks.reserve(passing.size());
        for (const auto &part : parts)
            for (const QString &text : part) {
                // Gives each distinct text a number in order of first sight, starting at 0. The
                // costly collator then compares distinct texts only, however many events share
                // them.
                auto found = distinct.constFind(text);
                if (found == distinct.constEnd())
                    found = distinct.insert(text, quint32(distinct.size()));
                ranks.push_back(*found);
            }
        QCollator collator(clock.locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::pair<QString, quint32>> texts;
        texts.reserve(size_t(distinct.size()));
        for (auto it = distinct.cbegin(); it != distinct.cend(); ++it)
            texts.emplace_back(it.key(), it.value());
        std::sort(texts.begin(), texts.end(),
                  [&](const auto &a, const auto &b) { return collator.compare(a.first, b.first) < 0; });
        // Texts the collator holds equal share a place, so the store's order decides.
        std::vector<quint32> placeOf(texts.size());
        quint32 place = 0;
        // Equal texts are neighbours after the sort, so comparing with the one before is enough.
        // Three texts of which the first two compare equal get places 0, 0 and 1.
        for (size_t i = 0; i < texts.size(); ++i) {
            if (i > 0 && collator.compare(texts[i - 1].first, texts[i].first) != 0)
                ++place;
            // Stored under the text's number from the hash, not its sorted position, because the
            // ranks still hold those numbers when they are translated below.
            placeOf[texts[i].second] = place;
        }
        for (quint32 &rank : ranks)
            rank = placeOf[rank];
        passing = stableByRank(passing, ranks, place + 1, newestFirst);
        break;
    }
    }
    if (isCancelled(cancelled))
        return {};
    report(90);

    // Day groups in the order their first events come; the title is the key.
    DayTitles titles(clock);
    QHash<QString, qsizetype> groupOf;
    // Remembers each entry's group so that the second pass needn't work out titles again.
    std::vector<qsizetype> groupIndex(passing.size());
    for (size_t i = 0; i < passing.size(); ++i) {
        // After a sort by anything but date, the events of one day may lie scattered. They are
        // gathered under one title, and a day's place follows from its first event in the sorted
        // list.
        const QString title = titles.title(passing[i].secs);
        auto found = groupOf.constFind(title);
        if (found == groupOf.constEnd()) {
            found = groupOf.insert(title, result.groups.size());
            result.groups.append({title, passing[i].secs, 0, 0});
        }
        groupIndex[i] = *found;
        ++result.groups[*found].count;
    }
    // Groups lie end to end in the result: counts of 2 and 3 give starts 0 and 2.
    qsizetype start = 0;
    for (ActivityDayGroup &group : result.groups) {
        group.start = start;
        start += group.count;
    }
    result.ordered.resize(passing.size());
    std::vector<qsizetype> next(size_t(result.groups.size()));
    for (qsizetype g = 0; g < result.groups.size(); ++g)
        next[size_t(g)] = result.groups[g].start;
    // Fills each group from its start in sorted order, so the chosen sort still holds within a
    // day.
    for (size_t i = 0; i < passing.size(); ++i)
        result.ordered[size_t(next[size_t(groupIndex[i])]++)] = passing[i];
    report(100);
    return result;
}

namespace {

void appendCsvField(QByteArrayView utf8, QByteArray &out)
{
    out += '"';
    // Doubles quotes, so a"b is written as "a""b". Going byte by byte is sound in UTF-8, where a
    // quote's byte never occurs inside a longer character.
    for (char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// Every cell of outside text goes through here. A spreadsheet opening the file runs a cell
// that begins with = + - @ (or a tab or carriage return before one) as a formula: such a cell
// gets a leading apostrophe, which makes it plain text there.
void appendCsvText(const QString &text, QByteArray &out)
{
    // Only the first character is looked at, so "=1+2" becomes '=1+2, and an ordinary text such as
    // "-5" gets the apostrophe as well.
    const bool formulaLike = !text.isEmpty()
        && (text.front() == u'=' || text.front() == u'+' || text.front() == u'-' || text.front() == u'@'
            || text.front() == u'\t' || text.front() == u'\r');
    appendCsvField(formulaLike ? QByteArray("'" + text.toUtf8()) : text.toUtf8(), out);
}

// The names must stay in the order in which csvLine writes its fields; nothing else ties the two
// together.
constexpr QByteArrayView csvHeader =
    "timestamp,category,action,result,severity,user,targetType,targetName,environment,message,redacted,error";

// One event's line: twelve fields, each quoted with its quotes doubled, and no line feed.
// Line breaks inside a field stay as they are. The time and the redacted flag are the
// program's own; every other field is text from outside.
QByteArray csvLine(const AuditEvent &e)
{
    QByteArray out;
    out.reserve(256);
    appendCsvField(QByteArrayView(utcStamp(e.timestamp.toSecsSinceEpoch())), out);
    // Absent optional values are written as empty quoted fields rather than left out, so later
    // columns keep their places.
    for (const QString &field :
         {toRaw(e.category), e.action, toRaw(e.result), toRaw(e.severity), e.macUsername,
          e.targetType ? toRaw(*e.targetType) : QString(), e.targetName.value_or(QString()),
          e.environment.value_or(QString()), e.message}) {
        out += ',';
        appendCsvText(field, out);
    }
    out += ',';
    appendCsvField(e.redacted ? QByteArrayView("true") : QByteArrayView("false"), out);
    out += ',';
    appendCsvText(e.errorMessage.value_or(QString()), out);
    return out;
}

QByteArray formatted(const AuditEvent &event, ActivityExportFormat format)
{
    if (format == ActivityExportFormat::csv)
        return csvLine(event);
    QByteArray written;
    written.reserve(640);
    // When the quick writer declines, its buffer is dropped whole and the event is built again
    // below, so nothing half-written gets out.
    if (appendExportedEventJson(written, event))
        return written;
    // An element of the indented array: the object's own lines one level deeper.
    QByteArray object = QJsonDocument(event.toJson()).toJson(QJsonDocument::Indented);
    if (object.endsWith('\n'))
        object.chop(1);
    // Touches layout only: a line feed inside a JSON string is written as an escape, so each raw
    // one ends a line of the object.
    object.replace("\n", "\n    ");
    // A slash stands only inside a string: escaped like the quick writer's.
    object.replace("/", "\\/");
    return "    " + object;
}

// Formats every event newest first, batch by batch in parallel, handing each batch's text on
// in order. False when cancelled or when sink refuses.
bool formatAll(const ActivitySource &source, ActivityExportFormat format, const std::atomic<bool> *cancelled,
               const std::function<bool(const QByteArray &)> &sink,
               const std::function<void(qint64, qint64)> &progress)
{
    const qsizetype total = source.size();
    const bool json = format == ActivityExportFormat::json;
    // The opening goes out before any event is read, so a log without events still gives a valid
    // JSON array or a CSV header line.
    if (!sink(json ? QByteArray("[") : csvHeader.toByteArray() + '\n'))
        return false;
    bool first = true;
    constexpr qsizetype batch = 8192;
    // Batches bound the memory in use, since the text of at most 8192 events is held before it is
    // handed on. Cancellation is tested between batches, so a batch once begun is finished.
    for (qsizetype done = 0; done < total; done += batch) {
        if (isCancelled(cancelled))
            return false;
        const qsizetype end = std::min(total, done + batch);
        const auto formatRange = [&](const std::pair<qsizetype, qsizetype> &range) {
            QByteArray text;
            for (qsizetype i = range.first; i < range.second; ++i) {
                // Newest first: position i counts back from the end.
                const auto event = source.event(source.at(total - 1 - i));
                // An event that can't be decoded is skipped without a separator. The positions in
                // progress still count it, so they reach the total.
                if (!event)
                    continue;
                if (!text.isEmpty())
                    text += json ? ",\n" : "\n";
                text += formatted(*event, format);
            }
            return text;
        };
        std::vector<std::pair<qsizetype, qsizetype>> ranges;
        for (qsizetype at = done; at < end; at += 1024)
            ranges.emplace_back(at, std::min(end, at + 1024));
        const std::vector<QByteArray> parts = mapOnIdleThreads(ranges, formatRange);
        for (const QByteArray &part : parts) {
            // A range may yield nothing, and a separator for it would leave an empty array element
            // or a blank line.
            if (part.isEmpty())
                continue;
            // The separator goes before a part, so none trails at the end. JSON parts A and B come
            // out as "[", "\nA", ",\nB" and "\n]\n", while CSV ends without a line feed after its
            // last row.
            QByteArray joined = first ? (json ? "\n" + part : part) : (json ? ",\n" + part : "\n" + part);
            first = false;
            if (!sink(joined))
                return false;
        }
        if (progress)
            progress(end, total);
    }
    return sink(json ? QByteArray("\n]\n") : QByteArray());
}

} // namespace

// Returns nothing on success and otherwise a text saying why not. QSaveFile writes to a temporary
// file and replaces the target only on commit, so a failed or cancelled export leaves an earlier
// file at path as it was.
std::optional<QString> exportActivity(const ActivitySource &source, ActivityExportFormat format, const QString &path,
                                      const std::atomic<bool> *cancelled,
                                      const std::function<void(qint64, qint64)> &progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const bool complete = formatAll(
        source, format, cancelled,
        [&file](const QByteArray &text) { return text.isEmpty() || file.write(text) == text.size(); }, progress);
    if (!complete) {
        // formatAll returns false for a cancel and for a refused write alike, so the flag is
        // consulted to choose the message.
        const QString problem = isCancelled(cancelled) ? QStringLiteral("Cancelled") : file.errorString();
        file.cancelWriting();
        return problem;
    }
    // Buffered data may reach the disk only now, so success is known only once the commit has gone
    // through.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

// Gives the same bytes as the file export, held in memory. The result of formatAll can be ignored
// because this sink accepts everything and there is no cancel flag.
QByteArray activityExportText(const ActivitySource &source, ActivityExportFormat format)
{
    QByteArray text;
    formatAll(
        source, format, nullptr,
        [&text](const QByteArray &part) {
            text += part;
            return true;
        },
        {});
    return text;
}

} // namespace obre
