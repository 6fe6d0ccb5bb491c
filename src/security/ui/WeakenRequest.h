#pragma once

#include <QString>
#include <QUuid>

#include <functional>

class QMessageBox;
class QWidget;

namespace obre {

// A protection about to be switched off, waiting for the operator's confirmation.
struct WeakenRequest {
    QUuid id = QUuid::createUuid();
    QString settingName;
    QString consequence;
    std::function<void()> apply;
};

// Shows "Weaken Security Control?" over the parent with the request's consequence; runs
// onConfirm after "Weaken Setting" and onCancel otherwise. Returns at once (window-modal).
QMessageBox *presentWeakenAlert(QWidget *parent, const WeakenRequest &request, std::function<void()> onConfirm,
                                std::function<void()> onCancel);

} // namespace obre
