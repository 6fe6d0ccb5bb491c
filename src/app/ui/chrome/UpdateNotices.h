#pragma once

class QMainWindow;

namespace obre {

class Updater;

// Puts "Check for Updates…" after the About item of the window's application menu (enabled
// while a check may start) and tells the user what a check found: a newer version with its
// notes and a link to its page; for a check the user asked for, also that OBRE is up to date
// or why the check failed. Then starts one quiet check.
void installUpdater(QMainWindow &window, Updater &updater);

} // namespace obre
