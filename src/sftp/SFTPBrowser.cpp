/*
 * Drives the remote file browser: it connects to a host, lists, searches and completes paths,
 * changes, opens and saves files, and announces new state by signals. The functions in
 * obre::remote build and parse the commands, m_connection runs them, and m_transfers handles
 * uploads, downloads and copies between hosts. The work is done in coroutines. The browser can be
 * deleted while one of them waits, so a coroutine checks its QPointer before it touches a member
 * again, and generation counters let the newest listing, size run or open win. Deletes, renames
 * and creations share changeAndReload, which ends in navigate.
 */
#include "sftp/SFTPBrowser.h"

#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "core/Diagnostics.h"
#include "sftp/RemoteCommands.h"
#include "sftp/SFTPLocalFiles.h"

#include <QCoroFuture>
#include <QFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace obre {

using namespace localfiles;

namespace {

// The open browsers, for the host-key mode of a copy's source.
QList<QPointer<SFTPBrowser>> &openBrowsers()
{
    static QList<QPointer<SFTPBrowser>> browsers;
    return browsers;
}

} // namespace

// m_transfers is built from m_connection, so m_connection must stay declared before it: members
// are initialised in the order of their declaration, not of this list. hostKeyPolicyOf is handed
// over as a function, which lets the transfers ask about the session of another browser.
SFTPBrowser::SFTPBrowser(Session session, std::optional<FilesystemTransport> transport, Environment environment,
                         QObject *parent)
    : QObject(parent)
    , m_connection(new SFTPConnection(std::move(session), std::move(transport), std::move(environment), this))
    , m_transfers(new SFTPTransfers(*m_connection, &SFTPBrowser::hostKeyPolicyOf, this))
{
    connect(m_transfers, &SFTPTransfers::transferProgress, this, &SFTPBrowser::transferProgress);
    connect(m_transfers, &SFTPTransfers::transferFinished, this, &SFTPBrowser::transferFinished);
    // The delta of 0 leaves the browser's own count alone; the call makes changeTransferCount pick
    // up the new number of active transfers.
    connect(m_transfers, &SFTPTransfers::activeCountChanged, this, [this] { changeTransferCount(0); });
    connect(m_transfers, &SFTPTransfers::errorRaised, this, [this](const QString &text) { setLastError(text); });
    connect(m_transfers, &SFTPTransfers::completed, this, [this](const QString &text) { setLastCompletion(text); });
    connect(m_transfers, &SFTPTransfers::permissionDenied, this,
            [this](const SFTPItem &item) { setPermissionDeniedItem(item); });
    connect(m_transfers, &SFTPTransfers::idleAfterChanges, this, [this] { reloadAfterTransfers(); });
    openBrowsers().append(this);
    // Waits for the event loop, so that whoever creates the browser can connect to its signals
    // before the first state change.
    QTimer::singleShot(0, this, [this] { connectToHost(); });
}

SFTPBrowser::~SFTPBrowser()
{
    // Leaving the list comes first, so that hostKeyPolicyOf cannot pick a browser that is being
    // taken down.
    openBrowsers().removeAll(this);
    openBrowsers().removeAll(nullptr);
    close();
    m_sudoPassword.fill(QLatin1Char('\0'));
    // A save still on its way goes on without the browser, on the connection it started on.
    m_connection->letGo();
}

void SFTPBrowser::close()
{
    // The transfers run on the connection, so they are ended while it is still open.
    m_transfers->close();
    m_connection->close();
}

std::expected<FilesystemTransport, ArgumentProblem> SFTPBrowser::fallbackTransport(const Session &session)
{
    return SFTPConnection::fallbackTransport(session);
}

// Only a browser in the ready state counts, because its host has passed the trust check; the first
// one found for the session answers. Without one the answer is "yes", the ssh mode that accepts no
// host key it does not know already.
QString SFTPBrowser::hostKeyPolicyOf(const QUuid &sessionId)
{
    for (const QPointer<SFTPBrowser> &browser : openBrowsers())
        if (browser && browser->session().id == sessionId && browser->m_connectionState == ConnectionState::ready)
            return browser->hostStrictChecking();
    return QStringLiteral("yes");
}

// Settles the trust question, lists the start folder and then reports ready. Ready therefore means
// that the first listing has ended, not that it succeeded: its failure shows as the last error. A
// browser closed during the trust check keeps the state it had.
QCoro::Task<> SFTPBrowser::connectToHost()
{
    QPointer<SFTPBrowser> self(this);
    const bool trusted = co_await m_connection->verifyTrust();
    if (!self || m_connection->isClosed())
        co_return;
    if (!trusted) {
        m_connectionState = ConnectionState::cancelled;
        emit connectionStateChanged();
        // A saved login that does not parse never reached the trust question: say what is wrong
        // with it rather than blame the host's key.
        const auto &transport = m_connection->transport();
        setLastError(transport ? QStringLiteral("Connection cancelled \u2014 host not trusted.")
                               : transport.error().description());
        co_return;
    }
    co_await navigate(m_startPath);
    if (!self)
        co_return;
    m_connectionState = ConnectionState::ready;
    emit connectionStateChanged();
}

