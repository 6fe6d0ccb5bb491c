#pragma once

#include <QIcon>
#include <QString>

class QAction;
class QMenu;

namespace obre {

// Adds an item whose title (and symbol, when given) is drawn in the system red, for actions
// that delete.
QAction *addDestructiveAction(QMenu &menu, const QString &title, const QString &symbol = {});

} // namespace obre
