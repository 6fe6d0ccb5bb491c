#pragma once

#include "core/EnumTable.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace obre {

// How far a figure a view displays can be trusted.
enum class DataTruthStatus { verified, partial, missing, mismatch, stale, unavailable };

inline constexpr EnumTable dataTruthStatuses{std::array{
    EnumEntry{DataTruthStatus::verified, "verified", "Verified"},
    EnumEntry{DataTruthStatus::partial, "partial", "Partial"},
    EnumEntry{DataTruthStatus::missing, "missing", "Missing"},
    EnumEntry{DataTruthStatus::mismatch, "mismatch", "Mismatch"},
    EnumEntry{DataTruthStatus::stale, "stale", "Stale"},
    EnumEntry{DataTruthStatus::unavailable, "unavailable", "Unavailable"},
}};

// The dim grey of unavailable figures and of the provenance note.
inline constexpr const char *dataTruthDimGrey = "#6E6E6E";

QList<DataTruthStatus> allDataTruthStatuses();
QString toRaw(DataTruthStatus status);
std::optional<DataTruthStatus> dataTruthStatusFromRaw(const QString &raw);
QString label(DataTruthStatus status);
QString colourHex(DataTruthStatus status);
QString symbolName(DataTruthStatus status);

size_t qHash(DataTruthStatus status, size_t seed = 0);

// Where a displayed figure came from and the verdict on it.
struct DataTruthSource {
    QString label;
    std::optional<QString> detail;
    DataTruthStatus status = DataTruthStatus::unavailable;
    std::optional<QString> command;
    std::optional<QDateTime> updatedAt;

    bool operator==(const DataTruthSource &) const = default;
};

size_t qHash(const DataTruthSource &source, size_t seed = 0);

// A clock time in the user's locale with hours, minutes and seconds, never a date; one format
// for the whole process, worked out on first use.
QString provenanceClockTime(const QDateTime &when);

} // namespace obre
