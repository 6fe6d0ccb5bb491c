#pragma once

#include "platform/ProcessRunner.h"
#include "security/AskpassSetup.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <memory>

template<typename T>
class QPromise;

namespace obre {

// Owns every ssh child of one file browser. Each child runs in a process group of its own
// (ProcessRunner); cancelling it, or this owner going away, ends the group. A child's
// askpass materials are removed when it ends, however it ends.
class RemoteCommandRunner : public QObject {
    Q_OBJECT
public:
    explicit RemoteCommandRunner(QObject *parent = nullptr);
    // Ends every child still running; their results read `cancelled`.
    ~RemoteCommandRunner() override;

    // Starts the child; the future gets its result. `key` names it for cancel() and pid().
    QFuture<ProcessResult> start(ProcessSpec spec, AskpassSetup auth, QString tag, QUuid key = {});
    void cancel(const QUuid &key);
    void cancelAll();
    // Every child but those started under one of the keys.
    void cancelAllExcept(const QSet<QUuid> &kept);
    // The running child's pid, 0 when there is none under that key.
    qint64 pid(const QUuid &key) const;
    int runningCount() const { return int(m_entries.size()); }

private:
    struct Entry {
        ProcessRunner *runner = nullptr;
        std::shared_ptr<QPromise<ProcessResult>> promise;
        AskpassSetup auth;
        QString tag;
        QUuid key;
    };
    void finish(ProcessRunner *runner, const ProcessResult &result);

    QList<Entry> m_entries;
};

} // namespace obre
