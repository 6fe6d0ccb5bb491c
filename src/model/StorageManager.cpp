/*
 * Loads and saves the configuration file and takes care that data it can't read is set aside
 * before being replaced. load clears old temporary files, reads the bytes and tries the current
 * layout, then the first one; what it accepts is raised to the current schema in memory.
 * Unreadable or newer content is copied beside the file by copyAside, whose success decides
 * whether the load may go on or the file may be emptied. save checks its own output before it
 * replaces the file. The object holds only a file name and a folder, so the state is on disk.
 */
#include "model/StorageManager.h"

#include "console/AppLogger.h"
#include "platform/AtomicFile.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <limits>

namespace obre {

namespace {

void logInfo(const QString &text)
{
    AppLogger::shared().info(text, LogSource::storage);
}

void logWarning(const QString &text)
{
    AppLogger::shared().warning(text, LogSource::storage);
}

void logError(const QString &text)
{
    AppLogger::shared().error(text, LogSource::storage);
}

// For "config.json" and process 4321 this gives ".config.json.tmp-4321" in the same folder.
// removeAbandonedTemporaryFiles rebuilds this prefix and reads the process id from the end, so the
// two must change together.
QString tempPathFor(const QString &filePath)
{
    const QFileInfo info(filePath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp-")
           + QString::number(QCoreApplication::applicationPid());
}

// A save that was cut short (a crash, a kill) leaves its temporary copy behind. Copies whose
// process is gone are removed; one whose process still runs may be a save in progress.
void removeAbandonedTemporaryFiles(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString prefix = QStringLiteral(".") + info.fileName() + QStringLiteral(".tmp-");
    QDir folder = info.absoluteDir();
    // The names start with a dot, so without QDir::Hidden they would not be listed.
    for (const QString &name : folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        bool isNumber = false;
        const qint64 pid = QStringView(name).mid(prefix.size()).toLongLong(&isNumber);
        // kill() treats zero and negative numbers as process groups, and a number too large for
        // pid_t would turn into a different one in the cast.
        if (!isNumber || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
            continue;
        // Signal 0 sends nothing and only tests whether the process exists. Only ESRCH proves that
        // it is gone; a refusal for lack of permission means it still runs.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (folder.remove(name))
            logInfo(QStringLiteral("Removed the temporary file of an interrupted save: ") + name);
    }
}

// Brings data the current reading accepted up to the current schema, one logged step at a time.
AppSavedData runMigrationChain(AppSavedData data)
{
    // Data enters at its own version and passes through each later step. Version 5 skips the first
    // three, logs v6 and then goes through migrateToV7. Only the steps to 3 and 7 change the data;
    // those between just log and advance the number.
    qint64 version = data.schemaVersion;
    if (version <= 2) {
        data = StorageManager::migrateToV3(std::move(data));
        logInfo(QStringLiteral("Config migrated to schema v3."));
        version = 3;
    }
    if (version <= 3) {
        version = 4;
        logInfo(QStringLiteral("Config migrated to schema v4."));
    }
    if (version <= 4) {
        version = 5;
        logInfo(QStringLiteral("Config migrated to schema v5."));
    }
    if (version <= 5) {
        version = 6;
        logInfo(QStringLiteral("Config migrated to schema v6."));
    }
    if (version <= 6) {
        data = StorageManager::migrateToV7(std::move(data));
        logInfo(QStringLiteral("Config migrated to schema v7 (local sessions → LOCAL group)."));
    }
    // This applies to data of a newer schema too, so a caller that needs the stored version must
    // take it before the call.
    data.schemaVersion = AppSavedData::currentSchemaVersion;
    return data;
}

void logSkipped(int count, const char *what)
{
    if (count > 0)
        logWarning(QStringLiteral("Skipped %1 unreadable %2 record(s) during load.").arg(count).arg(QLatin1String(what)));
}

} // namespace

StorageManager::StorageManager(QString fileName, QString directory)
    : m_fileName(std::move(fileName))
    , m_directory(std::move(directory))
{
}

std::optional<QString> StorageManager::configDirectory() const
{
    if (!m_directory.isEmpty()) {
        AppPaths::ensurePrivateDirectory(m_directory);
        return m_directory;
    }
    // With no data location at all the result is empty, and both load and save report a failure.
    if (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).isEmpty())
        return std::nullopt;
    return AppPaths::dataDirectory();
}

bool StorageManager::save(const AppSavedData &data) const
{
    const auto directory = configDirectory();
    if (!directory) {
        logError(QStringLiteral("StorageManager.save: could not resolve config file URL."));
        return false;
    }
    const QString path = *directory + u'/' + m_fileName;
    const QByteArray bytes = data.encode();
    // The encoded bytes are read back before the disk is touched, so output that this program
    // could not load never replaces the existing file.
    if (auto check = AppSavedData::decode(bytes); !check) {
        logError(QStringLiteral("Config save failed: ") + check.error().description());
        return false;
    }
    if (auto written = AtomicFile::replace(path, tempPathFor(path), bytes); !written) {
        logError(QStringLiteral("Config save failed: ") + written.error());
        return false;
    }
    return true;
}

StorageLoadResult StorageManager::load() const
{
    const auto directory = configDirectory();
    if (!directory)
        return StorageLoadFailure{QStringLiteral("StorageManager.load: fileURL is nil"), std::nullopt};
    const QString path = *directory + u'/' + m_fileName;
    // Done ahead of the check for the file, so leftovers of a very first save that was cut short
    // are cleared as well.
    removeAbandonedTemporaryFiles(path);
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is gone. Such a link goes on to
    // the open below and ends as a failure, not as "no file", which would look like a first start.
    if (!info.exists() && !info.isSymLink())
        return StorageLoadNoFile{};

    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Checked once for both opening and reading. Without it, an empty or partial read would pass
    // for a corrupt config and could be replaced by an empty one.
    if (file.error() != QFileDevice::NoError) {
        const QString message = QStringLiteral("Failed to read config file: ") + file.errorString();
        logError(message);
        return StorageLoadFailure{message, std::nullopt};
    }
    file.close();

    const auto document = parseJsonDocument(bytes);
    AppSavedData::Skipped skipped;
    // A parse error is put into the result type of the decoder, so the code below handles both
    // kinds of failure in one way.
    auto current = document ? AppSavedData::fromJson(*document, &skipped)
                            : std::expected<AppSavedData, json::DecodeError>(std::unexpect, document.error());
    if (current) {
        logSkipped(skipped.sessions, "session");
        logSkipped(skipped.tunnels, "tunnel");
        logSkipped(skipped.sites, "site");
        // Taken now because the next statement moves the data away and the migration overwrites
        // its version.
        const qint64 version = current->schemaVersion;
        StorageLoadSuccess success{runMigrationChain(std::move(*current)),
                                   version < AppSavedData::currentSchemaVersion, std::nullopt};

        // The next save drops what this version could not read or does not know: keep the
        // file as it was beside it first, and leave it alone when that copy can't be made.
        const bool newer = version > AppSavedData::currentSchemaVersion;
        if (skipped.any() || newer) {
            // A newer schema takes precedence when records were skipped as well: version 99 gives
            // "_schema99_".
            const QString marker = newer ? QStringLiteral("_schema%1_").arg(version) : QStringLiteral("_unreadable_");
            success.backupPath = copyAside(path, marker);
            if (!success.backupPath) {
                const QString message =
                    newer ? QStringLiteral("Config %1 was written with the newer schema v%2 and could not be "
                                           "backed up; it is left untouched.")
                                .arg(path, QString::number(version))
                          : QStringLiteral("Config %1 holds unreadable records and could not be backed up; it is "
                                           "left untouched.")
                                .arg(path);
                logError(message);
                return StorageLoadFailure{message, std::nullopt};
            }
            logWarning((newer ? QStringLiteral("Config of newer schema v%1 backed up to: ").arg(version)
                              : QStringLiteral("Config with unreadable records backed up to: "))
                       + QFileInfo(*success.backupPath).fileName());
        }
        return success;
    }

    // Tried only after the current layout failed. If the text was not JSON at all, both results
    // carry the same parse error.
    auto legacy = document ? LegacyAppSavedDataV1::fromJson(*document)
                           : std::expected<LegacyAppSavedDataV1, json::DecodeError>(std::unexpect, document.error());
    if (legacy) {
        AppSavedData data = migrateToV7(migrateToV3(convertLegacyV1(*legacy)));
        data.schemaVersion = AppSavedData::currentSchemaVersion;
        logInfo(QStringLiteral("Migrated legacy config to schema v%1.").arg(AppSavedData::currentSchemaVersion));
        return StorageLoadSuccess{std::move(data), true, std::nullopt};
    }

    const auto backup = backupUnreadable(path);
    const QString message = QStringLiteral("Failed to load config from ") + path
                            + QStringLiteral("\n\nCurrent schema error:\n") + describeDecodingError(current.error())
                            + QStringLiteral("\n\nLegacy schema error:\n") + describeDecodingError(legacy.error());
    logError(message);
    // The file is emptied only once its copy exists; otherwise it stays as it is. The load counts
    // as failed either way, and the path of the copy goes to the caller.
    if (backup) {
        logWarning(QStringLiteral("Corrupt config backed up to: ") + QFileInfo(*backup).fileName());
        writeEmptyConfig(path);
    }
    return StorageLoadFailure{message, backup};
}

std::optional<QString> StorageManager::copyAside(const QString &filePath, const QString &marker)
{
    const QFileInfo info(filePath);
    // A time such as 10:15:30 becomes 10-15-30, which keeps colons out of the file name.
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).replace(u':', u'-');
    const QString stem = info.absolutePath() + u'/' + info.completeBaseName() + marker + time;

