#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// How the drill-down parsers read probe text: lines split at line feeds only, fields are the
// runs of non-white-space, numbers are whole C-locale texts or nothing.
namespace obre::drilldown {

QList<QStringView> lines(QStringView text);
QList<QStringView> nonEmptyLines(QStringView text);
QList<QStringView> fields(QStringView line);
// Blanks (spaces, tabs and other space separators) off both ends; line breaks stay.
QStringView trimBlanks(QStringView text);
std::optional<double> number(QStringView text);
std::optional<qint64> integer(QStringView text);

} // namespace obre::drilldown
