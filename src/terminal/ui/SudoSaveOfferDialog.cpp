#include "terminal/ui/SudoSaveOfferDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

SudoSaveOfferDialog::SudoSaveOfferDialog(const SudoPromptFiller::Scope &scope, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Save sudo password?"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(tr("Save sudo password?"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *text = new QLabel(tr("Store the sudo password for %1@%2 in the keyring so OBRE can fill it with your "
                               "password next time. It is kept separate from your SSH credential.")
                                .arg(scope.user, scope.host),
                            this);
    text->setWordWrap(true);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(tr("sudo password"));
    m_password->setFixedSize(240, 24);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(tr("Not Now"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(m_password);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    m_password->setFocus();
}

void SudoSaveOfferDialog::offer(QWidget *view, const SudoPromptFiller::Scope &scope,
                                std::function<void(const std::optional<QString> &password)> answer)
{
    QWidget *window = view ? view->window() : nullptr;
    if (!window || !window->isVisible())
        return;
    auto *dialog = new SudoSaveOfferDialog(scope, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    const QPointer<SudoSaveOfferDialog> guard(dialog);
    connect(dialog, &QDialog::finished, dialog, [guard, answer = std::move(answer)](int result) {
        if (!guard)
            return;
        if (result == QDialog::Accepted)
            answer(guard->passwordField()->text());
        else
            answer(std::nullopt);
        guard->passwordField()->clear();
    });
    dialog->open();
}

} // namespace obre

#include "moc_SudoSaveOfferDialog.cpp"
