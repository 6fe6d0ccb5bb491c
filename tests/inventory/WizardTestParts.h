#pragma once

#include "SaveShot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace obre::test {

// The picture once the layouts have taken the last changes in.
inline void shot(QWidget &widget, const QString &name)
{
    // Widgets put into shown layouts appear on the next turn of the loop.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    saveShot(widget, name);
}

// A label showing exactly that text is visible under root.
inline bool showsText(const QWidget *root, const QString &text)
{
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    return false;
}

} // namespace obre::test
