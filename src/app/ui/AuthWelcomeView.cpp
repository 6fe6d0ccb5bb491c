#include "app/ui/AuthWelcomeView.h"

#include "identity/IdentityState.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace obre {

void WelcomeAnimationPhase::at(int ms, std::function<void()> step)
{
    QTimer::singleShot(ms, this, [this, step = std::move(step)] {
        step();
        emit changed();
    });
}

void WelcomeAnimationPhase::play()
{
    if (m_didPlay) {
        showFinalState();
        return;
    }
    m_didPlay = true;
    at(0, [this] { m_dots = {60, 0.55}; });
    at(450, [this] {
        m_dots = {0, 0};
        m_iconOpacity = 1;
        m_iconScale = 1;
    });
    at(1280, [this] { m_titleOpacity = 1; });
    at(1710, [this] { m_subtitleOpacity = 1; });
    at(2120, [this] { m_controlsOpacity = 1; });
}

void WelcomeAnimationPhase::showFinalState()
{
    m_dots = {0, 0};
    m_iconOpacity = 1;
    m_iconScale = 1;
    m_titleOpacity = 1;
    m_subtitleOpacity = 1;
    m_controlsOpacity = 1;
    emit changed();
}

namespace {

// The ring of dots behind the product mark, and the mark itself.
class WelcomeEmblem : public QWidget {
public:
    WelcomeEmblem(WelcomeAnimationPhase &phase, QWidget *parent) : QWidget(parent), m_phase(phase)
    {
        setFixedSize(180, 180);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = rect().center();
        const auto dots = m_phase.dotsPhase();
        p.setPen(Qt::NoPen);
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(float(dots.opacity));
        p.setBrush(accent);
        for (int i = 0; i < 6; ++i) {
            const double theta = i / 6.0 * 2 * M_PI;
            p.drawEllipse(centre + QPointF(dots.radius * std::cos(theta), dots.radius * std::sin(theta)), 2.5, 2.5);
        }
        p.setOpacity(m_phase.iconOpacity());
        p.translate(centre);
        p.scale(m_phase.iconScale(), m_phase.iconScale());
        const QRectF mark(-48, -48, 96, 96);
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull()) {
            icon.paint(&p, mark.toRect());
            return;
        }
        QColor tile = palette().color(QPalette::Highlight);
        tile.setAlphaF(0.3f);
        p.setBrush(tile);
        p.drawRoundedRect(mark, 18, 18);
        Symbols::icon(QStringLiteral("anchor"), Qt::white).paint(&p, QRect(-20, -20, 40, 40));
    }

private:
    WelcomeAnimationPhase &m_phase;
};

QGraphicsOpacityEffect *fade(QWidget *widget)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    return effect;
}

void setFade(QWidget *widget, double opacity)
{
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()))
        effect->setOpacity(opacity);
}

QPushButton *signInButton(const QString &provider, const QString &symbol, bool primary, QWidget *parent)
{
    auto *button = new QPushButton(Symbols::icon(symbol), QStringLiteral("Continue with ") + provider, parent);
    button->setObjectName(QStringLiteral("SignInButton.") + provider);
    button->setMinimumHeight(36);
    if (primary)
        button->setDefault(true);
    return button;
}

} // namespace

