/*
 * Carries data kept under two earlier product names over to the current one and, separately,
 * purges old SSH password entries. The four migration steps return nothing and share only the
 * settings and keychain stores; each of them leaves an existing destination alone, so running one
 * again does not overwrite newer data. A boolean marker in the standard settings guards each of
 * the two entry points. Order matters between them: the keychain step can move items into the same
 * sessions service that the purge empties, so a purge that succeeded before the migration would
 * leave the moved passwords behind for good.
 */
#include "model/LegacyMigration.h"

#include "console/AppLogger.h"
#include "model/SudoCredentialKey.h"
#include "platform/FolderCopy.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace obre {

namespace {

const QString migrationDoneKey = QStringLiteral("obre.migration.v1.done");
const QString purgeDoneKey = QStringLiteral("obre.legacy-ssh-keychain-purged.v1");
const QString legacySessionsService = QStringLiteral("com.ferrun.obre.sessions");

bool somethingAt(const QString &path)
{
    // lstat does not follow links, so a symbolic link whose target is gone still counts as present
    // and is not replaced.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

void runLegacyProductMigration()
{
    UserDefaults &defaults = UserDefaults::standard();
    if (defaults.boolOr(migrationDoneKey, false))
        return;
    migrateApplicationSupportFolder();
    migrateKnownHostsFile();
    migrateUserDefaultsKeys();
    migrateKeychainServices();
    // Set whatever the steps achieved, since they report nothing back; a step that copied nothing
    // is not tried again at the next start.
    defaults.setValue(migrationDoneKey, true);
    defaults.sync();
}

void migrateApplicationSupportFolder()
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (support.isEmpty())
        return;
    const QString target = support + QStringLiteral("/OBRE");
    if (somethingAt(target))
        return;
    QString source;
    // The first match wins: with both folders present only "Pellum" is copied. A plain file of
    // that name is passed over.
    for (const char *name : {"Pellum", "Kobre"}) {
        const QString candidate = support + u'/' + QLatin1String(name);
        if (QFileInfo(candidate).isDir()) {
            source = candidate;
            break;
        }
    }
    if (source.isEmpty())
        return;
    // Copy under a temporary name and rename, so a failed copy never leaves a partial "OBRE".
    const QString staging =
        support + QStringLiteral("/.OBRE.migrating-") + QString::number(QCoreApplication::applicationPid());
    // Process ids are reused, so a folder left by an interrupted run may carry this very name; the
    // copy has to start without its contents.
    QDir(staging).removeRecursively();
    // Staging and target share a parent folder, which lets rename put the finished tree in place
    // in one step. If the copy or the rename fails, control falls through to the cleanup below.
    if (copyFolderTree(source, staging) && ::rename(QFile::encodeName(staging).constData(),
                                              QFile::encodeName(target).constData()) == 0) {
        ::chmod(QFile::encodeName(target).constData(), 0700);
        return;
    }
    QDir(staging).removeRecursively();
}

void migrateKnownHostsFile()
{
    const QString folder = QDir::homePath() + QStringLiteral("/.ssh");
    const QString target = folder + QStringLiteral("/obre_known_hosts");
    if (somethingAt(target))
        return;
    for (const char *name : {"pellum_known_hosts", "kobre_known_hosts"}) {
        const QString source = folder + u'/' + QLatin1String(name);
        if (somethingAt(source)) {
            // QFile::copy does not overwrite. The search ends at the first file found, even when
            // copying it fails.
            QFile::copy(source, target);
            return;
        }
    }
}

void migrateUserDefaultsKeys()
{
    UserDefaults &defaults = UserDefaults::standard();
    // The list holds copies, so writing to the standard settings below does not disturb the loops.
    // Earlier sources win, because a key they set is then found by contains(). Within one source
    // the map runs in key order, so "kobre.x" is taken before "pellum.x".
    const QList<QVariantMap> sources{
        defaults.dictionary(),
        UserDefaults::suite(QStringLiteral("com.ferrun.kobre")).dictionary(),
        UserDefaults::suite(QStringLiteral("com.ferrun.pellum")).dictionary(),
    };
    for (const QVariantMap &source : sources) {
        for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
            QString newKey;
            for (const char *prefix : {"pellum.", "kobre."}) {
                if (it.key().startsWith(QLatin1String(prefix))) {
                    // For "kobre.fontSize" the six characters of the prefix are cut, which gives
                    // "obre.fontSize".
                    newKey = QStringLiteral("obre.") + it.key().mid(qsizetype(qstrlen(prefix)));
                    break;
                }
            }
            if (!newKey.isEmpty() && !defaults.contains(newKey))
                defaults.setValue(newKey, it.value());
        }
    }
    defaults.sync();
}

void migrateKeychainServices()
{
    static const std::pair<const char *, const char *> renames[] = {
        {"com.pellum.auth", "com.obre.auth"},
        {"com.pellum.siem", "com.obre.siem"},
        {"com.pellum.app", "com.obre.app"},
        {"com.pellum.editor", "com.obre.editor"},
        {"com.ferrun.pellum.biometric.v1", "com.ferrun.obre.biometric.v1"},
        {"com.ferrun.pellum.sessions", "com.ferrun.obre.sessions"},
    };
    Keychain &keychain = Keychain::shared();
    for (const auto &[from, to] : renames) {
        const QString oldService = QLatin1String(from);
        const QString newService = QLatin1String(to);
        const auto accounts = keychain.accounts(oldService);
        if (!accounts)
            continue;
        for (const QString &account : *accounts) {
            const auto secret = keychain.read(oldService, account);
            // A saved sudo password keeps the name new ones are given. add() refuses an account
            // the new service already holds: that item stays put.
            const std::optional<QString> label = sudoCredentialLabel(account);
            // The old item is removed only after its secret was read and stored under the new
            // service, so a failure at either point keeps it.
            if (secret && keychain.addNamed(newService, account, *secret, label.value_or(QString())))
                keychain.remove(oldService, account);
        }
    }
}

void purgeLegacySSHPasswords()
{
    UserDefaults &defaults = UserDefaults::standard();
    if (defaults.boolOr(purgeDoneKey, false))
        return;
    Keychain &keychain = Keychain::shared();
    qint32 status = KeychainStatus::success;
    // Having no entries counts as itemNotFound, which ends the purge just as a successful removal
    // does; any other error leaves the marker unset.
    if (const auto accounts = keychain.accounts(legacySessionsService); !accounts)
        status = keychainStatus(accounts.error());
    else if (accounts->isEmpty())
        status = KeychainStatus::itemNotFound;
    else if (const auto removed = keychain.removeAll(legacySessionsService); !removed)
        status = keychainStatus(removed.error());

    if (status == KeychainStatus::success || status == KeychainStatus::itemNotFound) {
        defaults.setValue(purgeDoneKey, true);
        defaults.sync();
        AppLogger::shared().activity(
            QStringLiteral("Legacy SSH-password keyring entries purged (status=%1).").arg(status), LogSource::security);
    } else {
        AppLogger::shared().warning(
            QStringLiteral("Legacy SSH-password keyring purge failed (status=%1); will retry on next launch.").arg(status),
            LogSource::security);
    }
}

} // namespace obre