// Lists a folder and shows it. The new items replace the old ones only after the command and the
// parsing have both succeeded, so a failed listing leaves the earlier items and current path in
// place. The path is taken by value because a coroutine's reference parameter could dangle once
// the caller has gone on.
QCoro::Task<> SFTPBrowser::navigate(QString path)
{
    QPointer<SFTPBrowser> self(this);
    // deepSearch raises the same counter, so whichever of the two started last owns the view. An
    // outdated run returns without clearing the loading flag, since the newer run has set it for
    // itself.
    const quint64 generation = ++m_listingGeneration;
    const bool absolute = remote::isRemotePath(path);
    if (absolute)
        m_requestedPath = path;
    // A search still under way is outdated by the new generation and returns without resetting
    // this flag, so it has to be reset here.
    m_searching = false;
    setLastError(std::nullopt);
    setLoading(true);
    // The sizes of the listing being left are of no use any more; du on a large tree is costly.
    ++m_folderSizeGeneration;
    // The size generation has gone up already, so whatever the cancelled du still delivers is
    // ignored.
    m_connection->cancel(m_folderSizeKey);
    if (!m_folderSizes.isEmpty()) {
        m_folderSizes.clear();
        emit folderSizesChanged();
    }
    std::optional<SFTPError> error;
    std::optional<QList<SFTPItem>> parsed;
    Outcome outcome;
    // A relative path would be listed from the remote home folder, not where the user is.
    if (!absolute) {
        error = SFTPError{SFTPError::Kind::refused, -1, QStringLiteral("the path is not absolute.")};
    } else {
        outcome = co_await m_connection->runRemote(remote::listCommand(path));
        if (!self || generation != m_listingGeneration)
            co_return; // a newer listing or search owns the view
        error = outcome.error;
    }
    if (!error) {
        // A large folder is parsed on the pool to keep the event loop free. QtConcurrent copies
        // the arguments into the task, so it needs nothing of the browser. The wait is a second
        // point where the browser can vanish or a newer listing can start, hence the repeated
        // check.
        QFuture<std::optional<QList<SFTPItem>>> parsing =
            QtConcurrent::run(backgroundPool(), remote::parseListing, outcome.output, path);
        parsed = co_await parsing;
        if (!self || generation != m_listingGeneration)
            co_return;
        if (!parsed)
            error = SFTPError{SFTPError::Kind::refused, -1, QStringLiteral("the listing could not be read.")};
    }
    if (error) {
        const QString description = error->description();
        setLastError(QStringLiteral("Failed to list '") + path + QStringLiteral("': ") + description);
        AppLogger::shared().error(QStringLiteral("SFTP navigate '") + path + QStringLiteral("' failed: ") + description,
                                  LogSource::files);
        setLoading(false);
        co_return;
    }
    m_items = *parsed;
    emit itemsChanged();
    if (m_currentPath != path) {
        m_currentPath = path;
        emit currentPathChanged();
    }
    setLoading(false);
    // Reset only after a successful listing: when navigation away from search results fails, those
    // results are still on screen and must still count as such.
    if (m_isShowingSearchResults) {
        m_isShowingSearchResults = false;
        emit searchResultsShownChanged();
    }
    // Started but not awaited. A QCoro task runs on by itself, so the listing is finished for the
    // caller while du is still measuring.
    calculateFolderSizes();
}

QCoro::Task<> SFTPBrowser::calculateFolderSizes()
{
    QPointer<SFTPBrowser> self(this);
    // Only the next navigation outdates these sizes: a search shows other items meanwhile and
    // may fail, leaving this listing on screen.
    const quint64 generation = m_folderSizeGeneration;
    // The paths are collected before the wait because a search may replace m_items meanwhile.
    // Links to folders are left out, as a listing does not mark them as directories.
    QStringList paths;
    for (const SFTPItem &item : std::as_const(m_items))
        if (item.isDirectory && !remote::skipsFolderSize(item.name))
            paths << item.path;
    if (paths.isEmpty())
        co_return;
    for (const QString &path : std::as_const(paths))
        m_folderSizes.insert(path, FolderSizeState{FolderSizeState::Case::calculating, 0});
    emit folderSizesChanged();
    // A fresh key for each run, so that navigate cancels this du and no other process.
    m_folderSizeKey = QUuid::createUuid();
    const Outcome outcome = co_await m_connection->runProcess(m_folderSizeKey, remote::folderSizeCommand(paths), {}, {}, false);
    if (!self || generation != m_folderSizeGeneration)
        co_return;
    // After an error the table stays empty, so the loop below marks every path as failed. A path
    // that du did not report ends the same way, and none is left showing as calculating.
    const QHash<QString, qint64> sizes = outcome.error ? QHash<QString, qint64>() : remote::parseFolderSizes(outcome.output);
    for (const QString &path : std::as_const(paths)) {
        const auto found = sizes.constFind(path);
        m_folderSizes.insert(path, found == sizes.cend() ? FolderSizeState{FolderSizeState::Case::failed, 0}
                                                         : FolderSizeState::calculated(*found));
    }
    emit folderSizesChanged();
}