AuthWelcomeView::AuthWelcomeView(OBREIdentityState &identity, QWidget *parent)
    : QWidget(parent), m_identity(identity), m_animation(this)
{
    setObjectName(QStringLiteral("AuthWelcomeView"));
    setMinimumSize(560, 520);
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x191A1B));
    dark.setColor(QPalette::WindowText, QColor(0xE8E8E8));
    setPalette(dark);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 0, 40, 22);
    column->setSpacing(0);
    column->addStretch();
    column->addSpacing(40);
    m_emblem = new WelcomeEmblem(m_animation, this);
    column->addWidget(m_emblem, 0, Qt::AlignHCenter);

    m_title = new QLabel(QStringLiteral("OBRE"), this);
    m_title->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 34px; font-weight: 600; letter-spacing: -0.3px;"));
    column->addSpacing(4);
    column->addWidget(m_title, 0, Qt::AlignHCenter);

    m_subtitle = new QWidget(this);
    auto *subtitle = new QVBoxLayout(m_subtitle);
    subtitle->setContentsMargins(0, 0, 0, 0);
    subtitle->setSpacing(6);
    auto *tagline = new QLabel(QStringLiteral("Your infrastructure, under your control."), m_subtitle);
    tagline->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 15px;"));
    auto *detail = new QLabel(QStringLiteral("A native Linux workspace for SSH, Kubernetes, and tunnels."), m_subtitle);
    detail->setStyleSheet(QStringLiteral("font-size: 13px; color: #A0A0A0;"));
    for (QLabel *label : {tagline, detail}) {
        label->setAlignment(Qt::AlignCenter);
        subtitle->addWidget(label);
    }
    column->addSpacing(16);
    column->addWidget(m_subtitle, 0, Qt::AlignHCenter);

    m_controls = new QWidget(this);
    m_controls->setMaximumWidth(320);
    m_controls->setMinimumWidth(320);
    auto *controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(10);

    m_notConfigured = new QFrame(m_controls);
    m_notConfigured->setObjectName(QStringLiteral("NotConfiguredCard"));
    m_notConfigured->setStyleSheet(QStringLiteral("#NotConfiguredCard { background: #2A2B2E; border-radius: 8px; }"));
    auto *card = new QVBoxLayout(m_notConfigured);
    card->setContentsMargins(14, 14, 14, 14);
    card->setSpacing(8);
    auto *heading = new QLabel(QStringLiteral("Supabase is not configured"), m_notConfigured);
    heading->setStyleSheet(QStringLiteral("color: orange; font-weight: 600;"));
    m_notConfiguredMessage = new QLabel(m_notConfigured);
    m_notConfiguredMessage->setWordWrap(true);
    m_notConfiguredMessage->setStyleSheet(QStringLiteral("color: #A0A0A0;"));
    auto *hint = new QLabel(QStringLiteral("See infra/supabase/IDENTITY.md §5."), m_notConfigured);
    hint->setStyleSheet(QStringLiteral("color: #6E6E6E; font-size: 11px;"));
    card->addWidget(heading);
    card->addWidget(m_notConfiguredMessage);
    card->addWidget(hint);
    controls->addWidget(m_notConfigured);

    m_failure = new QFrame(m_controls);
    m_failure->setObjectName(QStringLiteral("FailureCard"));
    m_failure->setStyleSheet(QStringLiteral(
        "#FailureCard { background: rgba(255,0,0,20); border: 0.5px solid rgba(255,0,0,64); border-radius: 6px; }"));
    auto *failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(12, 8, 12, 8);
    failure->setSpacing(6);
    auto *failureRow = new QHBoxLayout;
    failureRow->setSpacing(8);
    auto *failureIcon = new QLabel(m_failure);
    failureIcon->setPixmap(Symbols::icon(QStringLiteral("xmark.octagon.fill"), Qt::red).pixmap(14, 14));
    failureRow->addWidget(failureIcon, 0, Qt::AlignTop);
    m_failureText = new QLabel(m_failure);
    m_failureText->setWordWrap(true);
    m_failureText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failureText->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 12px;"));
    failureRow->addWidget(m_failureText, 1);
    failure->addLayout(failureRow);
    m_showDiagnostics = new QPushButton(QStringLiteral("Show diagnostics"), m_failure);
    m_showDiagnostics->setCheckable(true);
    m_showDiagnostics->setFlat(true);
    m_showDiagnostics->setStyleSheet(QStringLiteral("font-size: 11px; color: #A0A0A0; text-align: left;"));
    failure->addWidget(m_showDiagnostics);
    m_diagnosticsPanel = new QWidget(m_failure);
    auto *panel = new QVBoxLayout(m_diagnosticsPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    m_diagnostics = new QPlainTextEdit(m_diagnosticsPanel);
    m_diagnostics->setReadOnly(true);
    m_diagnostics->setMaximumHeight(180);
    m_diagnostics->setStyleSheet(QStringLiteral("font-size: 10px; color: #A0A0A0; background: rgba(0,0,0,38);"));
    panel->addWidget(m_diagnostics);
    auto *copyRow = new QHBoxLayout;
    copyRow->addStretch();
    auto *copy = new QPushButton(Symbols::icon(QStringLiteral("doc.on.doc")), QStringLiteral("Copy diagnostics"), m_diagnosticsPanel);
    copy->setFlat(true);
    copyRow->addWidget(copy);
    panel->addLayout(copyRow);
    m_diagnosticsPanel->hide();
    failure->addWidget(m_diagnosticsPanel);
    controls->addWidget(m_failure);

    m_google = signInButton(QStringLiteral("Google"), QStringLiteral("globe"), true, m_controls);
    m_microsoft = signInButton(QStringLiteral("Microsoft"), QStringLiteral("square.grid.2x2.fill"), false, m_controls);
    controls->addWidget(m_google);
    controls->addWidget(m_microsoft);
    column->addSpacing(36);
    column->addWidget(m_controls, 0, Qt::AlignHCenter);
    column->addStretch();
    column->addSpacing(40);
    m_footnote = new QLabel(QStringLiteral("Google credentials never touch this app."), this);
    m_footnote->setStyleSheet(QStringLiteral("font-size: 11px; color: #6E6E6E;"));
    column->addWidget(m_footnote, 0, Qt::AlignHCenter);

    for (QWidget *w : {static_cast<QWidget *>(m_title), m_subtitle, m_controls, static_cast<QWidget *>(m_footnote)})
        fade(w);

    connect(m_google, &QPushButton::clicked, this, [this] { m_identity.signIn(OBREOAuthProvider::google); });
    connect(m_microsoft, &QPushButton::clicked, this, [this] { m_identity.signIn(OBREOAuthProvider::microsoft); });
    connect(m_showDiagnostics, &QPushButton::toggled, m_diagnosticsPanel, &QWidget::setVisible);
    connect(copy, &QPushButton::clicked, this, &AuthWelcomeView::copyDiagnostics);
    connect(&identity, &OBREIdentityState::phaseChanged, this, &AuthWelcomeView::refresh);
    connect(&identity, &OBREIdentityState::diagnosticsChanged, this, &AuthWelcomeView::refresh);
    connect(&m_animation, &WelcomeAnimationPhase::changed, this, &AuthWelcomeView::applyAnimation);
    refresh();
}

