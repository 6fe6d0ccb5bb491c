#include "LocalAuthDialog.h"

#include "core/BackgroundPool.h"
#include "platform/LoginPassword.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <memory>

namespace obre {

LocalAuthDialog::LocalAuthDialog(const QString &reason, Verifier verifier, QWidget *parent)
    : QDialog(parent)
    , m_verifier(std::move(verifier))
{
    setWindowTitle(QStringLiteral("Authentication Required"));

    m_reason = new QLabel(reason, this);
    m_reason->setObjectName(QStringLiteral("reason"));
    m_reason->setWordWrap(true);
    m_reason->setTextFormat(Qt::PlainText);

    auto *prompt = new QLabel(QStringLiteral("Enter your password to allow this."), this);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("Password"));

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->hide();

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(m_password, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!text.isEmpty()); });
    connect(m_buttons, &QDialogButtonBox::accepted, this, &LocalAuthDialog::submit);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &LocalAuthDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_reason);
    layout->addWidget(prompt);
    layout->addWidget(m_password);
    layout->addWidget(m_error);
    layout->addWidget(m_buttons);
    setMinimumWidth(360);
}

LocalAuthDialog::~LocalAuthDialog()
{
    if (!m_settled) {
        m_settled = true;
        emit settled(m_checking ? LocalAuthResult::Refused : LocalAuthResult::Cancelled);
    }
}

void LocalAuthDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The prompt comes up as its window opens a tab, which hands the keyboard to that tab on
    // its next turn: the prompt takes the keyboard after it, or what the user types is lost.
    QTimer::singleShot(0, this, &LocalAuthDialog::takeKeyboard);
    if (!m_followsFocus) {
        m_followsFocus = true;
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &LocalAuthDialog::focusWindowChanged);
    }
}

void LocalAuthDialog::takeKeyboard()
{
    if (!isVisible() || !m_password->isEnabled())
        return;
    activateWindow();
    m_password->setFocus(Qt::ActiveWindowFocusReason);
}

// A click that opened the prompt (the second click of a double-click, under openbox) hands the
// window behind it the keyboard after the prompt took it. That window takes no typing while the
// prompt blocks it, so the prompt takes the keyboard back.
void LocalAuthDialog::focusWindowChanged(QWindow *focused)
{
    if (!focused || !isVisible() || focused == windowHandle())
        return;
    const QWidget *blocked = windowModality() == Qt::WindowModal && parentWidget() ? parentWidget()->window() : nullptr;
    const bool blocks = windowModality() == Qt::ApplicationModal || (blocked && blocked->windowHandle() == focused);
    if (blocks)
        QTimer::singleShot(0, this, &LocalAuthDialog::takeKeyboard);
}

void LocalAuthDialog::submit()
{
    if (m_checking || m_settled || m_password->text().isEmpty())
        return;
    m_checking = true;
    m_password->setEnabled(false);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    m_error->hide();

    QByteArray password = m_password->text().toUtf8();
    m_password->clear();
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        watcher->deleteLater();
        checked(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [verifier = m_verifier, password]() mutable {
        if (!verifier)
            return false;
        return verifier(password);
    }));
}

void LocalAuthDialog::checked(bool allowed)
{
    m_checking = false;
    if (m_settled)
        return;
    if (allowed) {
        settle(LocalAuthResult::Allowed);
        return;
    }
    if (++m_attempts >= kMaxAttempts) {
        settle(LocalAuthResult::Refused);
        return;
    }
    m_error->setText(QStringLiteral("Incorrect password. Try again."));
    m_error->show();
    emit wrongPassword();
    // The window's minimum height does not follow the wrapped reason, so a window that only
    // grew to that minimum would squeeze the reason and lose its first line: grow it to the
    // height its content needs at its width.
    layout()->activate();
    const int needed = layout()->totalHeightForWidth(width());
    if (height() < needed)
        resize(width(), needed);
    m_password->setEnabled(true);
    m_password->setFocus();
}

void LocalAuthDialog::reject()
{
    // While a check runs the answer is about to come; the user may still cancel.
    settle(LocalAuthResult::Cancelled);
}

void LocalAuthDialog::settle(LocalAuthResult result)
{
    if (m_settled)
        return;
    m_settled = true;
    m_outcome = result;
    if (result == LocalAuthResult::Allowed)
        QDialog::accept();
    else
        QDialog::reject();
    emit settled(result);
}

PasswordAuthenticator::PasswordAuthenticator(LocalAuthDialog::Verifier verifier)
    : m_verifier(std::move(verifier))
{
    if (!m_verifier) {
        m_verifier = [user = LoginPassword::currentUserName()](QByteArray &password) {
            return LoginPassword::verify(user, password);
        };
    }
}

QCoro::Task<LocalAuthResult> PasswordAuthenticator::authenticate(QString reason)
{
    QWidget *parent = QApplication::activeWindow();
    auto *dialog = new LocalAuthDialog(reason, m_verifier, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    // The answer travels through a promise rather than a signal of the dialog, so it still
    // arrives when the dialog is deleted first (closed with its parent window).
    auto promise = std::make_shared<QPromise<LocalAuthResult>>();
    QFuture<LocalAuthResult> answer = promise->future();
    promise->start();
    if (onWrongPassword)
        QObject::connect(dialog, &LocalAuthDialog::wrongPassword, dialog,
                         [told = onWrongPassword, reason] { told(reason); });
    QObject::connect(dialog, &LocalAuthDialog::settled, [promise](LocalAuthResult result) {
        promise->addResult(result);
        promise->finish();
    });
    dialog->open();
    auto awaited = co_await answer;
    co_return awaited;
}

} // namespace obre

#include "moc_LocalAuthDialog.cpp"
