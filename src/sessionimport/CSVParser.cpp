#include "sessionimport/CSVParser.h"

#include "core/BlankText.h"

#include <QHash>
#include <QSet>

namespace obre {

QStringList uniqueHeaderNames(const QStringList &names)
{
    // Every name as written is taken first, so a repeat's "_n" skips a name that stands
    // anywhere in the line ("host,host_1,host" gives host, host_1, host_2).
    QSet<QString> taken(names.cbegin(), names.cend());
    QHash<QString, int> seen;
    QStringList unique;
    unique.reserve(names.size());
    for (const QString &name : names) {
        int count = seen.value(name);
        if (count == 0) {
            seen.insert(name, 1);
            unique << name;
            continue;
        }
        QString candidate;
        do
            candidate = name + u'_' + QString::number(count++);
        while (taken.contains(candidate));
        seen.insert(name, count);
        taken.insert(candidate);
        unique << candidate;
    }
    return unique;
}

namespace CSVParser {

QStringList splitLine(QStringView line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

ParseResult parse(const QString &text)
{
    QList<QStringView> lines;
    for (QStringView piece : QStringView(text).split(u'\n')) {
        while (!piece.isEmpty() && piece.front() == u'\r')
            piece = piece.sliced(1);
        while (!piece.isEmpty() && piece.back() == u'\r')
            piece.chop(1);
        if (trimmedBlanks(piece).isEmpty())
            continue;
        lines << piece;
    }
    ParseResult result;
    if (lines.isEmpty()) {
        result.error = QString::fromLatin1(emptyFileMessage);
        return result;
    }
    QStringView header = lines.first();
    // A byte-order mark left by the file's reading is no part of the first column's name.
    if (header.startsWith(QChar(0xFEFF)))
        header = header.sliced(1);
    const QStringList fields = splitLine(header);
    if (fields.first().isEmpty()) {
        result.error = QString::fromLatin1(noColumnsMessage);
        return result;
    }
    result.headers = uniqueHeaderNames(fields);
    result.rows.reserve(lines.size() - 1);
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QStringList values = splitLine(lines[l]);
        QHash<QString, QString> row;
        row.reserve(result.headers.size());
        for (qsizetype i = 0; i < result.headers.size(); ++i)
            row.insert(result.headers[i], i < values.size() ? trimBlanks(values[i]) : QString());
        result.rows << std::move(row);
    }
    result.rowCount = result.rows.size();
    return result;
}

QString templateText()
{
    return QStringLiteral("display_name,host,port,username,environment,subgroup\n"
                          "prod-api-1,10.0.1.15,22,ubuntu,PROD,Backend\n"
                          "prod-db-1,10.0.1.20,22,postgres,PROD,Backend\n"
                          "staging-web-1,10.0.2.11,22,ubuntu,STAGING,Frontend\n"
                          "dev-box-1,192.168.1.30,22,administrator,DEV,Lab");
}

QString templateFileName()
{
    return QStringLiteral("obre_ssh_import_template.csv");
}

} // namespace CSVParser
} // namespace obre
