#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace obre {

// Blanks: the tab and the Unicode space separators; line breaks are not blanks.
bool isBlank(QChar c);
// Without the blanks at both ends.
QStringView trimmedBlanks(QStringView text);
QString trimBlanks(const QString &text);
// Without the spaces and tabs at both ends (only those two characters).
QString trimSpacesAndTabs(const QString &text);

} // namespace obre
