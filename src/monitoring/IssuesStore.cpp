#include "monitoring/IssuesStore.h"

#include "core/BackgroundPool.h"
#include "core/ProcessHeap.h"
#include "core/Trace.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

int rank(IssueSeverity severity)
{
    switch (severity) {
    case IssueSeverity::critical:
        return 0;
    case IssueSeverity::warning:
        return 1;
    case IssueSeverity::info:
        return 2;
    }
    return 2;
}

QString quotedSeverities(const QList<AppIssue> &issues)
{
    QStringList names;
    for (qsizetype i = 0; i < issues.size() && i < 3; ++i)
        names.append(u'"' + issueSeverities.displayName(issues[i].severity) + u'"');
    return u'[' + names.join(u", "_s) + u']';
}

// The merge's summary on the trace: the counts, the first severities and a sample of the
// Kubernetes issues.
void traceMerge(const QList<AppIssue> &issues, qsizetype fromDetectors, qsizetype fromKubernetes,
                const QList<AppIssue> &kubernetesSample)
{
    int counts[3] = {0, 0, 0};
    for (const AppIssue &issue : std::as_const(issues))
        ++counts[rank(issue.severity)];
    trace(u"ISSUES-MERGE",
          u"before=%1 k8s=%2 after=%3 counts=[critical=%4 warning=%5 info=%6]"_s.arg(fromDetectors)
              .arg(fromKubernetes)
              .arg(issues.size())
              .arg(counts[0])
              .arg(counts[1])
              .arg(counts[2]));
    trace(u"ISSUES-MERGE",
          u"  sortCheck (first 3 severities, expect critical→warning→info): "_s + quotedSeverities(issues));
    if (!kubernetesSample.isEmpty()) {
        trace(u"ISSUES-MERGE", u"  K8s sample (first up to 3, pre-sort order from detector):"_s);
        for (const AppIssue &issue : std::as_const(kubernetesSample))
            trace(u"ISSUES-MERGE",
                  u"    • ["_s + issueSeverities.displayName(issue.severity).toLower() + u"] "_s + issue.title
                      + u" — source="_s + issue.source);
    }
}

// The ids a stored value holds: none unless it is a list of texts. The defaults file gives
// a list of one text back as that text.
QSet<QString> storedIds(const QVariant &value)
{
    QSet<QString> ids;
    if (value.typeId() == QMetaType::QString)
        return value.toString().isEmpty() ? ids : QSet<QString>{value.toString()};
    if (value.typeId() == QMetaType::QStringList) {
        for (const QString &id : value.toStringList())
            ids.insert(id);
        return ids;
    }
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    for (const QVariant &item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            return {};
        ids.insert(item.toString());
    }
    return ids;
}

// Thousands of issues are freed off the UI thread.
void release(QList<AppIssue> issues)
{
    // Each rescan of a large cluster replaces thousands of issues, whose many small pieces lie
    // among the objects made meanwhile once freed: the heaps keep those pages until told.
    if (issues.size() > 512)
        backgroundPool()->start([issues = std::move(issues)]() mutable {
            issues = {};
            giveBackFreePages();
        });
}

} // namespace

QString IssuesStore::ignoredIdsKey()
{
    return u"com.ferrun.obre.ignoredIssueIds"_s;
}

