#include "platform/ui/PlainTextMessageBox.h"

#include <QLabel>
#include <QMessageBox>

namespace obre {

void showAsPlainText(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    // The text format reaches the main text only; the informative label keeps its own.
    for (QLabel *label : box.findChildren<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

QMessageBox *showPlainWarning(QWidget *parent, const QString &title, const QString &text, const QString &objectName)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setObjectName(objectName);
    showAsPlainText(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->show();
    return box;
}

} // namespace obre
