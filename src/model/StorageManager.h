#pragma once

#include "core/JsonReader.h"
#include "model/AppSavedData.h"
#include "model/LegacyConfig.h"

#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace obre {

struct StorageLoadSuccess {
    AppSavedData data; // always of the current schema
    bool migratedFromLegacy = false;
    // Where the file was copied before the next save changes it: it held records that
    // could not be read, or it came from a newer schema.
    std::optional<QString> backupPath;
};

struct StorageLoadFailure {
    QString message;
    std::optional<QString> backupPath; // the copy of the unreadable file, when one was made
};

struct StorageLoadNoFile {};

using StorageLoadResult = std::variant<StorageLoadSuccess, StorageLoadFailure, StorageLoadNoFile>;

// Finds the folder "OBRE", loads "obre_config.json" (bringing older schemas up to date and
// setting an unreadable file aside) and saves it whole through a temporary file.
class StorageManager {
public:
    static inline const QString defaultFileName = QStringLiteral("obre_config.json");

    // `directory` replaces the application's folder (tests and benchmarks).
    explicit StorageManager(QString fileName = defaultFileName, QString directory = {});

    QString fileName() const { return m_fileName; }

    // The folder, created (mode 0700) when missing; nothing when the system names none.
    std::optional<QString> configDirectory() const;

    StorageLoadResult load() const;
    // Writes the whole record; false (and logged) when the old file was kept.
    bool save(const AppSavedData &data) const;

    // Copies an unreadable file beside itself as "<name>_unreadable_<time>.json".
    static std::optional<QString> backupUnreadable(const QString &filePath);
    // Replaces the file by an empty configuration of the current schema.
    static void writeEmptyConfig(const QString &filePath);
    static QString describeDecodingError(const json::DecodeError &error) { return error.codingPathDescription(); }

    // Schema steps: pure functions on values, logging nothing.
    static AppSavedData migrateToV3(AppSavedData data);
    static Session regroupSessionForV3(Session session, const QSet<QString> &environmentNames);
    static AppSavedData migrateToV7(AppSavedData data);
    static AppSavedData convertLegacyV1(const LegacyAppSavedDataV1 &legacy);

private:
    static std::optional<QString> copyAside(const QString &filePath, const QString &marker);

    QString m_fileName;
    QString m_directory;
};

} // namespace obre