// Searches below the current folder and puts the hits in place of its items. m_currentPath does
// not change, so a later reload returns to that folder. The root is copied before the wait,
// because the results must be checked against the folder that was searched. A failed search leaves
// the items on screen.
QCoro::Task<> SFTPBrowser::deepSearch(QString text)
{
    QPointer<SFTPBrowser> self(this);
    const quint64 generation = ++m_listingGeneration;
    const QString root = m_currentPath;
    m_searching = true;
    setLastError(std::nullopt);
    setLoading(true);
    const Outcome outcome = co_await m_connection->runRemote(remote::searchCommand(root, text), true);
    if (!self || generation != m_listingGeneration)
        co_return;
    if (outcome.error) {
        m_searching = false;
        setLastError(QStringLiteral("Search failed: ") + outcome.error->description());
        setLoading(false);
        co_return;
    }
    m_searching = false;
    m_items = remote::parseSearchResults(outcome.output, root);
    emit itemsChanged();
    setLoading(false);
    if (!m_isShowingSearchResults) {
        m_isShowingSearchResults = true;
        emit searchResultsShownChanged();
    }
}

// Offers folders for a partly typed path. Failures are only logged and give an empty list: the
// error banner and the loading flag belong to listings and opens. There is no generation check, so
// overlapping calls each return their own answer.
QCoro::Task<QList<RemotePathSuggestion>> SFTPBrowser::completePath(QString typed)
{
    QPointer<SFTPBrowser> self(this);
    const RemotePathCompletionQuery query = splitRemotePathForCompletion(typed);
    QString listPath = query.folder;
    // "/usr/" is listed as "/usr", while the root keeps its slash.
    while (listPath.size() > 1 && listPath.endsWith(QLatin1Char('/')))
        listPath.chop(1);
    QList<RemotePathSuggestion> suggestions;
    diagnostic(u"SFTP-AC",
               QStringLiteral("input='%1' parsedParent='%2' prefix='%3' listPath='%4'")
                   .arg(typed, query.folder, query.prefix, listPath));
    AppLogger::shared().activity(QStringLiteral("SFTP-AC input='%1' parent='%2' prefix='%3'")
                                     .arg(typed, query.folder, query.prefix),
                                 LogSource::files);
    // The reference capture holds across the wait, because listPath lives in the coroutine's frame
    // just as this lambda does.
    const auto failed = [&listPath](const QString &description) {
        diagnostic(u"SFTP-AC", QStringLiteral("error for '%1': %2").arg(listPath, description));
        AppLogger::shared().error(QStringLiteral("SFTP-AC error '") + listPath + QStringLiteral("': ") + description,
                                  LogSource::files);
    };
    // A relative folder would reach find as an option or an expression.
    if (!remote::isRemotePath(listPath)) {
        failed(QStringLiteral("the path is not absolute."));
        co_return suggestions;
    }
    const Outcome outcome = co_await m_connection->runRemote(remote::completionEntriesCommand(listPath));
    if (!self)
        co_return suggestions;
    if (outcome.error) {
        failed(outcome.error->description());
        co_return suggestions;
    }
    // The browser completes to folders only, and never to hidden names.
    QList<RemotePathEntry> entries = remote::parseCompletionEntries(outcome.output);
    entries.removeIf([](const RemotePathEntry &entry) { return entry.name.startsWith(QLatin1Char('.')); });
    diagnostic(u"SFTP-AC", QStringLiteral("remote list count for '%1': %2").arg(listPath, QString::number(entries.size())));
    AppLogger::shared().activity(
        QStringLiteral("SFTP-AC remote list '%1' \u2192 %2 entries").arg(listPath, QString::number(entries.size())), LogSource::files);
    // Files are dropped after the count above is logged, so that line counts visible files and
    // folders while the later ones count folders only.
    entries.removeIf([](const RemotePathEntry &entry) { return !entry.isDirectory; });
    suggestions = rankRemotePathCompletions(entries, listPath, query.prefix);
    QStringList firstNames;
    for (qsizetype i = 0; i < std::min<qsizetype>(10, suggestions.size()); ++i)
        firstNames << u'"' + suggestions.at(i).name + u'"';
    diagnostic(u"SFTP-AC", QStringLiteral("filtered count: %1, first 10: [%2]")
                               .arg(QString::number(suggestions.size()), firstNames.join(QStringLiteral(", "))));
    AppLogger::shared().activity(QStringLiteral("SFTP-AC filtered %1/%2, source: remote-sftp-listing")
                                     .arg(suggestions.size())
                                     .arg(entries.size()),
                                 LogSource::files);
    co_return suggestions;
}


// The common course of a change: pass the gate, run the command, log and audit the outcome, reload
// the folder. The caller prepares all texts in the Change, so this method needs to know nothing
// about the kind of change.
QCoro::Task<> SFTPBrowser::changeAndReload(Change change)
{
    QPointer<SFTPBrowser> self(this);
    setLastError(std::nullopt);
    const bool allowed = co_await m_connection->passProdGate();
    if (!self)
        co_return;
    // A refusal ends here. Nothing was sent to the host, so there is nothing to reload, but the
    // attempt is still audited as denied.
    if (!allowed) {
        setLastError(change.failurePrefix + prodRefusal);
        m_connection->audit(change.action, SFTPConnection::AuditOutcome::denied, change.targetName, change.auditFailure,
                            change.path, prodRefusal);
        co_return;
    }
    const Outcome outcome = co_await m_connection->runRemote(change.command);
    if (!self)
        co_return;
    std::optional<QString> failure;
    if (outcome.error) {
        const QString description = outcome.error->description();
        failure = change.failurePrefix + description;
        setLastError(failure);
        // create leaves this line empty, so its failures reach the banner and the audit but not
        // this log.
        if (!change.failureLine.isEmpty())
            AppLogger::shared().error(change.failureLine + description, LogSource::files);
        m_connection->audit(change.action, SFTPConnection::AuditOutcome::failure, change.targetName, change.auditFailure,
                            change.path, description);
    } else {
        AppLogger::shared().activity(change.successLine, LogSource::files);
        m_connection->audit(change.action, SFTPConnection::AuditOutcome::success, change.targetName, change.auditMessage,
                            change.path);
    }
    // Reloads after a failure too, since a command such as rm -rf may have removed part of a tree
    // before it failed. If search results were shown, the folder's listing takes their place.
    co_await navigate(m_currentPath);
    // The reload starts by clearing the error; the failed change is what the user must see.
    if (self && failure)
        setLastError(failure);
}

