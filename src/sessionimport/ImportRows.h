#pragma once

#include "core/EnumTable.h"
#include "model/EnvironmentID.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>

namespace obre {

// The result of a row's checks: errors keep it out of the import, warnings do not.
struct ImportRowStatus {
    QStringList errors;
    QStringList warnings;
    bool isDuplicate = false;
    bool operator==(const ImportRowStatus &) const = default;
};

// One candidate session of a bulk import, as the user reviews and edits it.
struct ImportPreviewRow {
    QUuid id = QUuid::createUuid();
    QString displayName;
    QString host;
    QString portStr;
    QString username;
    QString rawEnvironment;
    QString subgroup;
    ImportRowStatus status;
    std::optional<QUuid> duplicateMatchId;

    // The port text read as a whole number; 22 when empty or unreadable (no range check).
    qint64 port() const;
    // The display name, or the host when it is blank.
    QString resolvedName() const;
    bool isValid() const { return status.errors.isEmpty(); }
    bool operator==(const ImportPreviewRow &) const = default;
};

enum class DuplicateHandling { skip, createNew, update };
inline constexpr EnumTable duplicateHandlings{std::array{
    EnumEntry{DuplicateHandling::skip, "Skip Duplicates"},
    EnumEntry{DuplicateHandling::createNew, "Create New"},
    EnumEntry{DuplicateHandling::update, "Update Existing"},
}};

enum class ImportTargetField { displayName, host, port, username, environment, subgroup };
inline constexpr EnumTable importTargetFields{std::array{
    EnumEntry{ImportTargetField::displayName, "Display Name"},
    EnumEntry{ImportTargetField::host, "Host / IP"},
    EnumEntry{ImportTargetField::port, "Port"},
    EnumEntry{ImportTargetField::username, "Username"},
    EnumEntry{ImportTargetField::environment, "Environment"},
    EnumEntry{ImportTargetField::subgroup, "Subgroup"},
}};
inline constexpr auto allImportTargetFields = importTargetFields.values();

enum class ImportWizardStep { upload, mapping, defaults, preview, confirm, result };
inline constexpr EnumTable importWizardSteps{std::array{
    EnumEntry{ImportWizardStep::upload, "upload", "Upload"},
    EnumEntry{ImportWizardStep::mapping, "mapping", "Map"},
    EnumEntry{ImportWizardStep::defaults, "defaults", "Defaults"},
    EnumEntry{ImportWizardStep::preview, "preview", "Review"},
    EnumEntry{ImportWizardStep::confirm, "confirm", "Confirm"},
    EnumEntry{ImportWizardStep::result, "result", "Done"},
}};
inline constexpr auto allImportWizardSteps = importWizardSteps.values();

// An environment named by its alias ("prod", "Production", "uat", "d" …); none otherwise.
std::optional<EnvironmentID> normalizeImportEnvironment(const QString &text);

// The checks of one CSV row, in the order host, port, environment; a missing user name warns.
// Host and user name also pass the checks every value given to ssh passes.
ImportRowStatus validateImportRow(const ImportPreviewRow &row);

// The row groups both imports count: rows without errors, rows with errors, rows without
// errors that repeat a saved session, and the rows an import takes under a duplicate choice.
QList<ImportPreviewRow> validImportRows(const QList<ImportPreviewRow> &rows);
QList<ImportPreviewRow> failingImportRows(const QList<ImportPreviewRow> &rows);
QList<ImportPreviewRow> duplicateImportRows(const QList<ImportPreviewRow> &rows);
QList<ImportPreviewRow> importableRows(const QList<ImportPreviewRow> &rows, DuplicateHandling mode);

// A decimal whole number with an optional sign, within 64 bits; none otherwise.
std::optional<qint64> parseWholeNumber(const QString &text);

} // namespace obre
