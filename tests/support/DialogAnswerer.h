#pragma once

#include "model/ui/TypedConfirmationDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace obre::test {

// Answers the modal dialogs while it lives: types `text` into typed confirmations, and in
// message boxes clicks the button titled `text` or else closes them, noting the title of each.
class DialogAnswerer {
public:
    explicit DialogAnswerer(QString text)
        : m_text(std::move(text))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    QStringList titles;
    // The texts shown in each typed confirmation, its labels joined by line breaks.
    QStringList messages;

private:
    void poll()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || dialog == m_last)
            return;
        m_last = dialog;
        if (auto *typed = qobject_cast<TypedConfirmationDialog *>(dialog)) {
            titles << typed->windowTitle();
            QStringList shown;
            for (const QLabel *label : typed->findChildren<QLabel *>())
                shown << label->text();
            messages << shown.join(QLatin1Char('\n'));
            QTest::keyClicks(typed->field(), m_text);
            QTest::keyClick(typed->field(), Qt::Key_Return);
        } else if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            titles << box->text();
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == m_text) {
                    button->click();
                    return;
                }
            }
            box->accept();
        }
    }

    QString m_text;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

} // namespace obre::test