QCoro::Task<> SFTPBrowser::deleteItem(SFTPItem item)
{
    const QString host = session().host;
    Change change;
    change.action = QStringLiteral("file_deleted");
    change.command = remote::deleteCommand(item);
    change.targetName = item.name;
    change.path = item.path;
    change.successLine = QStringLiteral("Deleted '") + item.name + QStringLiteral("' on ") + host + QStringLiteral(" [")
        + m_connection->environmentLabel() + QLatin1Char(']');
    change.failurePrefix = QStringLiteral("Delete failed: ");
    change.failureLine = QStringLiteral("SFTP delete '") + item.name + QStringLiteral("' failed: ");
    change.auditMessage = QStringLiteral("Deleted '") + item.path + QStringLiteral("' on ") + host;
    change.auditFailure = QStringLiteral("Delete failed for '") + item.path + QStringLiteral("' on ") + host;
    co_await changeAndReload(change);
}

// The new path is built from the item's own parent: "/srv/a/x.txt" renamed to "y.txt" becomes
// "/srv/a/y.txt" even while "/srv" is shown.
QCoro::Task<> SFTPBrowser::renameItem(SFTPItem item, QString newName)
{
    const QString host = session().host;
    // Beside the item: a search result may lie below the folder shown.
    const QString target = remote::childPath(remote::parentPath(item.path), newName);
    Change change;
    change.action = QStringLiteral("file_renamed");
    change.command = remote::renameCommand(item.path, target);
    change.targetName = item.name;
    change.path = item.path;
    change.successLine = QStringLiteral("Renamed '") + item.name + QStringLiteral("' \u2192 '") + newName
        + QStringLiteral("' on ") + host;
    change.failurePrefix = QStringLiteral("Rename failed: ");
    change.failureLine = QStringLiteral("SFTP rename '") + item.name + QStringLiteral("' failed: ");
    change.auditMessage = QStringLiteral("Renamed '") + item.path + QStringLiteral("' to '") + target
        + QStringLiteral("' on ") + host;
    change.auditFailure = QStringLiteral("Rename failed for '") + item.path + QStringLiteral("' on ") + host;
    co_await changeAndReload(change);
}

QCoro::Task<> SFTPBrowser::createFile(QString name)
{
    co_await create(name, false);
}

QCoro::Task<> SFTPBrowser::createFolder(QString name)
{
    co_await create(name, true);
}

// The target always lies in the folder shown. createFile and createFolder differ only in the flag,
// which selects the command, the audit action and the wording.
QCoro::Task<> SFTPBrowser::create(QString name, bool folder)
{
    const QString host = session().host;
    const QString target = remote::childPath(m_currentPath, name);
    const QString what = folder ? QStringLiteral("folder") : QStringLiteral("file");
    Change change;
    change.action = folder ? QStringLiteral("folder_created") : QStringLiteral("file_created");
    change.command = folder ? remote::createFolderCommand(target) : remote::createFileCommand(target);
    change.targetName = name;
    change.path = target;
    change.successLine = QStringLiteral("Created ") + what + QStringLiteral(" '") + name + QStringLiteral("' on ")
        + host + QStringLiteral(" [") + m_connection->environmentLabel() + QLatin1Char(']');
    change.failurePrefix = QStringLiteral("Create ") + what + QStringLiteral(" failed: ");
    change.auditMessage = QStringLiteral("Created ") + what + QStringLiteral(" '") + target + QStringLiteral("' on ") + host;
    change.auditFailure = QStringLiteral("Create ") + what + QStringLiteral(" failed for '") + target
        + QStringLiteral("' on ") + host;
    co_await changeAndReload(change);
}

