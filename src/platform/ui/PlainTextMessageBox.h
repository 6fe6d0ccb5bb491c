#pragma once

class QMessageBox;
class QString;
class QWidget;

namespace obre {

// Makes a message box show its text and its informative text as plain text: they carry names
// of hosts, sessions and groups, which are never markup. Call it after setInformativeText().
void showAsPlainText(QMessageBox &box);

// A warning over `parent`'s window with one OK button, its text plain (it names paths and
// hosts), gone when closed. Shown at once; returned for tests that look for it by name.
QMessageBox *showPlainWarning(QWidget *parent, const QString &title, const QString &text, const QString &objectName);

} // namespace obre
