/*
 * Shows one remote desktop attempt in a tab, as a card while it is not connected and as toolbar,
 * desktop and details once it is. The engine's change signal leads to refresh, which picks the
 * card for the engine's state, compares a key with what is shown and rebuilds only on a
 * difference. Call start after construction: it fetches the password from Vault, connects with a
 * carried one, or leaves the form to the user. The password is shared between the cards and
 * dropped once connected. Trying again is handed to the owner's callback.
 */
#include "rdp/ui/RDPSessionSurface.h"

#include "platform/ui/DesignFont.h"
#include "platform/ui/Color.h"
#include "platform/ui/CountingLabel.h"
#include "platform/ui/Motion.h"
#include "platform/ui/PlainTextMessageBox.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/SidePanelRow.h"
#include "rdp/RDPConnectPlan.h"
#include "rdp/RDPAuditEvents.h"
#include "rdp/RDPSessionManager.h"
#include "rdp/session/RDPSession.h"
#include "rdp/ui/RDPCardParts.h"
#include "rdp/ui/RDPDesktopWidget.h"
#include "rdp/ui/RDPFullScreenWindow.h"
#include "rdp/ui/RDPInfoPanel.h"
#include "rdp/ui/RDPToolbar.h"
#include "security/SecretReference.h"
#include "security/VaultClient.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace obre {

using namespace Qt::StringLiterals;
using Case = RDPConnectionState::Case;

namespace {

// The bordered Cancel of the cards that offer a way on beside it.
QPushButton *secondaryCancel(const QString &objectName)
{
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(objectName);
    cancel->setCursor(Qt::PointingHandCursor);
    // The fixed width leaves the rest of the row to the primary button in buttonPair.
    cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    cancel->setStyleSheet(u"QPushButton { color: #A0A0A0; background: #191A1B; border: 1px solid #34373F; "
                          "border-radius: 8px; padding: 9px 14px; font-size: %1; font-weight: 500; }"_s.arg(designFontSizeValue(12.5)));
    return cancel;
}

// The way on, as wide as the row leaves it, and the Cancel beside it.
QWidget *buttonPair(QPushButton *primary, QPushButton *cancel)
{
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(primary, 1);
    row->addWidget(cancel);
    return buttons;
}

// The desktop's width below which the connection details no longer stand beside it.
constexpr int desktopMinimumWidth = 600;

// The text is also part of the key in refresh, so two stages with the same text would not get a
// new card between them.
QString stageText(RDPConnectionStage stage)
{
    switch (stage) {
    case RDPConnectionStage::connecting:
        return u"Connecting"_s;
    case RDPConnectionStage::negotiating:
        return u"Negotiating"_s;
    case RDPConnectionStage::authenticating:
        return u"Authenticating"_s;
    case RDPConnectionStage::startingDesktop:
        return u"Starting desktop"_s;
    }
    return {};
}

// The texts of the connecting and reconnecting cards, a size below the other cards' titles and
// details.
QLabel *progressText(const QString &text, int pixelSize, const QString &colour, QFont::Weight weight = QFont::Normal)
{
    QLabel *label = sheetParts::text(text, pixelSize, colour, weight);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Stacks the parts in the given order and skips null ones, which lets callers pass optional parts
// such as a warning or an extra button without branching.
QWidget *column(int spacing, std::initializer_list<QWidget *> parts)
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *part : parts)
        if (part)
            layout->addWidget(part);
    return w;
}

// The ended and failed panels stand 4 points clear of the card's edges above and below.
QWidget *outcomePanel(QWidget *panel)
{
    // The panel must already have a layout, as one from column does; its zero margins are replaced
    // here.
    panel->layout()->setContentsMargins(0, 4, 0, 4);
    return panel;
}

// Adds space above one part without changing the column's spacing: in a column spaced 12, a top of
// 2 puts the part 14 below its neighbour.
QWidget *paddedAbove(QWidget *part, int top)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, top, 0, 0);
    layout->addWidget(part);
    return holder;
}

QWidget *centred(QWidget *part)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(part);
    row->addStretch();
    return holder;
}

// The card's symbol, named so what it shows can be read back.
QLabel *cardSymbol(const QString &name, const QString &colour, int size)
{
    QLabel *label = sheetParts::symbol(name, colour, size);
    label->setObjectName(u"RDPCardSymbol"_s);
    label->setProperty("symbolName", name);
    return label;
}

// A symbol and a bold title side by side, leading-aligned.
QWidget *headingRow(QLabel *symbol, QLabel *title)
{
    auto *heading = new QWidget;
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(symbol);
    // Overrides whatever alignment the title came with, so that it sits beside its symbol.
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(title, 1);
    return heading;
}

QWidget *centredSpinner()
{
    return centred(new ProgressArc(28, 22, QColor(u"#2A8CE0"_s), 40));
}

