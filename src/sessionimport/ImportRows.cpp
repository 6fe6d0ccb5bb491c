#include "sessionimport/ImportRows.h"

#include "security/ArgumentValidator.h"
#include "core/BlankText.h"
#include "sessionimport/CSVParser.h"

#include <functional>
#include <limits>

namespace obre {

std::optional<qint64> parseWholeNumber(const QString &text)
{
    QStringView digits = text;
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.sliced(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Accumulate toward the sign so that the most negative value still fits.
        if (negative) {
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    return value;
}

qint64 ImportPreviewRow::port() const
{
    return parseWholeNumber(trimBlanks(portStr)).value_or(22);
}

QString ImportPreviewRow::resolvedName() const
{
    const QString name = trimBlanks(displayName);
    return name.isEmpty() ? trimBlanks(host) : name;
}

std::optional<EnvironmentID> normalizeImportEnvironment(const QString &text)
{
    static const std::array<std::pair<EnvironmentID, QStringList>, 3> aliases{{
        {EnvironmentID::dev,
         {QStringLiteral("dev"), QStringLiteral("development"), QStringLiteral("sandbox"), QStringLiteral("test"), QStringLiteral("local"), QStringLiteral("d")}},
        {EnvironmentID::staging, {QStringLiteral("staging"), QStringLiteral("stage"), QStringLiteral("preprod"), QStringLiteral("uat"), QStringLiteral("qa"), QStringLiteral("s")}},
        {EnvironmentID::prod, {QStringLiteral("prod"), QStringLiteral("production"), QStringLiteral("live"), QStringLiteral("p")}},
    }};
    const QString key = text.trimmed().toLower();
    for (const auto &[environment, names] : aliases)
        if (names.contains(key))
            return environment;
    return std::nullopt;
}

ImportRowStatus validateImportRow(const ImportPreviewRow &row)
{
    ImportRowStatus status;
    const QString host = trimBlanks(row.host);
    if (host.isEmpty())
        status.errors << QStringLiteral("Host is required");
    else if (auto checked = ArgumentValidator::host(host); !checked)
        status.errors << checked.error().description();

    if (const QString port = trimBlanks(row.portStr); !port.isEmpty()) {
        if (const std::optional<qint64> number = parseWholeNumber(port); !number)
            status.errors << QStringLiteral("Port '") + port + QStringLiteral("' is not a number");
        else if (*number < 1 || *number > 65535)
            status.errors << QStringLiteral("Port ") + QString::number(*number)
                    + QStringLiteral(" out of range (1\u201365535)");
    }

    if (const QString environment = trimBlanks(row.rawEnvironment);
        !environment.isEmpty() && !normalizeImportEnvironment(environment))
        status.errors << QStringLiteral("Unknown environment '") + environment
                + QStringLiteral("' \u2014 expected DEV, STAGING, or PROD");

    const QString user = trimBlanks(row.username);
    if (user.isEmpty())
        status.warnings << QStringLiteral("No username set");
    else if (auto checked = ArgumentValidator::user(user); !checked)
        status.errors << checked.error().description();
    return status;
}

namespace {

QList<ImportPreviewRow> rowsWhere(const QList<ImportPreviewRow> &rows, const std::function<bool(const ImportPreviewRow &)> &keep)
{
    QList<ImportPreviewRow> kept;
    for (const ImportPreviewRow &row : rows)
        if (keep(row))
            kept << row;
    return kept;
}

} // namespace

QList<ImportPreviewRow> validImportRows(const QList<ImportPreviewRow> &rows)
{
    return rowsWhere(rows, [](const ImportPreviewRow &row) { return row.isValid(); });
}

QList<ImportPreviewRow> failingImportRows(const QList<ImportPreviewRow> &rows)
{
    return rowsWhere(rows, [](const ImportPreviewRow &row) { return !row.isValid(); });
}

QList<ImportPreviewRow> duplicateImportRows(const QList<ImportPreviewRow> &rows)
{
    return rowsWhere(rows, [](const ImportPreviewRow &row) { return row.isValid() && row.status.isDuplicate; });
}

QList<ImportPreviewRow> importableRows(const QList<ImportPreviewRow> &rows, DuplicateHandling mode)
{
    return rowsWhere(rows, [mode](const ImportPreviewRow &row) {
        return row.isValid() && (!row.status.isDuplicate || mode != DuplicateHandling::skip);
    });
}

} // namespace obre
