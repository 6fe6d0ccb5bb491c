#include "sftp/RemoteCommandRunner.h"

#include <QPromise>

namespace obre {

RemoteCommandRunner::RemoteCommandRunner(QObject *parent)
    : QObject(parent)
{
}

RemoteCommandRunner::~RemoteCommandRunner()
{
    const QList<Entry> entries = std::exchange(m_entries, {});
    for (const Entry &entry : entries) {
        entry.runner->disconnect(this);
        delete entry.runner; // ends the child's group
        entry.auth.cleanup(entry.tag);
        ProcessResult result;
        result.exit = ProcessExit::cancelled;
        entry.promise->addResult(result);
        entry.promise->finish();
    }
}

QFuture<ProcessResult> RemoteCommandRunner::start(ProcessSpec spec, AskpassSetup auth, QString tag, QUuid key)
{
    auto promise = std::make_shared<QPromise<ProcessResult>>();
    promise->start();
    auto *runner = new ProcessRunner(std::move(spec), this);
    m_entries.append({runner, promise, auth, tag, key});
    connect(runner, &ProcessRunner::finished, this,
            [this, runner](const ProcessResult &result) { finish(runner, result); });
    runner->start();
    return promise->future();
}

void RemoteCommandRunner::finish(ProcessRunner *runner, const ProcessResult &result)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [runner](const Entry &entry) { return entry.runner == runner; });
    if (found == m_entries.end())
        return;
    const Entry entry = *found;
    m_entries.erase(found);
    entry.auth.cleanup(entry.tag);
    entry.runner->deleteLater();
    entry.promise->addResult(result);
    entry.promise->finish();
}

void RemoteCommandRunner::cancel(const QUuid &key)
{
    for (const Entry &entry : std::as_const(m_entries))
        if (!key.isNull() && entry.key == key)
            entry.runner->cancel();
}

void RemoteCommandRunner::cancelAll()
{
    for (const Entry &entry : std::as_const(m_entries))
        entry.runner->cancel();
}

void RemoteCommandRunner::cancelAllExcept(const QSet<QUuid> &kept)
{
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.key.isNull() || !kept.contains(entry.key))
            entry.runner->cancel();
}

qint64 RemoteCommandRunner::pid(const QUuid &key) const
{
    for (const Entry &entry : m_entries)
        if (!key.isNull() && entry.key == key)
            return entry.runner->processId();
    return 0;
}

} // namespace obre

#include "moc_RemoteCommandRunner.cpp"