// Enters a folder, or reads a file whole with cat and hands its text to the viewer. A refused read
// also sets the permission-denied item, which the sudo methods clear again when they start.
QCoro::Task<> SFTPBrowser::openItem(SFTPItem item)
{
    QPointer<SFTPBrowser> self(this);
    if (item.isDirectory) {
        co_await navigate(item.path);
        co_return;
    }
    // Opens have a counter of their own, so navigating elsewhere does not discard a file that is
    // still being read.
    const quint64 generation = ++m_openGeneration;
    setLastError(std::nullopt);
    setPermissionDeniedItem(std::nullopt);
    setLoading(true);
    const Outcome outcome = co_await m_connection->runRemote(remote::readCommand(item.path));
    if (!self || generation != m_openGeneration)
        co_return; // a newer open decides what the editor shows
    const QString host = session().host;
    if (!outcome.error) {
        setViewingFile(item, QString::fromUtf8(outcome.output), false);
        m_connection->audit(QStringLiteral("file_opened"), SFTPConnection::AuditOutcome::success, item.name,
              QStringLiteral("Opened '") + item.path + QStringLiteral("' on ") + host, item.path);
        setLoading(false);
        co_return;
    }
    const SFTPError error = *outcome.error;
    // Search results and links are not marked as folders, so cat is tried on them first. Its
    // complaint shows that the path is a folder, which is then listed instead of being reported as
    // an error.
    if (error.kind == SFTPError::Kind::commandFailed
        && error.message.contains(QStringLiteral("is a directory"), Qt::CaseInsensitive)) {
        setLoading(false);
        co_await navigate(item.path);
        co_return;
    }
    setLastError(QStringLiteral("Could not open '") + item.name + QStringLiteral("': ") + error.description());
    // Other errors only fill the banner. The kind is tested as well as the words, so the same
    // phrase in an error of another kind does not mark the file as refused.
    if (error.kind == SFTPError::Kind::commandFailed
        && error.message.contains(QStringLiteral("permission denied"), Qt::CaseInsensitive)) {
        setPermissionDeniedItem(item);
        m_connection->audit(QStringLiteral("file_open_denied"), SFTPConnection::AuditOutcome::denied, item.name,
              QStringLiteral("Permission denied opening '") + item.path + QStringLiteral("' on ") + host, item.path);
    }
    setLoading(false);
}

void SFTPBrowser::clearViewingFile()
{
    m_fileContentToView.reset();
    m_viewingFileName.reset();
    m_viewingFilePath.reset();
    m_viewingFileSudoMode = false;
    emit viewingFileChanged();
}

// All four members are set before the one signal, so a listener never sees the name of one file
// with the text of another.
void SFTPBrowser::setViewingFile(const SFTPItem &item, const QString &content, bool sudoMode)
{
    m_viewingFileName = item.name;
    m_viewingFilePath = item.path;
    m_fileContentToView = content;
    m_viewingFileSudoMode = sudoMode;
    emit viewingFileChanged();
}

void SFTPBrowser::setPermissionDeniedItem(const std::optional<SFTPItem> &item)
{
    if (m_permissionDeniedItem == item)
        return;
    m_permissionDeniedItem = item;
    emit permissionDeniedItemChanged();
}


// Reads a file through sudo and shows it in sudo mode. The result tells the caller whether it
// worked; the reason for a failure goes to the banner, the log and the audit.
QCoro::Task<bool> SFTPBrowser::sudoOpen(SFTPItem item, QString password)
{
    QPointer<SFTPBrowser> self(this);
    const QString host = session().host;
    const QString where = QStringLiteral(" path='") + item.path + QStringLiteral("' host=") + host;
    setLastError(std::nullopt);
    setPermissionDeniedItem(std::nullopt);
    setLoading(true);
    AppLogger::shared().activity(QStringLiteral("sudo_open_requested") + where, LogSource::security);
    const QString command = remote::sudoReadCommand(item.path);
    const Outcome outcome = co_await m_connection->runSudo(command, password);
    if (!self)
        co_return false;
    setLoading(false);
    if (outcome.error) {
        // A sudo that failed without a word is told by the command that failed.
        const QString message = sudoFailureMessage(orSaying(*outcome.error, command), item.name);
        setLastError(message);
        AppLogger::shared().error(QStringLiteral("sudo_open_failed") + where, LogSource::security);
        m_connection->audit(QStringLiteral("file_opened"), SFTPConnection::AuditOutcome::failure, item.name,
              QStringLiteral("Open as sudo failed for '") + item.path + QStringLiteral("' on ") + host, item.path, message);
        co_return false;
    }
    // Kept only once sudo has accepted it, so a mistyped password does not replace one that
    // worked.
    m_sudoPassword = password;
    setViewingFile(item, QString::fromUtf8(outcome.output), true);
    AppLogger::shared().activity(QStringLiteral("sudo_open_succeeded") + where, LogSource::security);
    m_connection->audit(QStringLiteral("file_opened"), SFTPConnection::AuditOutcome::success, item.name,
          QStringLiteral("Opened as sudo '") + item.path + QStringLiteral("' on ") + host, item.path);
    co_return true;
}

