/*
 * Turns a partly typed path into directory suggestions from three sources: visited paths, the
 * local file system and an ls run over ssh. A remote query is split into directory and prefix,
 * listed by a self-deleting RemoteListingRun, and filtered and sorted by directoriesFromListing
 * before it reaches the caller's future. suggestionsFromPaths turns plain paths into entries, with
 * a trailing "/" as the mark of a directory. Problems are written to the diagnostics or passed
 * over, and the caller sees an empty list.
 */
#include "terminal/PathCompletion.h"

#include "core/Diagnostics.h"
#include "model/KnownHosts.h"
#include "platform/ProcessRunner.h"
#include "security/AskpassSetup.h"
#include "security/CheckedArguments.h"
#include "terminal/SSHControlMasters.h"
#include "terminal/TerminalLaunch.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>

#include <algorithm>

namespace obre::PathCompletion {

namespace {

// "/usr/local/" and "/usr/local" both give "local". The loop stops at one character, so "/" is not
// trimmed away; its name comes out empty.
QString lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

// Ascending by name in the locale's case-insensitive order; names that compare equal keep
// their listing order.
template<typename T, typename Name>
void sortByName(QList<T> &list, Name nameOf)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(list.begin(), list.end(),
                     [&](const T &a, const T &b) { return collator.compare(nameOf(a), nameOf(b)) < 0; });
}

// One ssh listing: the process, its promise, the login materials and the time-out. Deletes
// itself once the promise is finished. A caller that gives up only drops the result: the ssh
// runs on, so that a master connection it is setting up is there for the next keystrokes.
class RemoteListingRun : public QObject {
public:
    RemoteListingRun(QString directory, QString prefix, AskpassSetup askpass)
        : m_directory(std::move(directory))
        , m_prefix(std::move(prefix))
        , m_askpass(std::move(askpass))
    {
        // Started here so that future() can hand out a running future before the process exists.
        m_promise.start();
    }

    // Take the future before calling start(): once finish() has run, the object is waiting to be
    // deleted.
    QFuture<QStringList> future() { return m_promise.future(); }

    void start(const QStringList &arguments, int timeoutMs)
    {
        ProcessSpec spec;
        spec.program = TerminalLaunch::sshProgram;
        spec.arguments = arguments;
        spec.environment = m_askpass.processEnvironment();
        spec.timeout = std::chrono::milliseconds(timeoutMs);
        spec.killGrace = std::chrono::milliseconds(0);
        m_runner = new ProcessRunner(spec, this);
        // The exit code is not looked at: ls may fail on one entry and still list the others, and
        // an ssh that could not connect leaves standard output empty, which parses to no
        // directories. Outcomes other than an exit or a crash discard whatever was printed.
        connect(m_runner, &ProcessRunner::finished, this, [this](const ProcessResult &result) {
            if (result.exit != ProcessExit::exited && result.exit != ProcessExit::crashed)
                finish({});
            else
                finish(directoriesFromListing(QString::fromUtf8(result.standardOutput), m_directory, m_prefix));
        });
        m_runner->start();
    }

private:
    void finish(const QStringList &paths)
    {
        // Keeps the clean-up, the promise and the deletion to a single run, should a second result
        // arrive.
        if (m_finished)
            return;
        m_finished = true;
        diagnostic(
            u"SSH-AC",
            QStringLiteral("'%1' → %2 dirs returned (query='%3')")
                .arg(m_directory, QString::number(paths.size()), m_prefix));
        m_askpass.cleanup(QStringLiteral("comp"));
        // A cancelled future gets no result, but the promise is still finished so that anything
        // waiting on it is released.
        if (!m_promise.future().isCanceled())
            m_promise.addResult(paths);
        m_promise.finish();
        // Deferred, because this runs inside a signal of m_runner, which is a child of this
        // object; deleting at once would destroy the sender in the middle of its signal.
        deleteLater();
    }

    QString m_directory;
    QString m_prefix;
    AskpassSetup m_askpass;
    QPromise<QStringList> m_promise;
    ProcessRunner *m_runner = nullptr;
    bool m_finished = false;
};

// Already finished and holding one empty list, so a caller can read a result from it just as it
// does after a real listing.
QFuture<QStringList> emptyListing()
{
    QPromise<QStringList> promise;
    promise.start();
    promise.addResult(QStringList());
    promise.finish();
    return promise.future();
}

} // namespace

QList<RemotePathSuggestion> suggestionsFromPaths(const QStringList &paths)
{
    QList<RemotePathSuggestion> list;
    list.reserve(paths.size());
    for (const QString &path : paths)
        list.append({lastComponent(path), path, path.endsWith(u'/')});
    return list;
}

// The match respects case, unlike the remote listing, and a directory visited twice appears twice.
QList<RemotePathSuggestion> historySuggestions(const QStringList &stack, const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return {};
    QStringList kept;
    for (const QString &path : stack)
        if (path.startsWith(trimmed) && path != trimmed)
            kept.append(path);
    // The newest visits are at the end of the stack: of 11 matches the first 3 are dropped.
    if (kept.size() > 8)
        kept = kept.mid(kept.size() - 8);
    diagnostic(u"AC", QStringLiteral("history fallback → %1 results for '%2'").arg(kept.size()).arg(query));
    return suggestionsFromPaths(kept);
}

