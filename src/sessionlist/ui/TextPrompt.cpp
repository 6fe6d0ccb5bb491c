#include "sessionlist/ui/TextPrompt.h"

#include "sessionlist/ui/EditableTextField.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

std::optional<QString> promptForText(QWidget *parent, const QString &message, const QString &informative,
                                     const QString &text, const QString &placeholder, const QString &confirmTitle,
                                     QSize fieldSize)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(message);
    auto *layout = new QVBoxLayout(&dialog);
    // Names are the user's own text: shown as typed, never read as markup.
    auto *title = new QLabel(message);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto *detail = new QLabel(informative);
    detail->setTextFormat(Qt::PlainText);
    // A long explanation wraps at the field's width instead of stretching the dialog.
    const int wrapWidth = std::max(fieldSize.width(), 300);
    if (detail->fontMetrics().horizontalAdvance(informative) > wrapWidth) {
        detail->setWordWrap(true);
        detail->setMaximumWidth(wrapWidth);
    }
    layout->addWidget(detail);
    auto *field = new EditableTextField(text);
    field->setPlaceholderText(placeholder);
    field->setObjectName(QStringLiteral("promptField"));
    field->setFixedSize(fieldSize);
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox;
    QPushButton *confirm = buttons->addButton(confirmTitle, QDialogButtonBox::AcceptRole);
    confirm->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return field->text();
}

} // namespace obre
