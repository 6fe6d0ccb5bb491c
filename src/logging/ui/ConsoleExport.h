#pragma once

class QWidget;

namespace obre {
class AppLogger;
}

namespace obre::ConsoleExport {

// Saves every stored console line to a text file chosen in a save dialog.
void exportLogs(QWidget *parent, const AppLogger &logger);
// Saves the lines of the security source, or tells the user there are none.
void exportSecurityLogs(QWidget *parent, const AppLogger &logger);

} // namespace obre::ConsoleExport