// Downloads through sudo into a partial file beside the work and renames it to localPath at the
// end, so a broken download never leaves half a file under the final name. No production gate is
// asked, as nothing on the host changes.
QCoro::Task<bool> SFTPBrowser::sudoDownload(SFTPItem item, QString localPath, QString password)
{
    QPointer<SFTPBrowser> self(this);
    const QString host = session().host;
    const QString where = QStringLiteral(" path='") + item.path + QStringLiteral("' host=") + host;
    setLastError(std::nullopt);
    setPermissionDeniedItem(std::nullopt);
    changeTransferCount(+1);
    AppLogger::shared().activity(QStringLiteral("sudo_download_requested") + where, LogSource::security);
    const QString partial = partialPathFor(localPath, QUuid::createUuid());
    std::optional<QString> failure = createPartial(partial, localPath);
    // Remembers whether the partial file was created here. Only then is there something to
    // download into, and only then may the cleanup below delete it.
    const bool made = !failure;
    // A local file that cannot be written fails the download as sudo's own failures do, for the item.
    if (failure)
        failure = sudoFailureMessage(SFTPError{SFTPError::Kind::refused, -1, *failure}, item.name);
    Outcome outcome;
    if (made) {
        outcome = co_await m_connection->runSudo(remote::sudoReadCommand(item.path), password, partial);
        // The partial file belongs to this coroutine, not to the browser, so it has to be removed
        // even when the browser is gone.
        if (!self) {
            QFile::remove(partial);
            co_return false;
        }
    }
    if (made && outcome.error) {
        failure = sudoDownloadFailureMessage(*outcome.error, item.name);
    } else if (made) {
        // An unknown mode is no failure: the file then keeps the mode it was created with.
        const std::optional<int> bits = co_await m_connection->remoteMode(item);
        if (!self) {
            QFile::remove(partial);
            co_return false;
        }
        if (bits)
            applyRemoteMode(partial, *bits);
        // Comes after the mode is applied, so the file appears complete and with its final
        // permissions. On POSIX systems rename replaces an existing file in one step.
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(localPath).constData()) != 0)
            failure = QStringLiteral("Could not open '") + item.name + QStringLiteral("': ")
                + QString::fromLocal8Bit(std::strerror(errno));
    }
    // Balances the +1 above for success and failure alike. The early returns skip it because the
    // counter went away with the browser.
    changeTransferCount(-1);
    if (failure) {
        if (made)
            QFile::remove(partial);
        setLastError(*failure);
        AppLogger::shared().error(QStringLiteral("sudo_download_failed") + where + QStringLiteral(": ")
                                      + (outcome.error ? transferErrorMessage(*outcome.error, QStringLiteral("sudo download failed"))
                                                       : *failure),
                                  LogSource::security);
        m_connection->audit(QStringLiteral("file_downloaded"), SFTPConnection::AuditOutcome::failure, item.name,
              QStringLiteral("Download as sudo failed for '") + item.path + QStringLiteral("' on ") + host, item.path,
              *failure);
        co_return false;
    }
    m_sudoPassword = password;
    AppLogger::shared().activity(QStringLiteral("sudo_download_succeeded") + where, LogSource::security);
    m_connection->audit(QStringLiteral("file_downloaded"), SFTPConnection::AuditOutcome::success, item.name,
          QStringLiteral("Downloaded as sudo '") + item.path + QStringLiteral("' from ") + host, item.path);
    co_return true;
}

