#pragma once

class QMessageBox;

namespace obre {

// Makes a message box show its text and its informative text as plain text: they carry names
// of hosts, sessions and groups, which are never markup. Call it after setInformativeText().
void showAsPlainText(QMessageBox &box);

} // namespace obre
