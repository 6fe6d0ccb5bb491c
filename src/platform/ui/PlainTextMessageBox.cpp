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

} // namespace obre