    QFile source(filePath);
    if (!source.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("Failed to create backup for unreadable config: ") + source.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = source.readAll();
    // The same file loaded again within the second already has its copy; another file that
    // was set aside in that second keeps its own, and this one takes the next free name.
    QString lastError;
    // The first attempt has no number, the following ones end in "-2" to "-100".
    for (int n = 1; n <= 100; ++n) {
        const QString copyPath = stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".json");
        if (QFileInfo::exists(copyPath)) {
            QFile existing(copyPath);
            if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
                return copyPath;
            // The name holds other content, or content that can't be read, so it is not reused.
            continue;
        }
        auto copied = AtomicFile::createExclusive(copyPath, bytes);
        if (copied)
            return copyPath;
        lastError = copied.error();
        // If the name exists now, someone created it after the check above, and the loop moves on
        // to the next number.
        if (!QFileInfo::exists(copyPath))
            break; // not a name taken meanwhile: the copy itself failed
    }
    // No error text means that every attempt met a name already in use.
    logError(QStringLiteral("Failed to create backup for unreadable config: ")
             + (lastError.isEmpty() ? QStringLiteral("no free name for the copy") : lastError));
    return std::nullopt;
}

std::optional<QString> StorageManager::backupUnreadable(const QString &filePath)
{
    return copyAside(filePath, QStringLiteral("_unreadable_"));
}

void StorageManager::writeEmptyConfig(const QString &filePath)
{
    // A failure is only a warning here: the copy has already been made, and load reports its
    // failure regardless.
    if (auto written = AtomicFile::replace(filePath, tempPathFor(filePath), AppSavedData{}.encode()); !written)
        logWarning(QStringLiteral("Could not write replacement empty config: ") + written.error());
}

} // namespace obre