// The spinner passed in belongs to the card being replaced, so this must run while that card still
// exists; refresh retires it only after the new body is built.
QWidget *stageSpinner(const QColor &arc, const RDPSpinner *continuing = nullptr)
{
    auto *spinner = new RDPSpinner(arc);
    spinner->setObjectName(u"RDPSpinner"_s);
    if (continuing)
        spinner->continueTurnOf(*continuing);
    return centred(spinner);
}

// Issuer, validity and fingerprint rows of the certificate question.
QWidget *certificateRows(const RDPCertificateInfo &certificate)
{
    auto *grid = new QWidget;
    grid->setObjectName(u"RDPCertificateRows"_s);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);
    grid->setAttribute(Qt::WA_StyledBackground);
    grid->setStyleSheet(u"QWidget#RDPCertificateRows { background: #191A1B; border-radius: 8px; }"_s);
    // A certificate may leave fields empty; a dash keeps the row readable instead of leaving a
    // blank.
    const auto orDash = [](const QString &value) { return value.isEmpty() ? u"\u2014"_s : value; };
    const QList<std::pair<QString, QString>> rows{
        {u"Host"_s, certificate.host + u':' + QString::number(certificate.port)},
        {u"Common Name"_s, orDash(certificate.commonName)},
        {u"Issuer"_s, orDash(certificate.issuer)},
        {u"SHA-256"_s, orDash(certificate.fingerprint)},
    };
    int row = 0;
    for (const auto &[label, value] : rows) {
        QLabel *name = sheetParts::text(label, 10, u"#6E6E6E"_s, QFont::DemiBold);
        name->setMinimumWidth(82); // wider only where the font needs it for the label
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QLabel *text = sheetParts::text(value, 10, u"#E8E8E8"_s);
        text->setObjectName(u"RDPCertificateValue"_s);
        // The values come from the server's certificate, so they are shown literally and any
        // markup in them is not rendered.
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setWordWrap(true);
        // A fingerprint has no blanks to break at: it takes a line for each eight of its bytes.
        if (label == u"SHA-256"_s) {
            // A fingerprint of 32 bytes parted by colons becomes four lines of eight, the first
            // three ending in a colon so that no separator is lost. The dash for an empty
            // fingerprint has no colon and stays a single line.
            const QStringList bytes = value.split(u':');
            QStringList lines;
            for (qsizetype i = 0; i < bytes.size(); i += 8)
                lines.append(bytes.mid(i, 8).join(u':'));
            text->setText(lines.join(u":\n"_s));
        }
        layout->addWidget(name, row, 0, Qt::AlignTop);
        layout->addWidget(text, row, 1, Qt::AlignTop);
        ++row;
    }
    // The value column takes the spare width, so long names wrap as late as possible.
    layout->setColumnStretch(1, 1);
    return grid;
}

} // namespace

RDPSession *RDPSessionSurface::engine() const
{
    return m_engine;
}