void AuthWelcomeView::refresh()
{
    using Kind = OBREIdentityState::Phase::Kind;
    const OBREIdentityState::Phase &phase = m_identity.phase();
    const bool notConfigured = phase.kind == Kind::notConfigured;
    const bool failed = phase.kind == Kind::failed;
    const bool authenticating = phase.kind == Kind::authenticating;

    m_notConfigured->setVisible(notConfigured);
    m_notConfiguredMessage->setText(phase.message);
    m_failure->setVisible(failed);
    if (failed) {
        const QString text = phase.failure.description();
        m_failureText->setText(text.isEmpty() ? QStringLiteral("Sign-in failed") : text);
    }
    const QString diagnostics = m_identity.diagnostics();
    m_showDiagnostics->setVisible(!diagnostics.isEmpty());
    m_diagnosticsPanel->setVisible(!diagnostics.isEmpty() && m_showDiagnostics->isChecked());
    m_diagnostics->setPlainText(diagnostics);

    m_google->setVisible(!notConfigured);
    m_microsoft->setVisible(!notConfigured);
    m_google->setEnabled(!authenticating);
    m_microsoft->setEnabled(!authenticating);
    m_google->setText(authenticating ? QStringLiteral("Continue with Google…") : QStringLiteral("Continue with Google"));
}

void AuthWelcomeView::applyAnimation()
{
    setFade(m_title, m_animation.titleOpacity());
    setFade(m_subtitle, m_animation.subtitleOpacity());
    setFade(m_controls, m_animation.controlsOpacity());
    setFade(m_footnote, m_animation.controlsOpacity());
    m_emblem->update();
}

void AuthWelcomeView::copyDiagnostics()
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_identity.diagnostics());
}

void AuthWelcomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation.play();
}

void AuthWelcomeView::mousePressEvent(QMouseEvent *event)
{
    // The window moves by its background while the welcome screen is shown.
    if (event->button() == Qt::LeftButton)
        if (QWindow *window = windowHandle())
            if (window->startSystemMove())
                return;
    QWidget::mousePressEvent(event);
}

} // namespace obre
