/*
 * Shows the phase of the identity state and turns button clicks into calls on it, keeping no
 * sign-in state of its own. Clicks do not change the panel directly: the identity state announces
 * a new phase or new diagnostics, and refresh() then derives text, visibility and enabled state
 * afresh. Only the expanding of the diagnostics text is handled between the widgets alone.
 */
#include "identity/ui/SignInPanel.h"

#include "identity/IdentityState.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

// The identity state is held by reference and must outlive the panel.
SignInPanel::SignInPanel(OBREIdentityState &identity, QWidget *parent)
    : QWidget(parent)
    , m_identity(identity)
    , m_status(new QLabel(this))
    , m_google(new QPushButton(QStringLiteral("Sign in with Google"), this))
    , m_microsoft(new QPushButton(QStringLiteral("Sign in with Microsoft"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_showDiagnostics(new QPushButton(QStringLiteral("Show diagnostics"), this))
    , m_copyDiagnostics(new QPushButton(QStringLiteral("Copy diagnostics"), this))
    , m_diagnostics(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("SignInPanel"));
    auto *title = new QLabel(QStringLiteral("OBRE"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(34);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText); // failure texts carry what the backend sent
    m_status->setAlignment(Qt::AlignCenter);
    m_diagnostics->setReadOnly(true);
    m_diagnostics->setVisible(false);
    // Being checkable makes the button emit toggled(bool), which is connected straight to the
    // text's visibility.
    m_showDiagnostics->setCheckable(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_google);
    buttons->addWidget(m_microsoft);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto *diagnosticsRow = new QHBoxLayout;
    diagnosticsRow->addStretch();
    diagnosticsRow->addWidget(m_showDiagnostics);
    diagnosticsRow->addWidget(m_copyDiagnostics);
    diagnosticsRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 48, 48, 48);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    layout->addLayout(diagnosticsRow);
    // Takes a share of the spare height when visible, so long diagnostics get room to be read.
    layout->addWidget(m_diagnostics, 1);
    layout->addStretch();

    connect(m_google, &QPushButton::clicked, this, [this] { m_identity.signIn(OBREOAuthProvider::google); });
    connect(m_microsoft, &QPushButton::clicked, this, [this] { m_identity.signIn(OBREOAuthProvider::microsoft); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_identity.cancelSignIn(); });
    connect(m_showDiagnostics, &QPushButton::toggled, m_diagnostics, &QWidget::setVisible);
    // Reads the text at the moment of the click, so copying works while the diagnostics are folded
    // away.
    connect(m_copyDiagnostics, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(m_identity.diagnostics()); });
    // Both signals may lead to the same full refresh, because it recomputes everything and can be
    // repeated without effect.
    connect(&identity, &OBREIdentityState::phaseChanged, this, &SignInPanel::refresh);
    connect(&identity, &OBREIdentityState::diagnosticsChanged, this, &SignInPanel::refresh);
    // Fills in the phase the identity state is already in, as no signal announces it.
    refresh();
}

// Returns what the label currently shows, which is the text set by the last refresh().
QString SignInPanel::statusText() const
{
    return m_status->text();
}

void SignInPanel::refresh()
{
    using Kind = OBREIdentityState::Phase::Kind;
    const auto &phase = m_identity.phase();
    QString status;
    // Where the text comes from depends on the phase: a message carried by the phase, a described
    // reason or failure, or a fixed sentence.
    switch (phase.kind) {
    case Kind::notConfigured:
        status = phase.message;
        break;
    case Kind::signedOut:
        status = OBREIdentityState::describe(phase.reason);
        break;
    case Kind::failed:
        status = phase.failure.description();
        break;
    case Kind::authenticating:
        status = QStringLiteral("Waiting for the browser…");
        break;
    case Kind::checking:
        status = QStringLiteral("Restoring your session…");
        break;
    case Kind::authenticated:
        status = QStringLiteral("Signed in.");
        break;
    }
    m_status->setText(status);
    // The two conditions differ on purpose of display: notConfigured leaves the provider buttons
    // visible but disabled, while authenticating hides them and shows Cancel in their place. In
    // the other phases, checking included, they are visible and enabled.
    const bool canSignIn = phase.kind != Kind::notConfigured && phase.kind != Kind::authenticating;
    m_google->setVisible(phase.kind != Kind::authenticating);
    m_microsoft->setVisible(phase.kind != Kind::authenticating);
    m_google->setEnabled(canSignIn);
    m_microsoft->setEnabled(canSignIn);
    m_cancel->setVisible(phase.kind == Kind::authenticating);
    // With no diagnostics there is nothing to unfold or copy, so both buttons disappear.
    const bool hasDiagnostics = !m_identity.diagnostics().isEmpty();
    m_showDiagnostics->setVisible(hasDiagnostics);
    m_copyDiagnostics->setVisible(hasDiagnostics);
    m_diagnostics->setPlainText(m_identity.diagnostics());
}

} // namespace obre

#include "moc_SignInPanel.cpp"
