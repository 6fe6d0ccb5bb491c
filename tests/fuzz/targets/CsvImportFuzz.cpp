// A comma-separated file of hosts handed to the bulk import.
#include "FuzzTarget.h"
#include "sessionimport/CSVParser.h"

#include <QSet>

namespace obre::fuzz::csv_import {

// Refusing a file is a valid outcome; the checks ask that a refusal carries no rows and that an
// accepted table agrees with itself.
Verdict fuzzOne(const uint8_t *data, size_t size)
{
    // Bytes that are not UTF-8 become replacement characters, so no input is turned away before
    // the parser sees it.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const CSVParser::ParseResult result = CSVParser::parse(text);
    if (result.error) {
        if (!result.rows.isEmpty() || result.rowCount != 0)
            return QStringLiteral("a file refused (%1) still gives rows").arg(*result.error);
        return {};
    }
    if (result.headers.isEmpty())
        return QStringLiteral("a file read without columns");
    // The set drops repeats: headers a,b,a leave 2 names against 3 columns and fail.
    if (QSet<QString>(result.headers.cbegin(), result.headers.cend()).size() != result.headers.size())
        return QStringLiteral("two columns of one name: %1").arg(result.headers.join(u','));
    if (result.rowCount != result.rows.size())
        return QStringLiteral("%1 rows counted, %2 read").arg(result.rowCount).arg(result.rows.size());
    // A row may lack a column, but may not bring a key that the headers do not have.
    for (const auto &row : result.rows)
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            if (!result.headers.contains(it.key()))
                return QStringLiteral("a value under \"%1\", which is no column").arg(it.key());
    // The template the import offers reads as a file of its own.
    if (CSVParser::parse(CSVParser::templateText()).error)
        return QStringLiteral("the template does not read");
    return {};
}

} // namespace obre::fuzz::csv_import

OBRE_FUZZ_TARGET(csv_import)
