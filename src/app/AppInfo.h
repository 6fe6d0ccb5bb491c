#pragma once

#include <QString>
#include <QStringList>

namespace obre {

// "Version <short> (<build>)", with "1.0" and "1" standing in for values the build lacks.
QString appVersionText(const QString &shortVersion, const QString &build);
// The running program's version text.
QString appVersionText();
// The program's short version ("" when the build set none).
QString appShortVersion();

// The line written for a fatal uncaught exception: prefix, name, reason ("<nil>" when absent)
// and details, then "Stack:" and one indented line per frame.
QString uncaughtExceptionLine(const QString &name, const QString *reason, const QString &details,
                              const QStringList &stack);

// Makes logUncaughtException the process's handler for exceptions nobody catches.
void installUncaughtExceptionLogger();
// Writes the line of the exception being handled (its type, text and call stack) to standard
// output and to the console log, then ends the process as the runtime demands.
[[noreturn]] void logUncaughtException();

// Records "app_launched" in the audit log: once for each main window that comes on screen.
void recordAppLaunched();

} // namespace obre