// The carried password lets an attempt start with what was typed for an earlier one. The
// constructor only shows the card for the engine's present state and does not connect; if the
// engine is already up, the connected page appears right away.
RDPSessionSurface::RDPSessionSurface(const Session &session, int attempt, const QString &carriedPassword,
                                     RDPSession &engine, const RDPTabServices &services,
                                     std::function<void(const QString &)> onRetry, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_attempt(attempt)
    , m_engine(&engine)
    , m_services(services)
    , m_onRetry(std::move(onRetry))
    , m_password(carriedPassword)
{
    setObjectName(u"RDPSessionSurface"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#RDPSessionSurface { background: #191A1B; }"_s);
    m_stack = new QStackedLayout(this);
    connect(&engine, &RDPSession::changed, this, &RDPSessionSurface::refresh);
    refresh();
}

RDPSessionSurface::~RDPSessionSurface()
{
    // The tab goes with full screen on: the window goes too, with the desktop view it holds.
    // Nothing may go back into the tab, whose widgets are being torn down.
    if (m_fullScreen) {
        // Must come before the delete: the closing handler from enterFullScreen would otherwise
        // try to put the desktop back into a layout that is being torn down.
        disconnect(m_fullScreen, nullptr, this, nullptr);
        delete m_fullScreen.data();
        m_desktop = nullptr;
    }
}

// These names do three jobs: object name of the card's body, start of the key in refresh, and the
// means by which connectingBody and reconnectingBody recognise the card before them. They must
// stay distinct.
QString RDPSessionSurface::cardName(Card card)
{
    switch (card) {
    case Card::vaultFetch:
        return u"RDPVaultFetchCard"_s;
    case Card::password:
        return u"RDPPasswordCard"_s;
    case Card::connecting:
        return u"RDPConnectingCard"_s;
    case Card::reconnecting:
        return u"RDPReconnectingCard"_s;
    case Card::ended:
        return u"RDPSessionEndedCard"_s;
    case Card::certificate:
        return u"RDPCertificateTrustCard"_s;
    case Card::authFailure:
        return u"RDPAuthFailureCard"_s;
    case Card::failure:
        return u"RDPFailureCard"_s;
    case Card::connected:
        return u"RDPConnectedLayout"_s;
    }
    return {};
}

// Runs once for this surface; later calls do nothing. A password already at hand wins over Vault,
// so a retry with a typed password does not fetch again. With neither, nothing starts and the
// password form stays up.
void RDPSessionSurface::start()
{
    if (m_started || !m_engine)
        return;
    m_started = true;
    // A reference made of blanks counts as none: "  " trims to an empty text and Vault is not
    // asked.
    const bool namesSecret = !m_session.secretRef.value_or(QString()).trimmed().isEmpty();
    if (m_password.isEmpty() && namesSecret && m_services.vault) {
        resolveVaultPassword();
        return;
    }
    // Only an idle engine is started. A view made anew over a session that is connecting or
    // connected must not start a second connection.
    if (!m_didAutoConnect && !m_password.isEmpty() && m_engine->state().state == Case::idle) {
        m_didAutoConnect = true;
        connectNow();
    }
}

// Does nothing without a host. A service that was not provided falls back on its own: no screen
// size, no tunnels or no shared folder. Screen and tunnels are read here, at the moment of
// connecting, so changes made while the form was open count.
void RDPSessionSurface::connectNow()
{
    if (!m_engine || m_session.host.isEmpty())
        return;
    const QSize desktop = rdpDesktopSize(m_services.screenSize ? m_services.screenSize() : std::nullopt);
    const QList<TunnelConfig> tunnels = m_services.tunnels ? m_services.tunnels() : QList<TunnelConfig>();
    const std::optional<QString> share = m_services.shareFolder ? std::optional(m_services.shareFolder()) : std::nullopt;
    m_engine->connect(rdpConnectionConfig(m_session, tunnels, desktop, share), m_password);
}

// One fetch at a time, and only from idle, because the answer leads straight into connecting.
void RDPSessionSurface::resolveVaultPassword()
{
    if (m_vaultResolving || !m_engine || m_engine->state().state != Case::idle)
        return;
    m_vaultResolving = true;
    m_vaultError.reset();
    // The flag is set before this call, since cardFor needs it to show the fetching card instead
    // of the password form.
    refresh();
    QPointer<RDPSessionSurface> self(this);
    // The answer arrives later, when the surface may be gone, hence the guard. An error is kept
    // for the warning on the password form, a value is used to connect at once, and an empty
    // result does neither: the plain form returns.
    QCoro::connect(VaultClient::resolvePassword(m_session, m_services.vault()), this,
                   [self](const std::optional<VaultResult<VaultSecretValue>> &result) {
                       if (!self)
                           return;
                       // Cleared before the refresh below; otherwise an idle engine would keep the
                       // fetching card on screen.
                       self->m_vaultResolving = false;
                       if (result && !result->has_value()) {
                           self->m_vaultError = result->error().description();
                       } else if (result) {
                           self->m_didAutoConnect = true;
                           self->m_password = (*result)->value;
                           self->connectNow();
                       }
                       self->refresh();
                   });
}

// Gives a prompt only for a failed connection, judged from the error, the certificate the driver
// holds and the stored trust. Nothing is cached, so an answer reflects the trust store as it is at
// the time of the call.
std::optional<RDPCertificatePrompt> RDPSessionSurface::certificatePrompt() const
{
    if (!m_engine || m_engine->state().state != Case::failed || !m_services.manager)
        return std::nullopt;
    return rdpCertificatePrompt(m_engine->state().error, m_engine->driver().certificateInfo(),
                                m_services.manager->trustStore());
}

// Maps the engine's state to a card and changes nothing. Idle is split by whether a Vault fetch is
// running, and failure by its cause.
RDPSessionSurface::Card RDPSessionSurface::cardFor() const
{
    if (!m_engine)
        return Card::ended;
    const RDPConnectionState &state = m_engine->state();
    switch (state.state) {
    case Case::idle:
        return m_vaultResolving ? Card::vaultFetch : Card::password;
    case Case::connecting:
        return Card::connecting;
    case Case::reconnecting:
        return Card::reconnecting;
    case Case::connected:
        return Card::connected;
    case Case::disconnected:
        return Card::ended;
    case Case::failed:
        // The certificate question comes first among the failures, as trusting the certificate is
        // what lets a retry go on. Once dismissed, the same failure falls through to the password
        // or general failure card.
        if (!m_certPromptDismissed && certificatePrompt())
            return Card::certificate;
        if (state.error.kind == RDPError::Case::authenticationFailure)
            return Card::authFailure;
        return Card::failure;
    }
    return Card::failure;
}

void RDPSessionSurface::refresh()
{
    if (!m_engine)
        return;
    // The password of an attempt is kept only until the connection is up.
    if (m_engine->state().state == Case::connected)
        m_password.clear();
    // The key holds the card's name plus the details that call for a rebuild. Connecting while
    // authenticating gives "RDPConnectingCardAuthenticating", and a second reconnect attempt gives
    // "RDPReconnectingCard2".
    const Card card = cardFor();
    QString key = cardName(card);
    if (card == Card::connecting)
        key += stageText(m_engine->stage());
    if (card == Card::reconnecting)
        key += QString::number(m_engine->state().attempt);
    // A Vault error has to alter the key, or a form already on screen would never gain its
    // warning.
    if (card == Card::password && m_vaultError)
        key += *m_vaultError;
    // Engine changes that leave the key alone stop here. Without this, a change signal would
    // rebuild the card and take the focus and cursor from a field being typed into.
    if (key == m_shownKey)
        return;
    m_shownKey = key;
    m_card = card;
    if (card == Card::connected) {
        // The connected page is built the first time and then kept, so after a reconnect the same
        // toolbar and desktop view come back with their signal connections intact.
        if (!m_connected) {
            m_connected = connectedPage();
            m_stack->addWidget(m_connected);
        }
        m_stack->setCurrentWidget(m_connected);
        // In full screen the desktop sits in another window, which looks after its own focus.
        if (m_desktop && !m_fullScreen)
            m_desktop->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The cards live in the tab, so losing the connection ends full screen first. The closing
    // handler from enterFullScreen then returns the desktop to the connected page.
    if (m_fullScreen)
        m_fullScreen->close();
    // m_cardPage still points at the old card while the new body is built, because the bodies read
    // from it where the spinner, steps and attempt count stood.
    QWidget *previous = m_cardPage;
    QWidget *body = bodyFor(card);
    body->setObjectName(cardName(card));
    m_cardPage = rdpCard::card(m_session, body, this);
    m_stack->addWidget(m_cardPage);
    m_stack->setCurrentWidget(m_cardPage);
    if (previous) {
        m_stack->removeWidget(previous);
        // Deletion waits for the event loop: refresh can be running from a click on a button
        // inside this very card, as when the certificate question is cancelled.
        previous->deleteLater();
    }
}

QWidget *RDPSessionSurface::bodyFor(Card card)
{
    switch (card) {
    case Card::vaultFetch:
        return vaultFetchView();
    case Card::password:
        return passwordForm();
    case Card::connecting:
        return connectingBody();
    case Card::reconnecting:
        return reconnectingBody();
    case Card::ended:
        return endedBody();
    case Card::certificate:
        // The prompt is worked out again for its details. Should there no longer be one, the
        // general failure body takes its place.
        if (const auto prompt = certificatePrompt()) {
            const bool changed = prompt->kind == RDPCertificatePrompt::Kind::changed;
            return certificatePrompt(changed, changed ? u"#F87171"_s : u"#F59E0B"_s, prompt->certificate);
        }
        return failureBody();
    case Card::authFailure:
        return authFailureBody();
    case Card::failure:
    // The connected page does not come through here; refresh has returned before it asks for a
    // body.
    case Card::connected:
        break;
    }
    return failureBody();
}

// The form writes each edit into m_password, which connectNow reads, so Enter and the button send
// what the field holds at that moment.
QWidget *RDPSessionSurface::passwordForm()
{
    QWidget *warning = nullptr;
    if (m_vaultError) {
        warning = new QWidget;
        auto *row = new QHBoxLayout(warning);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(sheetParts::symbol(u"exclamationmark.triangle.fill"_s, u"#F59E0B"_s, 10), 0, Qt::AlignTop);
        QLabel *text = sheetParts::text(u"Vault: "_s + *m_vaultError + u" \u2014 enter the password manually."_s, 11,
                                        u"#A0A0A0"_s);
        text->setObjectName(u"RDPVaultError"_s);
        text->setFont(designFont(10.5));
        text->setWordWrap(true);
        row->addWidget(text, 1);
    }
    QLineEdit *field = nullptr;
    QWidget *box = rdpCard::passwordBox(m_session.colorHex, field);
    // Filled in before the change signal is connected, so restoring the earlier password does not
    // run the edit handler.
    field->setText(m_password);
    QPushButton *connectButton = rdpCard::button(u"Connect"_s, u"bolt.fill"_s, m_session.colorHex, false, 7);
    connectButton->setObjectName(u"RDPConnectButton"_s);
    // A missing host disables the button. An empty password only changes its look: it can still be
    // clicked, and the connection is then tried with an empty password.
    connectButton->setEnabled(!m_session.host.isEmpty());
    const auto look = [this, connectButton] {
        rdpCard::setPrimaryLook(connectButton, m_session.colorHex, !m_session.host.isEmpty() && !m_password.isEmpty());
    };
    rdpCard::easePrimaryLook(connectButton, m_session.colorHex, !m_session.host.isEmpty() && !m_password.isEmpty());
    rdpCard::setActionLabel(connectButton, m_session.colorHex, 11);
    connect(field, &QLineEdit::textChanged, this, [this, look](const QString &text) {
        m_password = text;
        look();
    });
    connect(field, &QLineEdit::returnPressed, this, &RDPSessionSurface::connectNow);
    connect(connectButton, &QPushButton::clicked, this, &RDPSessionSurface::connectNow);
    // The field is not in the visible card yet, so focus waits for the next turn. With the field
    // as context, nothing runs if it has been deleted by then.
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    return column(14, {warning, box, connectButton, rdpCard::oneTimePasswordNote()});
}

// Shows where the password is being read from, never the password itself. Without a reference the
// path stays null and column leaves it out.
QWidget *RDPSessionSurface::vaultFetchView()
{
    QLabel *title = sheetParts::text(u"Fetching credentials from Vault\u2026"_s, 13, u"#E8E8E8"_s, QFont::Medium);
    title->setObjectName(u"RDPVaultFetchTitle"_s);
    title->setFont(designFont(12.5, QFont::Medium));
    title->setAlignment(Qt::AlignHCenter);
    QLabel *path = nullptr;
    if (m_session.secretRef) {
        path = sheetParts::text(SecretReference::writtenPath(*m_session.secretRef), 11, u"#6E6E6E"_s);
        path->setObjectName(u"RDPVaultFetchPath"_s);
        path->setFont(designFont(10.5));
        path->setAlignment(Qt::AlignHCenter);
    }
    return column(12, {centredSpinner(), title, path});
}

QWidget *RDPSessionSurface::connectingBody()
{
    const RDPConnectionStage stage = m_engine->stage();
    QLabel *title = progressText(stageText(stage) + u'\u2026', 14, u"#E8E8E8"_s, QFont::DemiBold);
    title->setObjectName(u"RDPStageTitle"_s);
    // The card is made anew for each stage: after a stage change its title eases in and the
    // steps move on from where the card before left them.
    const bool stageMoved = m_cardPage && m_cardPage->findChild<QWidget *>(cardName(Card::connecting));
    if (stageMoved)
        fadeIn(title, Motion::easeInOut(0.2));
    const auto *before = m_cardPage ? m_cardPage->findChild<RDPStageSteps *>() : nullptr;
    // With no earlier steps to read, the starting point is left empty; otherwise the number they
    // had reached is passed on.
    auto *steps = new RDPStageSteps(Color::fromHex(m_session.colorHex), int(stage),
                                    before ? std::optional(before->stage().number()) : std::nullopt);
    // A plain "Cancel" under the stages, without frame or fill.
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"RDPConnectingCancel"_s);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(u"QPushButton { color: #A0A0A0; background: transparent; border: none; font-size: 12px; "
                          "font-weight: 500; }"_s);
    connect(cancel, &QPushButton::clicked, this, &RDPSessionSurface::cancelConnection);
    QLabel *target = progressText(rdpCard::endpoint(m_session), 11, u"#6E6E6E"_s);
    target->setObjectName(u"RDPConnectingTarget"_s);
    QWidget *rows = column(6, {title, steps, target});
    rows->setObjectName(u"RDPConnectingRows"_s);
    // The spinner of the card before turns on: only another kind of card starts a fresh turn.
    const RDPSpinner *turning = stageMoved ? m_cardPage->findChild<RDPSpinner *>() : nullptr;
    return column(15, {stageSpinner(Color::fromHex(m_session.colorHex), turning), rows, centred(cancel)});
}

QWidget *RDPSessionSurface::reconnectingBody()
{
    const RDPConnectionState &state = m_engine->state();
    // The card is made anew for each attempt: its count moves on from the one the card before
    // showed.
    auto *attempt = new CountingLabel(u"Reconnecting\u2026 Attempt "_s, state.attempt,
                                      u" of "_s + QString::number(state.max), Motion::easeInOut(0.2));
    attempt->setFont(designFont(11.5));
    attempt->setStyleSheet(u"color: #A0A0A0; background: transparent; border: none;"_s);
    attempt->setAlignment(Qt::AlignHCenter);
    attempt->setObjectName(u"RDPReconnectAttempt"_s);
    // Going from attempt 2 to 3, the new label starts from the 2 last shown and moves on to 3.
    // With no earlier reconnecting card it starts with its own number.
    if (const auto *before = m_cardPage ? m_cardPage->findChild<CountingLabel *>(u"RDPReconnectAttempt"_s) : nullptr)
        attempt->countFrom(before->value());
    // "Reconnect now" takes the width the bordered "Cancel" beside it leaves.
    auto *now = new QPushButton(u"Reconnect now"_s);
    now->setObjectName(u"RDPReconnectNow"_s);
    now->setCursor(Qt::PointingHandCursor);
    now->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    now->setStyleSheet(u"QPushButton { color: white; background: %1; border: none; border-radius: 8px; "
                       "padding: 9px 0px; font-size: %2; font-weight: 600; }"_s.arg(Color::fromHex(m_session.colorHex).name(), designFontSizeValue(12.5)));
    // The state is checked again at the click, since the engine may have reconnected or given up
    // after the card was drawn.
    connect(now, &QPushButton::clicked, this, [this] {
        if (m_engine && m_engine->state().state == Case::reconnecting)
            m_engine->driver().reconnectNow();
    });
    QPushButton *cancel = secondaryCancel(u"RDPReconnectCancel"_s);
    connect(cancel, &QPushButton::clicked, this, &RDPSessionSurface::cancelConnection);
    QLabel *lost = progressText(u"Connection lost"_s, 14, u"#E8E8E8"_s, QFont::DemiBold);
    lost->setObjectName(u"RDPReconnectTitle"_s);
    // The spinner of the card before (an earlier attempt) turns on: the panel stays.
    const RDPSpinner *turning = m_cardPage && m_cardPage->findChild<QWidget *>(cardName(Card::reconnecting))
                                    ? m_cardPage->findChild<RDPSpinner *>()
                                    : nullptr;
    return column(14, {stageSpinner(QColor(0xF5, 0x9E, 0x0B), turning), column(4, {lost, attempt}),
                       buttonPair(now, cancel)});
}

// The password is read at the click, not when the button is made. After a failed attempt it is
// still the one used; after a session that had been up it is empty, because refresh cleared it on
// connecting.
QPushButton *RDPSessionSurface::reconnectButton()
{
    QPushButton *reconnect = rdpCard::button(u"Reconnect"_s, u"arrow.clockwise"_s, m_session.colorHex, true, 6);
    reconnect->setObjectName(u"RDPReconnectButton"_s);
    rdpCard::setActionLabel(reconnect, m_session.colorHex, 10);
    connect(reconnect, &QPushButton::clicked, this, [this] { retry(m_password); });
    return reconnect;
}

QWidget *RDPSessionSurface::endedBody()
{
    QPushButton *reconnect = reconnectButton();
    return outcomePanel(column(12, {centred(cardSymbol(u"bolt.horizontal.circle.fill"_s, u"#6E6E6E"_s, 26)),
                                    rdpCard::title(u"Session ended"_s),
                                    rdpCard::detail(u"The remote desktop connection was closed."_s),
                                    paddedAbove(reconnect, 2)}));
}

QWidget *RDPSessionSurface::failureBody()
{
    // A vanished engine is shown as a default error rather than read through a null pointer.
    const RDPError error = m_engine ? m_engine->state().error : RDPError();
    QLabel *description = rdpCard::detail(error.description());
    description->setObjectName(u"RDPFailureText"_s);
    QPushButton *reconnect = reconnectButton();
    QPushButton *allow = nullptr;
    // A server that speaks only standard RDP security fails the negotiation; the user may allow
    // that weaker security for this host alone (it has no certificate to check).
    const bool negotiation = error.kind == RDPError::Case::protocolFailure
                             || error.kind == RDPError::Case::tlsSecurityFailure;
    // The offer appears only when it can change something: the failure is one of negotiation, this
    // session does not allow the weaker security yet, and there is a way to store the choice.
    // Otherwise the button stays null and is skipped by column.
    if (negotiation && !m_session.allowStandardRDPSecurity && m_services.saveSession) {
        allow = rdpCard::button(u"Allow Standard RDP Security\u2026"_s, u"exclamationmark.triangle.fill"_s,
                                m_session.colorHex, false);
        allow->setObjectName(u"RDPAllowStandardSecurityButton"_s);
        allow->setToolTip(u"Let this host fall back to standard RDP security, which has no server certificate"_s);
        connect(allow, &QPushButton::clicked, this, &RDPSessionSurface::allowStandardSecurityAndRetry);
    }
    return outcomePanel(column(12, {centred(cardSymbol(u"exclamationmark.triangle.fill"_s, u"#F87171"_s, 24)),
                                    rdpCard::title(u"Couldn't connect"_s), description, paddedAbove(reconnect, 2),
                                    allow}));
}

QWidget *RDPSessionSurface::authFailureBody()
{
    QLabel *text = rdpCard::detail(u"The password was rejected by "_s + rdpCard::endpoint(m_session)
                                   + u". Re-enter it and try again."_s);
    QLineEdit *field = nullptr;
    QWidget *box = rdpCard::passwordBox(m_session.colorHex, field);
    // The rejected password is dropped to match the empty field, so it cannot be sent again unless
    // it is typed anew.
    m_password.clear();
    QPushButton *tryAgain = rdpCard::button(u"Try Again"_s, u"arrow.clockwise"_s, m_session.colorHex, false, 7);
    tryAgain->setObjectName(u"RDPTryAgainButton"_s);
    tryAgain->setEnabled(false);
    rdpCard::easePrimaryLook(tryAgain, m_session.colorHex, false);
    rdpCard::setActionLabel(tryAgain, m_session.colorHex, 11);
    connect(field, &QLineEdit::textChanged, this, [this, tryAgain](const QString &value) {
        m_password = value;
        tryAgain->setEnabled(!value.isEmpty());
        rdpCard::setPrimaryLook(tryAgain, m_session.colorHex, !value.isEmpty());
    });
    // Enter in the field gets here even while the button is disabled, so the empty case has to be
    // turned away here as well.
    const auto submit = [this] {
        if (!m_password.isEmpty())
            retry(m_password);
    };
    connect(field, &QLineEdit::returnPressed, this, submit);
    connect(tryAgain, &QPushButton::clicked, this, submit);
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    QLabel *title = sheetParts::text(u"Authentication failed"_s, 14, u"#E8E8E8"_s, QFont::Bold);
    QWidget *heading = headingRow(cardSymbol(u"lock.trianglebadge.exclamationmark.fill"_s, u"#F59E0B"_s, 15), title);
    text->setAlignment(Qt::AlignLeft);
    return column(13, {heading, text, box, tryAgain,
                       rdpCard::oneTimePasswordNote()});
}

// Builds one card in two tones: a first meeting asks the user to verify, while a changed
// certificate warns that the connection may be intercepted. The accent colours both the symbol and
// the trust button.
QWidget *RDPSessionSurface::certificatePrompt(bool changed, const QString &accent, const RDPCertificateInfo &info)
{
    auto *heading = new QWidget;
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(cardSymbol(changed ? u"exclamationmark.shield.fill"_s : u"lock.shield.fill"_s, accent, 15));
    QLabel *title = sheetParts::text(changed ? u"Certificate Changed"_s : u"Verify Certificate"_s, 14, u"#E8E8E8"_s,
                                     QFont::Bold);
    title->setObjectName(u"RDPCertificateTitle"_s);
    row->addWidget(title);
    row->addStretch();
    QLabel *explanation = sheetParts::text(
        changed ? u"This server presented a certificate that does NOT match the one you previously trusted \u2014 it "
                  "may have been rotated, or the connection intercepted. Verify the fingerprint before trusting."_s
                : u"First connection to this server. Verify its certificate below, then trust it to continue."_s,
        12, u"#A0A0A0"_s);
    explanation->setFont(designFont(11.5));
    explanation->setObjectName(u"RDPCertificateExplanation"_s);
    explanation->setWordWrap(true);
    // A doubled ampersand shows as one; a single one would be taken as a keyboard shortcut marker.
    auto *trust = new QPushButton(changed ? u"Trust New Cert && Connect"_s : u"Trust && Connect"_s);
    trust->setObjectName(u"RDPTrustButton"_s);
    trust->setCursor(Qt::PointingHandCursor);
    trust->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    trust->setFont(designFont(12.5, QFont::DemiBold));
    trust->setStyleSheet(
        u"QPushButton { color: white; background: %1; border: none; border-radius: 8px; padding: 9px 0; }"_s.arg(accent));
    // The certificate is captured by copy. What gets trusted is therefore exactly what the card
    // showed, and the reference passed in does not outlive the building of the card.
    connect(trust, &QPushButton::clicked, this, [this, info] { trustAndConnect(info); });
    QPushButton *cancel = secondaryCancel(u"RDPTrustCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &RDPSessionSurface::dismissCertificatePrompt);
    return column(12, {heading, explanation, certificateRows(info), buttonPair(trust, cancel)});
}

// Trust is stored before the retry, so that the next attempt finds the certificate known. In the
// other order it could stop at the same question again. The password goes along, sparing the user
// from typing it twice.
void RDPSessionSurface::trustAndConnect(const RDPCertificateInfo &info)
{
    if (!m_services.manager)
        return;
    m_services.manager->trustStore().trust(info.host, info.port, info.fingerprint, info.commonName, info.issuer);
    retry(m_password);
}

void RDPSessionSurface::dismissCertificatePrompt()
{
    // The flag is what makes cardFor pass over the question, so it has to be set before the
    // refresh. The engine's state does not change; another card is merely shown for the same
    // failure.
    m_certPromptDismissed = true;
    refresh();
}

// Asks before lowering the protection, and does so for this session alone. Anything but Yes leaves
// the session and the failure card as they were.
void RDPSessionSurface::allowStandardSecurityAndRetry()
{
    const QString title = u"Allow Standard RDP Security"_s;
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Cancel | QMessageBox::Yes, this);
    box.setInformativeText(
        u"Standard RDP security has no server certificate, so OBRE cannot verify that %1 is the server it claims "
        "to be, and the connection is protected only by RC4.\n\nAllow it for this host from now on?"_s
            .arg(rdpCard::endpoint(m_session)));
    showAsPlainText(box);
    // Enter keeps the stricter setting; allowing the weaker one takes a deliberate click.
    box.setDefaultButton(QMessageBox::Cancel);
    if (box.exec() != QMessageBox::Yes)
        return;
    // The choice is stored before the retry, so an owner that reads the stored session for the
    // next attempt finds it there.
    m_session.allowStandardRDPSecurity = true;
    m_services.saveSession(m_session);
    retry(m_password);
}

void RDPSessionSurface::cancelConnection()
{
    // A click that lands after the connection already ended changes nothing.
    if (!m_engine)
        return;
    const Case state = m_engine->state().state;
    // Idle, ended and failed states have no connection to close and are left alone.
    if (state == Case::connecting || state == Case::connected || state == Case::reconnecting)
        m_engine->driver().disconnect();
}

// The surface does not restart its own engine: the owner's callback decides how the next attempt
// is made. Without a callback the buttons that lead here do nothing.
void RDPSessionSurface::retry(const QString &password)
{
    if (m_onRetry)
        m_onRetry(password);
}

// Called once by refresh, while the engine exists. The toolbar has to come first, as its actions
// feed the details panel and its toggle shows and hides it.
QWidget *RDPSessionSurface::connectedPage()
{
    auto *page = new QWidget;
    page->setObjectName(cardName(Card::connected));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new RDPToolbar(m_session, *m_engine, m_services.manager ? &m_services.manager->audit() : nullptr);
    connect(m_toolbar, &RDPToolbar::fullScreenRequested, this, &RDPSessionSurface::enterFullScreen);
    connect(m_toolbar, &RDPToolbar::disconnectRequested, this, &RDPSessionSurface::cancelConnection);
    layout->addWidget(m_toolbar);
    auto *area = new QWidget;
    area->setObjectName(u"RDPDesktopArea"_s);
    area->setAttribute(Qt::WA_StyledBackground);
    area->setStyleSheet(u"QWidget#RDPDesktopArea { background: black; }"_s);
    auto *stack = new QStackedLayout(area);
    // Both layers stay visible at once: the desktop below, and the waiting text over it until a
    // picture arrives.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_desktop = new RDPDesktopWidget(*m_engine);
    connect(m_desktop, &RDPDesktopWidget::fullScreenRequested, this, &RDPSessionSurface::enterFullScreen);
    auto *waiting = new QWidget;
    waiting->setObjectName(u"RDPWaitingForFrame"_s);
    auto *waitingColumn = new QVBoxLayout(waiting);
    waitingColumn->addStretch();
    QLabel *to = sheetParts::text(u"Connected to "_s + rdpCard::endpoint(m_session), 13, u"white"_s, QFont::DemiBold);
    to->setAlignment(Qt::AlignHCenter);
    QLabel *wait = sheetParts::text(u"Waiting for the first frame\u2026"_s, 11, u"rgba(255,255,255,0.7)"_s);
    wait->setAlignment(Qt::AlignHCenter);
    waitingColumn->setSpacing(6);
    waitingColumn->addWidget(to);
    waitingColumn->addWidget(wait);
    waitingColumn->addStretch();
    // The text covers the desktop, so mouse events must pass through it to the view beneath.
    waiting->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(m_desktop);
    stack->addWidget(waiting);
    // In this stacking mode the current widget, here the desktop added first, lies on top, so the
    // text has to be raised above it.
    waiting->raise();
    // A generation of 0 means no frame has arrived yet; from 1 on the text is hidden.
    const auto followFrames = [this, waiting] { waiting->setVisible(m_engine && m_engine->frameGeneration() == 0); };
    connect(m_engine, &RDPSession::changed, waiting, followFrames);
    // Run once by hand, as a frame may already be there when the page is built and no further
    // change signal need follow.
    followFrames();
    auto *info = new RDPInfoPanel(m_session, *m_engine, m_toolbar->panelActions());
    // The details start hidden, until the toolbar's toggle asks for them.
    info->hide();
    connect(m_toolbar, &RDPToolbar::infoToggled, info, &QWidget::setVisible);
    // In a narrow tab the details lie over the desktop's edge rather than shrink the picture.
    layout->addWidget(new SidePanelRow(area, info, desktopMinimumWidth), 1);
    return page;
}

// Moves the existing desktop view into a window of its own instead of making a second one, so the
// view keeps its state. Calls while full screen is on, or while not connected, are ignored.
void RDPSessionSurface::enterFullScreen()
{
    if (m_fullScreen || !m_desktop || !m_engine || m_engine->state().state != Case::connected)
        return;
    // Without a screen there is nothing to fill: the tab stays as it is.
    QScreen *screen = RDPFullScreenWindow::targetScreen(this);
    if (!screen)
        return;
    // Parent, layout and position are noted before the window takes the desktop away, as they
    // could not be read from it afterwards. The cast relies on connectedPage giving this area a
    // stacked layout.
    QWidget *area = m_desktop->parentWidget();
    auto *layout = static_cast<QStackedLayout *>(area->layout());
    const int index = layout->indexOf(m_desktop);
    m_fullScreen = new RDPFullScreenWindow(m_desktop, m_session, *m_engine,
                                           m_services.manager ? &m_services.manager->audit() : nullptr);
    // Puts the desktop back at its old place in the stack. If the view is already gone there is
    // nothing to return.
    connect(m_fullScreen, &RDPFullScreenWindow::closing, this, [this, layout, index] {
        if (!m_desktop)
            return;
        layout->insertWidget(index, m_desktop);
        // Qt hides a widget when its parent changes, so it has to be shown again.
        m_desktop->show();
        m_desktop->setFocus(Qt::OtherFocusReason);
    });
    // Screen and geometry are set before showing, so that the window fills the chosen screen and
    // not the one it would open on by default.
    m_fullScreen->setScreen(screen);
    m_fullScreen->setGeometry(screen->geometry());
    m_fullScreen->showFullScreen();
    m_fullScreen->activateWindow();
    // Focus goes to the desktop last, once its window is shown and activated, so that keys reach
    // the remote session without a click.
    m_desktop->setFocus(Qt::OtherFocusReason);
}

} // namespace obre

#include "moc_RDPSessionSurface.cpp"