// The whole query is taken as the directory to list, with no prefix split off: "/usr/lo" looks for
// a directory of that name, not for "/usr/local".
QList<RemotePathSuggestion> listLocalDirectories(const QString &query)
{
    QString expanded = query;
    // Only the "~" is cut, so "~/src" becomes the home path followed by "/src". A form such as
    // "~name" is left as typed.
    if (expanded == u"~" || expanded.startsWith(QStringLiteral("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    diagnostic(u"LOCAL-AC", QStringLiteral("dir='%1'").arg(expanded));
    const QDir dir(expanded);
    if (!dir.exists() || !QFileInfo(expanded).isReadable()) {
        diagnostic(u"LOCAL-AC", QStringLiteral("contentsOfDirectory failed for '%1'").arg(expanded));
        return {};
    }
    QList<RemotePathSuggestion> list;
    // Left unsorted here because sortByName puts the list into the locale's order below.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        // isDir() follows links: a link to a directory is kept under its own path.
        if (!entry.isDir())
            continue;
        list.append({entry.fileName(), entry.absoluteFilePath() + u'/', true});
    }
    sortByName(list, [](const RemotePathSuggestion &s) -> const QString & { return s.name; });
    diagnostic(u"LOCAL-AC", QStringLiteral("'%1' → %2 dirs").arg(expanded, QString::number(list.size())));
    return list;
}

// "/usr/" gives "/usr/" and an empty prefix, which lists everything in it; "/lo" gives "/" and
// "lo". A query without a slash is looked up in the root as well: for "lo" the index is -1, so the
// prefix starts at 0 and keeps the whole text.
QuerySplit splitQuery(const QString &query)
{
    if (query.endsWith(u'/'))
        return {query, {}};
    const qsizetype slash = query.lastIndexOf(u'/');
    QString directory = slash < 0 ? QString() : query.left(slash);
    if (directory.isEmpty())
        directory = QStringLiteral("/");
    return {directory, query.mid(slash + 1)};
}

QString shellQuoted(const QString &path)
{
    QString quoted = path;
    // Inside single quotes the shell has no escape, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// With the output lines "bin/", "local/" and "notes", the directory "/usr/" and the prefix "LO",
// the answer is "/usr/local/". "notes" drops out because ls -p puts the slash on directories only;
// a link to a directory has none either, so it is left out here although the local listing keeps
// it.
QStringList directoriesFromListing(const QString &output, const QString &directory, const QString &prefix)
{
    QString base = directory;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    const QString lowerPrefix = prefix.toLower();
    QStringList names;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.endsWith(u'/'))
            continue;
        const QString name = line.chopped(1);
        if (name.isEmpty() || (!lowerPrefix.isEmpty() && !name.toLower().startsWith(lowerPrefix)))
            continue;
        names.append(name);
    }
    sortByName(names, [](const QString &name) -> const QString & { return name; });
    QStringList paths;
    // For the root the base is replaced by nothing, otherwise "bin" would become "//bin/".
    for (const QString &name : names)
        paths.append((base == u"/" ? QString() : base) + u'/' + name + u'/');
    return paths;
}

QFuture<QStringList> listRemoteDirectories(const Session &session, const QString &query,
                                           const RemoteListingOptions &options)
{
    if (session.host.isEmpty() || session.username.isEmpty())
        return emptyListing();
    // The values reach ssh as arguments: refuse anything that could be read as an option.
    const auto target = SshTarget::of(session);
    if (!target) {
        diagnostic(u"SSH-AC", QStringLiteral("refused: %1").arg(target.error().description()));
        return emptyListing();
    }
    const QuerySplit split = splitQuery(query);
    const QString socket = TerminalLaunch::controlSocketPath(session);
    // ssh hands this text to the remote shell, so the directory must be quoted for that shell even
    // though no local shell is involved. Without -a, hidden directories are not listed.
    const QString command = QStringLiteral("ls -1p ") + shellQuoted(split.directory) + QStringLiteral(" 2>/dev/null");
    diagnostic(u"SSH-AC", QStringLiteral("dir='%1' query='%2' ctrl='%3'").arg(split.directory, split.prefix, socket));
    const QString knownHosts = options.knownHostsPath.isEmpty() ? appKnownHostsPath() : options.knownHostsPath;

    // The "--" ends ssh's options, so the destination after it cannot be read as one. The same
    // list is given to SSHControlMasters below.
    const QStringList destination = {QStringLiteral("-p"), target->port().text(), QStringLiteral("--"),
                                     target->destination()};
    QStringList arguments = options.leadingOptions;
    // accept-new takes the key of a host not seen before but still refuses a changed one.
    // ControlMaster=auto uses a master already on the socket and otherwise makes this ssh the
    // master.
    arguments += {QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=accept-new"),
                  QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + knownHosts,
                  QStringLiteral("-o"), QStringLiteral("ControlMaster=auto"),
                  QStringLiteral("-o"), QStringLiteral("ControlPath=") + socket,
                  QStringLiteral("-o"), QStringLiteral("ControlPersist=60s"),
                  QStringLiteral("-o"), QStringLiteral("ConnectTimeout=5"),
                  QStringLiteral("-o"), QStringLiteral("ForwardAgent=no"),
                  QStringLiteral("-o"), QStringLiteral("ForwardX11=no")};
    // The order matters: ssh takes what follows the destination as the remote command.
    arguments += destination;
    arguments += command;
    // The listing may become the master; sign-out and quit end it with the others.
    SSHControlMasters::shared().remember(socket, destination);

    // Has no parent and is not kept anywhere: it deletes itself in finish().
    auto *run = new RemoteListingRun(split.directory, split.prefix,
                                     AskpassSetup::make({}, QStringLiteral("comp[") + target->host.text() + u']'));
    QFuture<QStringList> future = run->future();
    run->start(arguments, options.timeoutMs);
    return future;
}

} // namespace obre::PathCompletion
