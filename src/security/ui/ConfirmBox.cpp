#include "ConfirmBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace obre {

TypedConfirmationDialog::TypedConfirmationDialog(const QString &title, const QString &message, const QString &phrase,
                                                 const QString &buttonTitle, QWidget *parent)
    : QDialog(parent)
    , m_phrase(phrase)
{
    setWindowTitle(title);
    setModal(true);
    setWindowModality(Qt::ApplicationModal);

    auto *headline = new QLabel(title, this);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    headline->setWordWrap(true);

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);

    auto *text = new QLabel(EnvironmentSafeguards::typedInformativeText(message, phrase), this);
    text->setWordWrap(true);
    text->setObjectName("informativeText");

    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(phrase);
    m_field->setFixedSize(250, 24);
    m_field->setObjectName("phraseField");

    auto *buttons = new QDialogButtonBox(this);
    m_confirm = buttons->addButton(buttonTitle, QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_confirm->setDefault(true);
    m_confirm->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &typed) {
        m_confirm->setEnabled(EnvironmentSafeguards::typedTextMatches(typed, m_phrase));
    });

    auto *column = new QVBoxLayout;
    column->addWidget(headline);
    column->addWidget(text);
    column->addWidget(m_field);
    auto *row = new QHBoxLayout;
    row->addWidget(icon);
    row->addLayout(column, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    m_field->setFocus();
}

bool TypedConfirmationDialog::confirmed() const
{
    return result() == QDialog::Accepted && EnvironmentSafeguards::typedTextMatches(m_field->text(), m_phrase);
}

namespace ConfirmBox {

namespace {

QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

// Always from the event loop, also when the caller is on the UI thread already.
void later(std::function<void()> work)
{
    QTimer::singleShot(0, qApp, std::move(work));
}

} // namespace

void requireTypedConfirmation(const QString &title, const QString &message, const QString &phrase,
                              const QString &buttonTitle, Action action)
{
    later([=] {
        TypedConfirmationDialog dialog(title, message, phrase, buttonTitle, dialogParent());
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (!dialog.confirmed()) {
            QMessageBox incorrect(QMessageBox::Information, QStringLiteral("Incorrect confirmation"),
                                  QStringLiteral("Incorrect confirmation"), QMessageBox::Ok, dialogParent());
            incorrect.setInformativeText(EnvironmentSafeguards::incorrectConfirmationText(phrase));
            incorrect.exec();
            return;
        }
        if (action)
            action();
    });
}

void confirm(const QString &title, const QString &message, const QString &buttonTitle, Action action)
{
    later([=] {
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, dialogParent());
        box.setInformativeText(message);
        box.setWindowModality(Qt::ApplicationModal);
        QPushButton *confirmButton = box.addButton(buttonTitle, QMessageBox::AcceptRole);
        QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(confirmButton);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == confirmButton && action)
            action();
    });
}

void ask(const SafeguardConfirmation &confirmation, Action action)
{
    if (confirmation.phrase)
        requireTypedConfirmation(confirmation.title, confirmation.message, *confirmation.phrase,
                                 confirmation.buttonTitle, std::move(action));
    else
        confirm(confirmation.title, confirmation.message, confirmation.buttonTitle, std::move(action));
}

} // namespace ConfirmBox

void confirmSessionDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm)
{
    ConfirmBox::ask(EnvironmentSafeguards::sessionDelete(environment, name), std::move(onConfirm));
}

void confirmGroupDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm)
{
    ConfirmBox::ask(EnvironmentSafeguards::groupDelete(environment, name), std::move(onConfirm));
}

void confirmSubgroupDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm)
{
    ConfirmBox::ask(EnvironmentSafeguards::subgroupDelete(environment, name), std::move(onConfirm));
}

void confirmFileDelete(EnvironmentID environment, const QString &name, ConfirmBox::Action onConfirm)
{
    ConfirmBox::ask(EnvironmentSafeguards::fileDelete(environment, name), std::move(onConfirm));
}

} // namespace obre
