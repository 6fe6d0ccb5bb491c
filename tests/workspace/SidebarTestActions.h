#pragma once

#include "model/ui/TypedConfirmationDialog.h"
#include "workspace/ui/SessionListPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace obre::test {

// While it lives, answers the confirmations that show: types `text` into a typed
// confirmation, or clicks the button titled `text` of a plain one. Keeps their titles.
struct DialogAnswer {
    explicit DialogAnswer(QString text)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, text] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *typed = qobject_cast<TypedConfirmationDialog *>(modal)) {
                titles << typed->windowTitle();
                QTest::keyClicks(typed->field(), text);
                QTest::keyClick(typed->field(), Qt::Key_Return);
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                titles << box->windowTitle();
                for (QAbstractButton *button : box->buttons()) {
                    if (button->text() == text) {
                        button->click();
                        return;
                    }
                }
                box->reject();
            }
        });
        timer.start();
    }
    QTimer timer;
    QStringList titles;
};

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
