#pragma once

#include "monitoring/AppIssue.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

namespace obre {

class MainQueue;
class UserDefaults;

// Where a feed's issues go in the gathered list, before the sort by severity.
enum class IssueFeedStep { hostMetrics, tunnels, prodAccess, webTabs, rdp, kubernetes };

// One source of issues: what it reports now. A feed with an owner ends with its owner.
struct IssueFeed {
    IssueFeedStep step = IssueFeedStep::hostMetrics;
    std::function<QList<AppIssue>()> collect;
    // Or, for a large source: `take` reads it on the UI thread (a cheap copy) and returns the
    // work that makes its issues, which a rescan after a change runs on a worker.
    std::function<std::function<QList<AppIssue>()>()> take;
    QPointer<QObject> owner;
    bool hasOwner = false;
    quint64 serial = 0;
    // What `take`'s work made last; a prompt rescan lists these instead of making them again.
    QList<AppIssue> lastMade;
    bool hasMade = false;
};

// The one list of detected problems of the whole application, gathered from every feed,
// sorted by severity (critical first; the gathering order within a severity). Nothing is
// dropped or joined: an id reported twice stays listed twice. A detector's issue carries the
// time of the latest merge; a Kubernetes issue keeps the time it was first listed for as long
// as it stays listed. The ignored ids are read once from
// the user's defaults when the store is made and stay as they were for the whole run; the
// active issues and the counts leave them out. UI thread; a rescan after a
// quiet period or asked for by the user sorts and merges on a worker, and a newer list always
// wins over an older one still being made. A prompt rescan merges at once but lists a large
// feed's issues as its last rescan made them, so no large feed is read on the UI thread.
class IssuesStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds debounce{400};
    static QString ignoredIdsKey();

    struct Environment {
        MainQueue *queue = nullptr;               // the debounce timers; the event loop's when null
        std::function<QDateTime()> now;           // current time; the system clock when empty
    };

    IssuesStore(UserDefaults &defaults, Environment environment, QObject *parent = nullptr);
    explicit IssuesStore(UserDefaults &defaults, QObject *parent = nullptr);

    // Feeds are gathered by step, then in the order they were added.
    void addFeed(IssueFeedStep step, std::function<QList<AppIssue>()> collect, QObject *owner = nullptr);
    // A feed whose issues are made off the UI thread by the rescans after a change (see
    // `IssueFeed::take`); `merge()` makes them at once.
    void addSnapshotFeed(IssueFeedStep step, std::function<std::function<QList<AppIssue>()>()> take,
                         QObject *owner = nullptr);

    // Rescans 0.4 s after the sender last emitted the signal; each watched signal waits on its
    // own, so a burst from one source gives one rescan.
    template <typename Sender, typename Signal>
    void watch(const Sender *sender, Signal signal)
    {
        const std::size_t source = m_generations.size();
        m_generations.push_back(0);
        m_delays.push_back(debounce);
        connect(sender, signal, this, [this, source] { schedule(source); });
    }

    // Rescans on the next turn of the event loop after the signal (a burst gives one rescan),
    // for sources whose readings the window shows at once beside the issue counts: a host
    // drawn Critical has its issue counted in the same redraw, not once a burst of probe
    // results has died down.
    template <typename Sender, typename Signal>
    void watchPromptly(const Sender *sender, Signal signal)
    {
        const std::size_t source = m_generations.size();
        m_generations.push_back(0);
        m_delays.push_back(std::chrono::milliseconds(0));
        connect(sender, signal, this, [this, source] { schedule(source); });
    }

    // Gathers every feed now and publishes the list.
    void merge();
    // Gathers the small feeds now, lists the large feeds' issues as their last rescan made
    // them (makes them at once the first time), and publishes the list.
    void mergePromptly();
    // Gathers every feed now and publishes the list once a worker has sorted and merged it,
    // unless a newer merge began meanwhile.
    void mergeInBackground();

    const QList<AppIssue> &issues() const { return m_issues; }
    bool isScanning() const { return m_isScanning; }
    QList<AppIssue> activeIssues() const;
    int criticalCount() const { return countOf(IssueSeverity::critical); }
    int warningCount() const { return countOf(IssueSeverity::warning); }
    int infoCount() const { return countOf(IssueSeverity::info); }
    int mergeCount() const { return m_merges; } // merges begun

    const QSet<QString> &ignoredIds() const { return m_ignoredIds; }

signals:
    void issuesChanged();
    void isScanningChanged();

public:
    // The time each listed Kubernetes issue was first listed, by id.
    using KubernetesTimes = QHash<QString, QDateTime>;
    // A merge's result, made from the feeds' issues in gathering order.
    struct Merged {
        QList<AppIssue> issues;
        std::vector<std::pair<quint64, QList<AppIssue>>> made; // by feed serial, large feeds only
        qsizetype fromDetectors = 0;
        qsizetype fromKubernetes = 0;
        QList<AppIssue> kubernetesSample; // the first few, in the detector's order
        KubernetesTimes kubernetesTimes;
    };

private:
    struct Taken {
        bool isKubernetes = false;
        std::function<QList<AppIssue>()> make;
        quint64 serial = 0; // of a large feed whose issues `make` makes anew, else 0
    };
    enum class Reading { fresh, lastMade };

    void schedule(std::size_t source);
    std::vector<Taken> takeFeeds(Reading reading = Reading::fresh);
    void keepMade(std::vector<std::pair<quint64, QList<AppIssue>>> made);
    // `previous` gives the Kubernetes issues still listed the time they were first seen.
    static Merged combine(const std::vector<Taken> &taken, const KubernetesTimes &previous, const QDateTime &at);
    void publish(Merged merged);
    void setScanning(bool scanning);
    int countOf(IssueSeverity severity) const;
    QDateTime now() const;

    UserDefaults &m_defaults;
    Environment m_environment;
    std::vector<IssueFeed> m_feeds;
    std::vector<quint64> m_generations;
    std::vector<std::chrono::milliseconds> m_delays;
    bool m_promptMergeQueued = false;
    QList<AppIssue> m_issues;
    KubernetesTimes m_kubernetesTimes;
    QSet<QString> m_ignoredIds;
    bool m_isScanning = false;
    int m_merges = 0;
    quint64 m_generation = 0; // of the newest merge begun
    quint64 m_freshGeneration = 0; // of the newest merge begun that reads the large feeds anew
    quint64 m_nextSerial = 0;
};

} // namespace obre
