#pragma once

#include <QString>
#include <QWidget>

namespace obre {

// A plain widget painted by its style sheet, which addresses it by its object name.
inline QWidget *styledBox(const QString &objectName, const QString &styleSheet, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(styleSheet);
    return box;
}

} // namespace obre
