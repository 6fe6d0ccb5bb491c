#include "WeakenRequest.h"

#include <QMessageBox>
#include <QPushButton>

namespace obre {

QMessageBox *presentWeakenAlert(QWidget *parent, const WeakenRequest &request, std::function<void()> onConfirm,
                                std::function<void()> onCancel)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("WeakenSecurityAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Weaken Security Control?"));
    box->setText(QStringLiteral("Weaken Security Control?"));
    box->setInformativeText(request.consequence);
    auto *weaken = box->addButton(QStringLiteral("Weaken Setting"), QMessageBox::DestructiveRole);
    weaken->setObjectName(QStringLiteral("WeakenSettingButton"));
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::WindowModal);
    QObject::connect(box, &QMessageBox::finished, box, [box, weaken, onConfirm, onCancel](int) {
        if (box->clickedButton() == weaken)
            onConfirm();
        else
            onCancel();
    });
    box->open();
    return box;
}

} // namespace obre
