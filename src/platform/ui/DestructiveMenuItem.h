#pragma once

#include <QIcon>
#include <QString>

class QAction;
class QMenu;

namespace obre {

// Adds an item whose title (and symbol, when given) is drawn in the system red, for actions
// that delete.
QAction *addDestructiveAction(QMenu &menu, const QString &title, const QString &symbol = {});
// The same for an action made elsewhere: it joins the menu drawn in red, its symbol too.
void addDestructiveAction(QMenu &menu, QAction *action, const QString &symbol = {});

} // namespace obre