// Saves a file as root in stages: the text goes to a local staging file, from there to a private
// file in the host's /tmp as the ordinary user, and then sudo copies it over the target. This
// keeps the content apart from sudo's standard input, which carries the password.
QCoro::Task<bool> SFTPBrowser::sudoSave(QString content, QString path, QString password)
{
    QPointer<SFTPBrowser> self(this);
    const QString host = session().host;
    const QString name = remote::lastComponent(path);
    const QString where = QStringLiteral(" path='") + path + QStringLiteral("' host=") + host;
    setLastError(std::nullopt);
    // A save as root changes the host as much as an ordinary save: it passes the same gate.
    const bool allowed = co_await m_connection->passProdGate();
    if (!self)
        co_return false;
    if (!allowed) {
        setLastError(QStringLiteral("Save failed: ") + prodRefusal);
        m_connection->audit(QStringLiteral("file_saved"), SFTPConnection::AuditOutcome::denied, name,
              QStringLiteral("Save as sudo refused for '") + path + QStringLiteral("' on ") + host, path, prodRefusal);
        co_return false;
    }
    changeTransferCount(+1);
    AppLogger::shared().activity(QStringLiteral("sudo_save_requested") + where, LogSource::security);
    // One id serves the whole save: it holds the connection, labels the processes and names both
    // staging copies.
    const QUuid id = QUuid::createUuid();
    // As an ordinary save, from here the save outlives the browser: its staging copies are
    // removed and its outcome audited whether or not the browser is still there.
    SFTPConnection *connection = m_connection;
    if (!connection->isClosed())
        connection->keep(id);
    // Every way out after this point has to call finish once. It lowers the counter and shows the
    // message only if the browser still exists, but releases the connection in any case.
    const auto finish = [self, connection, id](const std::optional<QString> &message) {
        if (self) {
            self->changeTransferCount(-1);
            if (message)
                self->setLastError(message);
        }
        connection->release(id);
    };

    const Outcome stat = co_await connection->runProcess(id, remote::ownershipCommand(path), {}, {}, false);
    // Unknown ownership is left as it is: cp writes into the existing file, which keeps its
    // owner and mode, rather than giving it a guessed root:root 644.
    const std::optional<remote::FileOwnership> ownership =
        stat.error ? std::nullopt : remote::parseOwnership(stat.output);

    const QString stagingName = id.toString(QUuid::WithoutBraces).toUpper();
    const QString remoteStaging = remote::sudoStagingPath(stagingName);
    const QString localStaging = stagingFolder() + QStringLiteral("/obre-sudo-") + stagingName + QStringLiteral(".tmp");
    // The host compares the size in bytes, so it must be taken from the UTF-8 form: "é" is one
    // QChar but two bytes.
    const QByteArray bytes = content.toUtf8();
    bool uploaded = !(co_await QtConcurrent::run(backgroundPool(), &writeStagedFile, localStaging, bytes));
    if (uploaded) {
        const Outcome upload = co_await connection->runProcess(
            id, remote::privateStagingWriteCommand(remoteStaging, bytes.size()), localStaging, {}, false, std::nullopt,
            connection->sudoTag("sftp-sudo-scp["));
        if (upload.error) {
            uploaded = false;
            AppLogger::shared().error(QStringLiteral("SFTP sudo-save staging upload failed: ")
                                          + transferErrorMessage(*upload.error, QStringLiteral("scp failed")),
                                      LogSource::files);
        }
    }
    // Removed before the result is looked at, so the local copy disappears after a failed upload
    // too.
    QFile::remove(localStaging);
    if (!uploaded) {
        const QString message = QStringLiteral("Sudo save failed: could not upload to /tmp on remote host");
        AppLogger::shared().error(QStringLiteral("sudo_save_failed: scp to /tmp failed host=") + host, LogSource::files);
        connection->audit(QStringLiteral("file_saved"), SFTPConnection::AuditOutcome::failure, name,
              QStringLiteral("Save as sudo failed for '") + path + QStringLiteral("' on ") + host, path, message);
        finish(message);
        co_return false;
    }

    // The order matters. The copy comes first because the target may have to be created, and chmod
    // comes last because a change of owner can clear the setuid and setgid bits that it then
    // restores.
    QStringList steps{remote::sudoCopyCommand(remoteStaging, path)};
    if (ownership)
        steps << remote::sudoChownCommand(ownership->owner, ownership->group, path)
              << remote::sudoChmodCommand(ownership->mode, path);
    std::optional<SFTPError> failed;
    for (const QString &step : std::as_const(steps)) {
        // Each step is a sudo of its own and is given the password again. The first failure ends
        // the loop, so no owner or mode is set after a failed copy.
        const Outcome outcome = co_await connection->runSudo(step, password, {}, id);
        if (outcome.error) {
            failed = outcome.error;
            break;
        }
    }
    // Runs before the outcome is judged, so the copy in /tmp is removed after a failure as well.
    // It needs no sudo, since the ordinary user created the file.
    co_await connection->runProcess(id, remote::removeFileCommand(remoteStaging), {}, {}, false);
    if (failed) {
        const QString message = sudoFailureMessage(*failed, name);
        AppLogger::shared().error(QStringLiteral("sudo_save_failed") + where + QStringLiteral(" error=")
                                      + failed->description(),
                                  LogSource::security);
        connection->audit(QStringLiteral("file_saved"), SFTPConnection::AuditOutcome::failure, name,
              QStringLiteral("Save as sudo failed for '") + path + QStringLiteral("' on ") + host, path, message);
        finish(message);
        co_return false;
    }
    AppLogger::shared().activity(QStringLiteral("sudo_save_succeeded") + where, LogSource::security);
    connection->audit(QStringLiteral("file_saved"), SFTPConnection::AuditOutcome::success, name,
          QStringLiteral("Saved as sudo '") + path + QStringLiteral("' on ") + host, path);
    finish(std::nullopt);
    co_return true;
}

// Saves as the ordinary user: the text is staged in a local file and streamed into
// atomicWriteCommand, which replaces the target only when all bytes have arrived. The gate is
// asked before anything is staged, so a refused save leaves no trace on disk.
QCoro::Task<bool> SFTPBrowser::saveRemoteFile(QString content, QString path)
{
    QPointer<SFTPBrowser> self(this);
    const QString host = session().host;
    const QString name = remote::lastComponent(path);
    setLastError(std::nullopt);
    const bool allowed = co_await m_connection->passProdGate();
    if (!self)
        co_return false;
    if (!allowed) {
        setLastError(QStringLiteral("Save failed: ") + prodRefusal);
        m_connection->audit(QStringLiteral("file_saved"), SFTPConnection::AuditOutcome::denied, name,
              QStringLiteral("Save refused for '") + path + QStringLiteral("' on ") + host, path, prodRefusal);
        co_return false;
    }
    changeTransferCount(+1);
    const QUuid id = QUuid::createUuid();
    // From here the save outlives the browser: closing it spares the upload, and what follows
    // reaches the browser only while it is there.
    // (A browser already closed starts nothing new.)
    SFTPConnection *connection = m_connection;
    if (!connection->isClosed())
        connection->keep(id);
    const QString staged = stagingFolder() + QStringLiteral("/mm_edit_")
        + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp");
    const QByteArray bytes = content.toUtf8();
    const std::optional<QString> unwritten = co_await QtConcurrent::run(backgroundPool(), &writeStagedFile, staged, bytes);
    // Nothing has been sent to the host at this point, so the save ends without an audit entry.
    // The connection still has to be released.
    if (unwritten) {
        connection->release(id);
        if (self) {
            changeTransferCount(-1);
            setLastError(QStringLiteral("Save failed (local write): ") + *unwritten);
        }
        co_return false;
    }
    // The size given here is what the host checks the stream against, so it must come from the
    // same bytes that were staged. The short id makes the hidden name on the host differ between
    // saves.
    const Outcome outcome =
        co_await connection->runProcess(id, remote::atomicWriteCommand(path, bytes.size(), shortId(id)), staged, {}, false);
    QFile::remove(staged);
    if (self)
        changeTransferCount(-1);
    // From here on only locals and the held connection are used unless self is still set, because
    // the browser may have been closed during the upload.
    if (outcome.error) {
        const QString message = transferErrorMessage(*outcome.error, QStringLiteral("ssh upload failed"));
        if (self)
            setLastError(QStringLiteral("Save failed: ") + message);
        AppLogger::shared().error(QStringLiteral("SFTP save '") + name + QStringLiteral("' failed: ") + message,
                                  LogSource::files);
        connection->audit(QStringLiteral("file_saved"), SFTPConnection::AuditOutcome::failure, name,
              QStringLiteral("Save failed for '") + path + QStringLiteral("' on ") + host, path, message);
        connection->release(id);
        co_return false;
    }
    AppLogger::shared().activity(QStringLiteral("Saved '") + name + QStringLiteral("' on ") + host, LogSource::files);
    connection->audit(QStringLiteral("file_saved"), SFTPConnection::AuditOutcome::success, name,
          QStringLiteral("Saved '") + path + QStringLiteral("' on ") + host, path);
    // Released last, because the audit entry above still goes through the connection.
    connection->release(id);
    co_return true;
}


