#include "model/ui/TypedConfirmationDialog.h"

#include "model/ConfirmationTexts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace obre {

TypedConfirmationDialog::TypedConfirmationDialog(const QString &title, const QString &message,
                                                 const QString &expectedText, const QString &confirmTitle,
                                                 QWidget *parent)
    : QDialog(parent)
    , m_expected(expectedText)
{
    setWindowTitle(title);

    auto *icon = new QLabel(this);
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(extent, extent));
    icon->setAlignment(Qt::AlignTop);

    auto *headline = new QLabel(title, this);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    headline->setWordWrap(true);
    headline->setTextFormat(Qt::PlainText);

    auto *informative = new QLabel(ConfirmationTexts::typedMessage(message, expectedText), this);
    informative->setWordWrap(true);
    informative->setTextFormat(Qt::PlainText);
    informative->setObjectName(QStringLiteral("informativeText"));

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("confirmationField"));
    m_field->setPlaceholderText(expectedText);
    m_field->setFixedSize(250, 24);

    auto *buttons = new QDialogButtonBox(this);
    m_confirm = buttons->addButton(confirmTitle, QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_confirm->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *text = new QVBoxLayout;
    text->addWidget(headline);
    text->addWidget(informative);
    text->addWidget(m_field);
    auto *row = new QHBoxLayout;
    row->addWidget(icon);
    row->addLayout(text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);

    m_field->setFocus();
}

QString TypedConfirmationDialog::typedText() const
{
    return m_field->text();
}

bool TypedConfirmationDialog::confirmed() const
{
    return result() == QDialog::Accepted && ConfirmationTexts::typedTextMatches(m_field->text(), m_expected);
}

bool TypedConfirmationDialog::submittedWrong() const
{
    return result() == QDialog::Accepted && !ConfirmationTexts::typedTextMatches(m_field->text(), m_expected);
}

} // namespace obre

#include "moc_TypedConfirmationDialog.cpp"
