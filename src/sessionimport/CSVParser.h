#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace obre {

// Comma-separated text of hosts: one header line, then one row per line. Pure functions.
namespace CSVParser {

struct ParseResult {
    QStringList headers; // unique, in file order
    QList<QHash<QString, QString>> rows;
    qsizetype rowCount = 0;
    std::optional<QString> error;
};

inline constexpr auto emptyFileMessage = "The CSV file is empty.";
inline constexpr auto noColumnsMessage = "Could not detect CSV columns. Ensure the file uses comma-separated values.";

ParseResult parse(const QString &text);
// Fields of one line; quotes group commas, a doubled quote inside quotes is one quote.
QStringList splitLine(QStringView line);

// The file "Download Template" writes, and the name offered for it.
QString templateText();
QString templateFileName();

} // namespace CSVParser

// The n-th repeat of a name becomes name_n (exact comparison).
QStringList uniqueHeaderNames(const QStringList &names);

} // namespace obre