// Returns at once with the transfer's id. Progress, success and failure arrive later through the
// signals connected in the constructor.
QUuid SFTPBrowser::downloadItem(const SFTPItem &item, const QString &localPath, const SFTPDownloadOptions &options)
{
    setLastError(std::nullopt);
    return m_transfers->downloadItem(item, localPath, options);
}

// value(0) gives a null id when the transfers return an empty list, where plain indexing would go
// out of bounds.
QUuid SFTPBrowser::uploadFile(const QString &localPath)
{
    return uploadFiles({localPath}).value(0);
}

// The files go to the folder on screen, not to one that has been requested but is still being
// listed.
QList<QUuid> SFTPBrowser::uploadFiles(const QStringList &localPaths)
{
    setLastError(std::nullopt);
    return m_transfers->uploadFiles(localPaths, m_currentPath);
}

QUuid SFTPBrowser::copyFromHost(const RemoteSource &source, const QString &folder)
{
    setLastError(std::nullopt);
    return m_transfers->copyFromHost(source, folder);
}

void SFTPBrowser::copyFromHosts(const QList<RemoteSource> &sources, const QString &folder)
{
    // Returns before the banner is cleared, so an empty request does not wipe out an error the
    // user has yet to read.
    if (sources.isEmpty())
        return;
    setLastError(std::nullopt);
    m_transfers->copyFromHosts(sources, folder);
}

int SFTPBrowser::queuedTransferCount() const
{
    return m_transfers->queuedTransferCount();
}

void SFTPBrowser::cancelTransfer(const QUuid &id)
{
    m_transfers->cancelTransfer(id);
}

QList<SFTPBrowser::Transfer> SFTPBrowser::transfers() const
{
    return m_transfers->transfers();
}

// Shows what finished transfers have changed. Unlike changeAndReload, it goes to the requested
// path: if the user is on the way from "/a" to "/b", reloading "/a" would undo that step.
QCoro::Task<> SFTPBrowser::reloadAfterTransfers()
{
    QPointer<SFTPBrowser> self(this);
    // The listing starts by clearing the banner; a transfer's failure is what the user must see.
    const std::optional<QString> failure = m_lastError;
    // The folder last asked for, which a listing still on its way may not have shown yet; search
    // results stay.
    if (m_isShowingSearchResults || m_searching)
        co_return;
    co_await navigate(m_requestedPath);
    // The earlier failure returns only if the listing brought no error of its own; a new one takes
    // precedence.
    if (self && failure && !m_lastError)
        setLastError(failure);
}


// An error pushes out the last completion text, so the two are not shown together. Clearing the
// error leaves the completion as it is. An unchanged value emits nothing, which makes repeated
// clearing harmless.
void SFTPBrowser::setLastError(const std::optional<QString> &error)
{
    if (error)
        setLastCompletion(std::nullopt);
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void SFTPBrowser::setLastCompletion(const std::optional<QString> &text)
{
    if (m_lastCompletion == text)
        return;
    m_lastCompletion = text;
    emit lastCompletionChanged();
}

void SFTPBrowser::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit loadingChanged();
}

// The total adds the browser's own sudo downloads and saves, counted by delta, to the active
// transfers of m_transfers. One save and two uploads make 3. exchange stores the new total and
// returns the old one, so both can be compared below.
void SFTPBrowser::changeTransferCount(int delta)
{
    m_ownTransferCount += delta;
    const int total = m_ownTransferCount + m_transfers->activeCount();
    const int before = std::exchange(m_transferTotal, total);
    // A new transfer takes the place of the last one's end: its progress shows, then its own end.
    if (total > before)
        setLastCompletion(std::nullopt);
    // Signals only when the total leaves or reaches zero: 0 to 1 and 1 to 0 are announced, 1 to 2
    // is not.
    if ((before > 0) != (total > 0))
        emit transferringChanged();
}

// Computed afresh instead of read from m_transferTotal, so the answer is right even before a
// change in the active count has been signalled.
bool SFTPBrowser::isTransferring() const
{
    return m_ownTransferCount + m_transfers->activeCount() > 0;
}

} // namespace obre

#include "moc_SFTPBrowser.cpp"