IssuesStore::IssuesStore(UserDefaults &defaults, Environment environment, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_environment(std::move(environment))
{
    m_ignoredIds = storedIds(m_defaults.value(ignoredIdsKey()));
}

IssuesStore::IssuesStore(UserDefaults &defaults, QObject *parent)
    : IssuesStore(defaults, Environment{}, parent)
{
}

void IssuesStore::addFeed(IssueFeedStep step, std::function<QList<AppIssue>()> collect, QObject *owner)
{
    m_feeds.push_back({step, std::move(collect), {}, owner, owner != nullptr, ++m_nextSerial, {}, false});
}

void IssuesStore::addSnapshotFeed(IssueFeedStep step, std::function<std::function<QList<AppIssue>()>()> take,
                                  QObject *owner)
{
    m_feeds.push_back({step, {}, std::move(take), owner, owner != nullptr, ++m_nextSerial, {}, false});
}

void IssuesStore::schedule(std::size_t source)
{
    MainQueue &queue = m_environment.queue ? *m_environment.queue : MainQueue::system();
    if (m_delays[source] == std::chrono::milliseconds(0)) {
        // The first signal of a burst queues the rescan; it runs before anything queued
        // after it (a view's redraw) and reads the latest state then.
        if (m_promptMergeQueued)
            return;
        m_promptMergeQueued = true;
        queue.after(m_delays[source], this, [this] {
            m_promptMergeQueued = false;
            mergePromptly();
        });
        return;
    }
    const quint64 generation = ++m_generations[source];
    queue.after(m_delays[source], this, [this, source, generation] {
        if (m_generations[source] == generation)
            mergeInBackground();
    });
}

std::vector<IssuesStore::Taken> IssuesStore::takeFeeds(Reading reading)
{
    std::erase_if(m_feeds, [](const IssueFeed &feed) { return feed.hasOwner && !feed.owner; });
    std::vector<Taken> taken;
    for (int step = int(IssueFeedStep::hostMetrics); step <= int(IssueFeedStep::kubernetes); ++step) {
        for (const IssueFeed &feed : m_feeds) {
            if (int(feed.step) != step || (!feed.collect && !feed.take))
                continue;
            Taken one;
            one.isKubernetes = feed.step == IssueFeedStep::kubernetes;
            if (feed.take && reading == Reading::lastMade && feed.hasMade) {
                one.make = [made = feed.lastMade] { return made; };
            } else if (feed.take) {
                one.make = feed.take();
                one.serial = feed.serial;
            } else
                one.make = [found = feed.collect()] { return found; };
            taken.push_back(std::move(one));
        }
    }
    return taken;
}

IssuesStore::Merged IssuesStore::combine(const std::vector<Taken> &taken, const KubernetesTimes &previous,
                                         const QDateTime &at)
{
    // A Kubernetes issue keeps its own time; the cluster list carries none, so one of its issues
    // keeps the time it was first listed for as long as it stays listed.
    Merged result;
    std::vector<QList<AppIssue>> found;
    found.reserve(taken.size());
    qsizetype total = 0;
    for (const Taken &feed : taken) {
        found.push_back(feed.make ? feed.make() : QList<AppIssue>());
        const QList<AppIssue> &issues = found.back();
        if (feed.serial != 0)
            result.made.emplace_back(feed.serial, issues);
        if (feed.isKubernetes) {
            result.fromKubernetes += issues.size();
            for (qsizetype i = 0; i < issues.size() && result.kubernetesSample.size() < 3; ++i)
                result.kubernetesSample.append(issues.at(i));
        }
        total += issues.size();
    }
    // Nothing is dropped or joined: an id reported by two sources is listed twice. The issues
    // go straight into a list of their full size, most severe first and each feed's in its
    // order, rather than being timed in a copy of each feed's list (the feed keeps what it
    // made), gathered into a growing list and sorted: at 100,000 pods those copies were tens of
    // MB on top of the lists themselves during every rescan.
    QList<AppIssue> gathered;
    gathered.reserve(total);
    for (int severityRank = rank(IssueSeverity::critical); severityRank <= rank(IssueSeverity::info); ++severityRank) {
        for (std::size_t f = 0; f < taken.size(); ++f) {
            QList<AppIssue> &issues = found[f];
            // A list shared with what the feed keeps is copied from; one of the merge's own is
            // moved from (a moved issue keeps its severity, so a later pass passes it by).
            const bool shared = !issues.isDetached();
            for (qsizetype i = 0; i < issues.size(); ++i) {
                if (rank(issues.at(i).severity) != severityRank)
                    continue;
                if (shared)
                    gathered.append(issues.at(i));
                else
                    gathered.append(std::move(issues[i]));
                AppIssue &issue = gathered.last();
                if (issue.detectedAt.isValid())
                    continue; // the feed's own time
                if (!taken[f].isKubernetes) {
                    issue.detectedAt = at; // a detector's finding is as new as this merge
                    continue;
                }
                const auto seen = previous.constFind(issue.id);
                issue.detectedAt = seen != previous.cend() ? *seen : at;
                result.kubernetesTimes.insert(issue.id, issue.detectedAt);
            }
        }
    }
    result.fromDetectors = gathered.size() - result.fromKubernetes;
    result.issues = std::move(gathered);
    return result;
}

void IssuesStore::merge()
{
    m_freshGeneration = ++m_generation;
    ++m_merges;
    setScanning(true);
    const std::vector<Taken> taken = takeFeeds();
    publish(combine(taken, m_kubernetesTimes, now()));
}

void IssuesStore::mergePromptly()
{
    ++m_generation;
    ++m_merges;
    setScanning(true);
    const std::vector<Taken> taken = takeFeeds(Reading::lastMade);
    publish(combine(taken, m_kubernetesTimes, now()));
}

void IssuesStore::keepMade(std::vector<std::pair<quint64, QList<AppIssue>>> made)
{
    for (auto &[serial, issues] : made)
        for (IssueFeed &feed : m_feeds)
            if (feed.serial == serial) {
                release(std::exchange(feed.lastMade, std::move(issues)));
                feed.hasMade = true;
                break;
            }
}

void IssuesStore::mergeInBackground()
{
    const quint64 generation = ++m_generation;
    m_freshGeneration = generation;
    ++m_merges;
    setScanning(true);
    auto *watcher = new QFutureWatcher<Merged>(this);
    connect(watcher, &QFutureWatcher<Merged>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_freshGeneration)
            return; // a newer rescan reads the feeds again
        Merged merged = watcher->result();
        if (generation == m_generation) {
            publish(std::move(merged));
            return;
        }
        // Only prompt rescans began since, with the large feeds as they were before this one:
        // they are listed again with what this one made.
        keepMade(std::move(merged.made));
        mergePromptly();
    });
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [taken = takeFeeds(), previous = m_kubernetesTimes, at = now()] {
        return combine(taken, previous, at);
    }));
}

void IssuesStore::publish(Merged merged)
{
    keepMade(std::move(merged.made));
    release(std::exchange(m_issues, std::move(merged.issues)));
    m_kubernetesTimes = std::move(merged.kubernetesTimes);
    emit issuesChanged();

    if (tracing())
        traceMerge(m_issues, merged.fromDetectors, merged.fromKubernetes, merged.kubernetesSample);
    setScanning(false);
}

QList<AppIssue> IssuesStore::activeIssues() const
{
    QList<AppIssue> active;
    for (const AppIssue &issue : m_issues)
        if (!m_ignoredIds.contains(issue.id))
            active.append(issue);
    return active;
}

int IssuesStore::countOf(IssueSeverity severity) const
{
    return int(std::count_if(m_issues.cbegin(), m_issues.cend(), [&](const AppIssue &issue) {
        return issue.severity == severity && !m_ignoredIds.contains(issue.id);
    }));
}

void IssuesStore::setScanning(bool scanning)
{
    if (m_isScanning == scanning)
        return;
    m_isScanning = scanning;
    emit isScanningChanged();
}

QDateTime IssuesStore::now() const
{
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
}

} // namespace obre

#include "moc_IssuesStore.cpp"
