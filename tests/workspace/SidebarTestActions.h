#pragma once

#include "DialogAnswerer.h"
#include "sessionlist/ui/SessionListPanel.h"

#include <QMenu>

namespace obre::test {

// Runs the item of the row's menu with that text; false when there is none.
inline bool choose(SessionListPanel &panel, int row, const QString &text)
{
    QMenu menu;
    panel.fillRowMenu(menu, row);
    for (QAction *action : menu.actions()) {
        if (action->text() == text) {
            action->trigger();
            return true;
        }
    }
    return false;
}

} // namespace obre::test
