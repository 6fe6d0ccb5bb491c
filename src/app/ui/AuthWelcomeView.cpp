/*
 * Draws the sign-in screen and keeps it in step with the identity state. An entrance timeline
 * moves a set of animated values, and their changes repaint the emblem and set the opacity of the
 * texts and controls. Separately, signals from the identity state and its broker lead to one
 * refresh function that sets cards, buttons and spinner from the current phase; sign-in and cancel
 * clicks just call the identity state and leave the widgets to those signals. A card that appears
 * in a short window is scrolled into view through a zero-delay timer and an event filter on the
 * page.
 */
#include "app/ui/AuthWelcomeView.h"

#include "app/ui/AppPalette.h"
#include "app/ui/ProductMark.h"
#include "identity/IdentityState.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextLayout>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace obre {

// The starts are milliseconds counted from play(), not from the step before: the title begins 380
// ms after the icon (580 - 200).
QList<WelcomeAnimationPhase::Step> WelcomeAnimationPhase::schedule()
{
    // The ring fades in at full radius, collapses while the mark grows, then the texts follow.
    return {
        {0, Motion::easeOut(0.25), Element::dots},       {200, Motion::easeInOut(0.45), Element::icon},
        {580, Motion::easeOut(0.25), Element::title},    {760, Motion::easeOut(0.25), Element::subtitle},
        {920, Motion::easeOut(0.25), Element::controls},
    };
}

// Begins with nothing visible: the ring at radius 60, the mark at 0.86 of its size, the opacities
// at 0. The forwarding to changed() is connected after these jumps, so setting the start values
// notifies nobody.
WelcomeAnimationPhase::WelcomeAnimationPhase(QObject *parent)
    : QObject(parent)
    , m_dotsRadius(Motion{})
    , m_dotsOpacity(Motion{})
    , m_iconOpacity(Motion{})
    , m_iconScale(Motion{})
    , m_titleOpacity(Motion{})
    , m_subtitleOpacity(Motion{})
    , m_controlsOpacity(Motion{})
{
    m_dotsRadius.jumpTo(60.0);
    m_iconScale.jumpTo(0.86);
    for (MotionValue *value : {&m_dotsOpacity, &m_iconOpacity, &m_titleOpacity, &m_subtitleOpacity, &m_controlsOpacity})
        value->jumpTo(0.0);
    for (MotionValue *value : {&m_dotsRadius, &m_dotsOpacity, &m_iconOpacity, &m_iconScale, &m_titleOpacity,
                               &m_subtitleOpacity, &m_controlsOpacity})
        connect(value, &MotionValue::changed, this, &WelcomeAnimationPhase::changed);
}

// Names the values a step drives. m_dotsOpacity is listed for both dots and icon, so the icon step
// takes the ring's fade over from the dots step; a new value must be listed here or no step will
// move it.
QList<MotionValue *> WelcomeAnimationPhase::values(Element element)
{
    switch (element) {
    case Element::dots:
        return {&m_dotsOpacity};
    case Element::icon:
        return {&m_dotsRadius, &m_dotsOpacity, &m_iconOpacity, &m_iconScale};
    case Element::title:
        return {&m_titleOpacity};
    case Element::subtitle:
        return {&m_subtitleOpacity};
    case Element::controls:
        return {&m_controlsOpacity};
    }
    return {};
}

// Sends the values of one step towards their targets. The end values reached over all steps must
// match those in showFinalState(), or a second showing would look different from the first.
void WelcomeAnimationPhase::run(const Step &step)
{
    for (MotionValue *value : values(step.element)) {
        value->setMotion(step.motion);
        // The dots fade in to 55 %; in the collapse they go to the centre and fade out.
        const bool dotsFadeIn = step.element == Element::dots;
        // By case: the dots step takes the ring's opacity to 0.55; the icon step takes the ring's
        // radius and opacity to 0 and the mark's opacity and scale to 1; the later steps take
        // their one opacity to 1.
        value->setTarget(value == &m_dotsOpacity ? (dotsFadeIn ? 0.55 : 0.0) : value == &m_dotsRadius ? 0.0 : 1.0);
    }
    emit changed();
}

// The first call runs the timeline, later calls jump to its end. A second call may come while
// timers are still pending; their steps then merely set targets the values already hold, since the
// dots step, the one with a different target, has run at once in the first call.
void WelcomeAnimationPhase::play()
{
    if (m_didPlay) {
        showFinalState();
        return;
    }
    m_didPlay = true;
    for (const Step &step : schedule()) {
        // A step at 0 runs within this call, so the ring starts without a turn of the event loop.
        // The others copy their step, as the list is gone when they fire, and name this as
        // context, so they are dropped if the object is destroyed first.
        if (step.startMs == 0)
            run(step);
        else
            QTimer::singleShot(step.startMs, this, [this, step] { run(step); });
    }
}

void WelcomeAnimationPhase::showFinalState()
{
    m_dotsRadius.jumpTo(0.0);
    m_dotsOpacity.jumpTo(0.0);
    m_iconScale.jumpTo(1.0);
    for (MotionValue *value : {&m_iconOpacity, &m_titleOpacity, &m_subtitleOpacity, &m_controlsOpacity})
        value->jumpTo(1.0);
    emit changed();
}

namespace {

// The ring of dots behind the product mark, and the mark itself.
class WelcomeEmblem : public QWidget {
public:
    // The 180 square leaves room for the widest ring: radius 60 plus a dot's 2.5 reaches 62.5 from
    // the centre, within the 90 available.
    WelcomeEmblem(WelcomeAnimationPhase &phase, QWidget *parent)
        : QWidget(parent)
        , m_phase(phase)
    {
        setFixedSize(180, 180);
    }

protected:
    // Reads the animation's current values at each paint and keeps no copy, so an update() is
    // enough to show a change.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const auto dots = m_phase.dotsPhase();
        p.setPen(Qt::NoPen);
        QColor accent = AppPalette::accent;
        // The ring's opacity goes into the brush colour and not into the painter, which keeps it
        // apart from the mark's own opacity set further down.
        accent.setAlphaF(float(dots.opacity));
        p.setBrush(accent);
        for (int i = 0; i < 6; ++i) {
            // Six dots stand 60 degrees apart; with radius 60, dot 1 lies at (30, 52) from the
            // centre. At radius 0 all six fall on the centre.
            const double theta = i / 6.0 * 2 * M_PI;
            p.drawEllipse(centre + QPointF(dots.radius * std::cos(theta), dots.radius * std::sin(theta)), 2.5, 2.5);
        }
        p.setOpacity(m_phase.iconOpacity());
        // The origin moves to the centre before scaling, so the mark grows about its middle; at
        // 0.86 its 96 side shows as about 82.6. In the other order the offset would be scaled too.
        p.translate(centre);
        p.scale(m_phase.iconScale(), m_phase.iconScale());
        paintProductMark(p, QRectF(-48, -48, 96, 96), QApplication::windowIcon());
    }

private:
    WelcomeAnimationPhase &m_phase;
};

// Must be called on a widget before setFade() can act on it. The widget takes ownership of the
// effect and starts fully transparent, the same as the animation's start value.
void fade(QWidget *widget)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
}

// Without an opacity effect on the widget the cast gives null and the call does nothing.
void setFade(QWidget *widget, double opacity)
{
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()))
        effect->setOpacity(opacity);
}

QLabel *textLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps QLabel from detecting and rendering markup, which matters for the labels
    // that refresh() fills at run time.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QLabel *symbolLabel(const QString &symbol, const QColor &colour, int side, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(symbol, colour).pixmap(side, side));
    label->setFixedSize(side, side);
    return label;
}

// A sign-in button's symbol is 14 wide and stands 8 before its title; the button itself puts
// 4 after its icon, so the icon carries the rest as transparent room at its right.
constexpr int signInSymbolSide = 14;
constexpr QSize signInIconSize{signInSymbolSide + 8 - 4, signInSymbolSide};

// Puts the glyph at the left of a wider transparent pixmap. At ratio 2 the room is 36 by 28 pixels
// for a 28 pixel glyph, which leaves 8 pixels, or 4 in widget units; with the button's own 4 that
// makes the 8 before the title.
QPixmap withTitleGap(const QPixmap &glyph)
{
    const qreal ratio = glyph.devicePixelRatio();
    QPixmap room((QSizeF(signInIconSize) * ratio).toSize());
    // The ratio is set before painting, so the glyph is placed in widget units and not in pixels.
    room.setDevicePixelRatio(ratio);
    room.fill(Qt::transparent);
    QPainter p(&room);
    p.drawPixmap(0, 0, glyph);
    return room;
}

// A sign-in button's icon; disabled and not busy, the button shows at 60 %.
QIcon signInIcon(const QString &symbol, const QColor &colour)
{
    QColor faded = colour;
    // The same 60 % as the alpha of 153 out of 255 in the bordered button's disabled style, so
    // symbol and label fade alike.
    faded.setAlphaF(colour.alphaF() * 0.6f);
    const QSize side(signInSymbolSide, signInSymbolSide);
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(withTitleGap(Symbols::icon(symbol, colour).pixmap(side, ratio)), QIcon::Normal);
        // An explicit disabled pixmap keeps QIcon from generating a greyed one. Both states are
        // added at ratios 1 and 2, so normal and high-density screens each find a matching size.
        icon.addPixmap(withTitleGap(Symbols::icon(symbol, faded).pixmap(side, ratio)), QIcon::Disabled);
    }
    return icon;
}

// Border and padding add up to the same inset with and without focus: 0 + 9 = 2 + 7 for the
// primary button, 1 + 9 = 2 + 8 for the other. Change one and the other must follow, or the label
// jumps when focus arrives.
QPushButton *signInButton(const QString &provider, const QString &symbol, bool primary, QWidget *parent)
{
    static const QString focusRingColour = AuthWelcomeView::focusRingColour.name();
    auto *button = new QPushButton(QStringLiteral("Continue with ") + provider, parent);
    button->setObjectName(QStringLiteral("SignInButton.") + provider);
    button->setIcon(signInIcon(symbol, primary ? AppPalette::window : AppPalette::primaryText));
    button->setIconSize(signInIconSize);
    button->setMinimumHeight(36);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // Bordered prominent (the accent) for the primary button, bordered for the other. The
    // keyboard focus is a light ring on either; its padding keeps the label where it was.
    const QString look = primary
        ? QStringLiteral("QPushButton { background: #F59E0B; color: #191A1B; border: none; border-radius: 6px;"
                         " font-size: 13px; font-weight: 500; padding: 9px; outline: none; }"
                         "QPushButton:hover { background: #F7AE33; }"
                         "QPushButton:focus { border: 2px solid %1; padding: 7px; }")
              .arg(focusRingColour)
        : QStringLiteral("QPushButton { background: #2A2B2E; color: #E8E8E8; border: 1px solid #34373F;"
                         " border-radius: 6px; font-size: 13px; font-weight: 500; padding: 9px; outline: none; }"
                         "QPushButton:hover { background: #33373E; }"
                         "QPushButton:focus { border: 2px solid %1; padding: 8px; }"
                         // Disabled and not busy: the whole button at 60 %.
                         "QPushButton:disabled { background: rgba(42,43,46,153); color: rgba(232,232,232,153);"
                         " border-color: rgba(52,55,63,153); }")
              .arg(focusRingColour);
    button->setStyleSheet(look);
    return button;
}

// A small circular progress indicator, one step of its turn.
QIcon spinnerIcon(int step, const QColor &colour)
{
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 3, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Angles are in sixteenths of a degree and positive ones run anticlockwise, so the minus turns
    // the arc clockwise. Step 3 starts it at -1440, a quarter turn; twelve steps of 30 degrees
    // close the circle.
    p.drawArc(QRectF(4, 4, 20, 20), -step * 30 * 16, 270 * 16);
    // Painting ends before the ratio changes, so the arc above is laid out in the pixmap's 28
    // pixels, which then count as 14 in widget units.
    p.end();
    pixmap.setDevicePixelRatio(2); // drawn at twice the symbol's side
    const QPixmap shown = withTitleGap(pixmap);
    // The busy button is disabled but keeps its full look: no greyed disabled form.
    QIcon icon;
    icon.addPixmap(shown, QIcon::Normal);
    icon.addPixmap(shown, QIcon::Disabled);
    return icon;
}

// The diagnostics text in a region as tall as its lines, up to 180; a longer text scrolls
// inside it and the card grows no further.
class DiagnosticsRegion : public QPlainTextEdit {
public:
    static constexpr int maximumHeight = 180;

    using QPlainTextEdit::QPlainTextEdit;

    // The height is fitted here as well as on resize, because a new text can change the line count
    // while the width stays the same.
    void setDiagnostics(const QString &text)
    {
        setPlainText(text);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPlainTextEdit::resizeEvent(event);
        // fit() changes the height and so brings another resize event; reacting to the width alone
        // stops that from looping.
        if (event->size().width() != event->oldSize().width())
            fit();
    }

private:
    // Counts the wrapped lines with layouts of its own and fixes the height from them. With a line
    // spacing of 13, a margin of 4 and 18 of frame and padding, ten lines give 130 + 8 + 1 + 18 =
    // 157; twenty would give 287 and are held at 180, where scrolling takes over.
    void fit()
    {
        // The style sheet's font must be in effect before measuring, or the lines would be counted
        // in the wrong size.
        ensurePolished();
        const qreal margin = document()->documentMargin();
        // Before the first layout the viewport can be narrower than its margins; at least 1 keeps
        // the line width positive.
        const qreal textWidth = std::max(1.0, viewport()->width() - 2 * margin);
        QTextOption option;
        // Has to be the wrap mode the view gives the editor, otherwise the count differs from the
        // lines shown.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        int lines = 0;
        // A blank paragraph still yields one line, so empty lines in the text keep their height.
        for (const QString &paragraph : toPlainText().split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, font());
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(textWidth);
                ++lines;
            }
            layout.endLayout();
        }
        const int chrome = height() - viewport()->height(); // frame and padding
        const int content = int(std::ceil(std::max(1, lines) * QFontMetricsF(font()).lineSpacing() + 2 * margin)) + 1;
        setFixedHeight(std::min(maximumHeight, content + chrome));
    }
};

} // namespace

// Builds the whole widget tree once, with the cards and texts that depend on the phase left empty.
// Nothing is added or removed later: refresh() shows, hides and fills what is made here, and
// applyAnimation() sets the opacities.
AuthWelcomeView::AuthWelcomeView(OBREIdentityState &identity, QWidget *parent)
    : QWidget(parent)
    , m_identity(identity)
    , m_animation(this)
{
    setObjectName(QStringLiteral("AuthWelcomeView"));
    setMinimumWidth(560);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, AppPalette::window);
    dark.setColor(QPalette::WindowText, AppPalette::primaryText);
    setPalette(dark);

    // The column scrolls when the window is shorter than it, so no card is ever cut off.
    auto *scroll = m_scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("WelcomePage"));
    page->setAutoFillBackground(false);
    // The screen lays out no smaller than 560 by 520; a shorter window (its menu bar takes a
    // part of the smallest one) scrolls it.
    page->setMinimumSize(560, 520);
    scroll->setWidget(page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // The page is watched for its resizes and both for mouse presses. m_scroll must be set by now,
    // since eventFilter() reads it.
    for (QObject *watched : {static_cast<QObject *>(page), static_cast<QObject *>(scroll->viewport())})
        watched->installEventFilter(this);

    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(40, 0, 40, 22);
    column->setSpacing(0);
    // This stretch and the one below the controls share the spare height, which centres the
    // content; the fixed 40 beside each remains when there is none to share.
    column->addStretch();
    column->addSpacing(40);
    m_emblem = new WelcomeEmblem(m_animation, page);
    column->addWidget(m_emblem, 0, Qt::AlignHCenter);

    m_title =
        textLabel(QStringLiteral("OBRE"),
                  QStringLiteral("color: #E8E8E8; font-size: 34px; font-weight: 600; letter-spacing: -0.3px;"), page);
    column->addSpacing(4);
    column->addWidget(m_title, 0, Qt::AlignHCenter);

    m_subtitle = new QWidget(page);
    auto *subtitle = new QVBoxLayout(m_subtitle);
    subtitle->setContentsMargins(0, 0, 0, 0);
    subtitle->setSpacing(6);
    auto *tagline = textLabel(QStringLiteral("Your infrastructure, under your control."),
                              QStringLiteral("color: #E8E8E8; font-size: 15px;"), m_subtitle);
    auto *detail = textLabel(QStringLiteral("A native Linux workspace for SSH, Kubernetes, and tunnels."),
                             QStringLiteral("font-size: 13px; color: #A0A0A0;"), m_subtitle);
    for (QLabel *label : {tagline, detail}) {
        label->setAlignment(Qt::AlignCenter);
        subtitle->addWidget(label);
    }
    column->addSpacing(16);
    column->addWidget(m_subtitle, 0, Qt::AlignHCenter);

    m_controls = new QWidget(page);
    m_controls->setFixedWidth(320);
    auto *controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(10);

    m_notConfigured = new QFrame(m_controls);
    m_notConfigured->setObjectName(QStringLiteral("NotConfiguredCard"));
    m_notConfigured->setStyleSheet(QStringLiteral("#NotConfiguredCard { background: #2A2B2E; border-radius: 8px; }"));
    auto *card = new QVBoxLayout(m_notConfigured);
    card->setContentsMargins(14, 14, 14, 14);
    card->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    const QColor orange(0xFF, 0x9F, 0x0A);
    heading->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"), orange, 16, m_notConfigured));
    heading->addWidget(textLabel(QStringLiteral("Supabase is not configured"),
                                 QStringLiteral("color: #FF9F0A; font-size: 13px; font-weight: 600;"), m_notConfigured),
                       1);
    card->addLayout(heading);
    m_notConfiguredMessage = textLabel({}, QStringLiteral("color: #A0A0A0; font-size: 12px;"), m_notConfigured);
    m_notConfiguredMessage->setWordWrap(true);
    m_notConfiguredMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->addWidget(m_notConfiguredMessage);
    card->addWidget(textLabel(QStringLiteral("See README.md, \u201CThe two commands\u201D."),
                              QStringLiteral("color: #6E6E6E; font-size: 10px;"), m_notConfigured));
    controls->addWidget(m_notConfigured);

    m_failure = new QFrame(m_controls);
    m_failure->setObjectName(QStringLiteral("FailureCard"));
    m_failure->setStyleSheet(QStringLiteral(
        "#FailureCard { background: rgba(255,59,48,20); border: 1px solid rgba(255,59,48,64); border-radius: 6px; }"));
    auto *failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(12, 8, 12, 8);
    failure->setSpacing(6);
    auto *failureRow = new QHBoxLayout;
    failureRow->setSpacing(8);
    auto *failureIcon = symbolLabel(QStringLiteral("xmark.octagon.fill"), QColor(0xFF, 0x3B, 0x30), 14, m_failure);
    failureIcon->setContentsMargins(0, 2, 0, 0);
    // Replaces the 14 by 14 set by symbolLabel(): the top margin of 2 needs a height of 16, or it
    // would cut into the symbol.
    failureIcon->setFixedSize(14, 16);
    failureRow->addWidget(failureIcon, 0, Qt::AlignTop);
    // Failure texts carry what the sign-in page sent back: never read as markup.
    m_failureText = textLabel({}, QStringLiteral("color: #E8E8E8; font-size: 12px;"), m_failure);
    m_failureText->setWordWrap(true);
    m_failureText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    failureRow->addWidget(m_failureText, 1);
    failure->addLayout(failureRow);

    m_trouble = new QWidget(m_failure);
    auto *trouble = new QVBoxLayout(m_trouble);
    // The indent of 22 is the failure icon's 14 plus the row's spacing of 8, so these rows line up
    // with the failure text.
    trouble->setContentsMargins(22, 0, 0, 0);
    trouble->setSpacing(6);
    auto *hint = textLabel(QStringLiteral("Open this address in a browser to sign in:"),
                           QStringLiteral("color: #A0A0A0; font-size: 11px;"), m_trouble);
    hint->setWordWrap(true);
    trouble->addWidget(hint);
    auto *addressRow = new QHBoxLayout;
    addressRow->setSpacing(6);
    m_address = new QLineEdit(m_trouble);
    m_address->setObjectName(QStringLiteral("SignInAddress"));
    m_address->setReadOnly(true);
    m_address->setStyleSheet(
        QStringLiteral("QLineEdit { font-size: 11px; color: #E8E8E8; background: rgba(0,0,0,38);"
                       " border: 1px solid rgba(255,255,255,15); border-radius: 4px; padding: 3px; }"));
    addressRow->addWidget(m_address, 1);
    m_copyAddress = new QPushButton(Symbols::icon(QStringLiteral("doc.on.doc"), AppPalette::secondaryText),
                                    QStringLiteral("Copy"), m_trouble);
    m_copyAddress->setFlat(true);
    m_copyAddress->setStyleSheet(QStringLiteral("font-size: 11px; color: #A0A0A0;"));
    addressRow->addWidget(m_copyAddress);
    trouble->addLayout(addressRow);
    auto *cancelRow = new QHBoxLayout;
    cancelRow->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_trouble);
    m_cancel->setObjectName(QStringLiteral("CancelSignIn"));
    cancelRow->addWidget(m_cancel);
    trouble->addLayout(cancelRow);
    failure->addWidget(m_trouble);

    m_showDiagnostics = new QPushButton(QStringLiteral("Show diagnostics"), m_failure);
    m_showDiagnostics->setCheckable(true);
    m_showDiagnostics->setFlat(true);
    m_showDiagnostics->setIconSize(QSize(9, 9));
    m_showDiagnostics->setStyleSheet(
        QStringLiteral("QPushButton { font-size: 11px; font-weight: 500; color: #A0A0A0; text-align: left;"
                       " padding: 6px 0 0 0; border: none; background: transparent; }"
                       "QPushButton:checked, QPushButton:pressed { background: transparent; }"));
    failure->addWidget(m_showDiagnostics);
    m_diagnosticsPanel = new QWidget(m_failure);
    auto *panel = new QVBoxLayout(m_diagnosticsPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    // refresh() casts m_diagnostics to DiagnosticsRegion without a check, so no other kind of
    // editor may be put here.
    m_diagnostics = new DiagnosticsRegion(m_diagnosticsPanel);
    m_diagnostics->setReadOnly(true);
    // The region keeps its height however short the window: the page scrolls instead.
    m_diagnostics->setFixedHeight(DiagnosticsRegion::maximumHeight);
    m_diagnostics->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_diagnostics->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_diagnostics->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_diagnostics->setStyleSheet(
        QStringLiteral("QPlainTextEdit { font-size: 10px; color: #A0A0A0; background: rgba(0,0,0,38);"
                       " border: 1px solid rgba(255,255,255,15); border-radius: 4px; padding: 8px; }"));
    panel->addWidget(m_diagnostics);
    auto *copyRow = new QHBoxLayout;
    copyRow->setContentsMargins(0, 4, 0, 0);
    copyRow->addStretch();
    auto *copy = new QPushButton(Symbols::icon(QStringLiteral("doc.on.doc"), AppPalette::secondaryText),
                                 QStringLiteral("Copy diagnostics"), m_diagnosticsPanel);
    copy->setObjectName(QStringLiteral("CopyDiagnostics"));
    copy->setFlat(true);
    copy->setIconSize(QSize(11, 11));
    copy->setStyleSheet(QStringLiteral("font-size: 11px; color: #A0A0A0;"));
    copyRow->addWidget(copy);
    panel->addLayout(copyRow);
    m_diagnosticsPanel->hide();
    failure->addWidget(m_diagnosticsPanel);
    controls->addWidget(m_failure);
    // The layout owns the spacer; the member is kept so that refresh() can open the gap under the
    // failure card and close it again.
    m_failureGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    controls->addItem(m_failureGap);

    // refresh() puts this symbol and colour back when the spinner stops, so a change here must be
    // made there too.
    m_google = signInButton(QStringLiteral("Google"), QStringLiteral("globe"), true, m_controls);
    m_microsoft = signInButton(QStringLiteral("Microsoft"), QStringLiteral("square.grid.2x2.fill"), false, m_controls);
    controls->addWidget(m_google);
    controls->addWidget(m_microsoft);
    m_standInNote = textLabel(QStringLiteral("Local stand-in backend: sign-in stays on this computer."),
                              QStringLiteral("color: #A0A0A0; font-size: 11px;"), m_controls);
    m_standInNote->setObjectName(QStringLiteral("StandInNote"));
    m_standInNote->setAlignment(Qt::AlignCenter);
    m_standInNote->setWordWrap(true);
    controls->addWidget(m_standInNote);
    column->addSpacing(36);
    // Centred between stretches rather than by alignment, so the wrapped texts inside get
    // their height for the controls' own width.
    auto *controlsRow = new QHBoxLayout;
    controlsRow->addStretch();
    controlsRow->addWidget(m_controls);
    controlsRow->addStretch();
    column->addLayout(controlsRow);
    column->addStretch();
    column->addSpacing(40);
    m_footnote = textLabel(QStringLiteral("Google credentials never touch this app."),
                           QStringLiteral("font-size: 11px; color: #6E6E6E;"), page);
    column->addWidget(m_footnote, 0, Qt::AlignHCenter);

    // After these calls the four widgets are transparent until the animation raises them; a
    // further widget that should fade in needs a line here and one in applyAnimation().
    for (QWidget *w : {static_cast<QWidget *>(m_title), m_subtitle, m_controls, static_cast<QWidget *>(m_footnote)})
        fade(w);

    // At 80 ms a step, the twelve steps of spin() make one turn in 960 ms.
    m_spinner.setInterval(80);
    connect(&m_spinner, &QTimer::timeout, this, &AuthWelcomeView::spin);
    connect(m_google, &QPushButton::clicked, this, [this] { m_identity.signIn(OBREOAuthProvider::google); });
    connect(m_microsoft, &QPushButton::clicked, this, [this] { m_identity.signIn(OBREOAuthProvider::microsoft); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_identity.cancelSignIn(); });
    connect(m_copyAddress, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(m_address->text()); });
    connect(m_showDiagnostics, &QPushButton::toggled, this, &AuthWelcomeView::refresh);
    connect(copy, &QPushButton::clicked, this, &AuthWelcomeView::copyDiagnostics);
    connect(&identity, &OBREIdentityState::phaseChanged, this, &AuthWelcomeView::refresh);
    connect(&identity, &OBREIdentityState::diagnosticsChanged, this, &AuthWelcomeView::refresh);
    connect(&identity.broker(), &WebAuthBroker::troubleChanged, this, &AuthWelcomeView::refresh);
    connect(&m_animation, &WelcomeAnimationPhase::changed, this, &AuthWelcomeView::applyAnimation);
    // The signals report later changes only, so the state at construction has to be read once by
    // hand. It comes last because it touches nearly all the widgets made above.
    refresh();
}

// Sets the widgets from the current state without regard to which signal came, so it may be called
// at any time and any number of times. Steps that would disturb the user, such as replacing text
// or restarting the spinner, are guarded by a comparison first.
void AuthWelcomeView::refresh()
{
    using Kind = OBREIdentityState::Phase::Kind;
    const OBREIdentityState::Phase &phase = m_identity.phase();
    const bool notConfigured = phase.kind == Kind::notConfigured;
    const bool failed = phase.kind == Kind::failed;
    const bool authenticating = phase.kind == Kind::authenticating;
    const WebAuthBroker &broker = m_identity.broker();
    // The broker is asked for trouble only during a sign-in, so trouble and failed never hold
    // together and one card can serve both.
    const std::optional<WebAuthBroker::Trouble> trouble = authenticating ? broker.trouble() : std::nullopt;

    m_notConfigured->setVisible(notConfigured);
    m_notConfiguredMessage->setText(phase.message);
    // Must be read before setVisible() below changes the answer. isVisibleTo() disregards whether
    // the window itself is on screen, which isVisible() would not.
    const bool cardWasShown = m_failure->isVisibleTo(this);
    m_failure->setVisible(failed || trouble);
    m_failureGap->changeSize(0, failed || trouble ? 4 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A spacer resized after it was added takes effect only once its layout is invalidated.
    m_controls->layout()->invalidate();
    // A card that appears in a short window is scrolled into view once the layout has it.
    if ((failed || trouble) && !cardWasShown) {
        // Asks for two attempts: the timer below covers a page that is tall enough already, and
        // eventFilter() tries again when the page grows. The flag stays set until such a resize.
        m_revealCard = true;
        QTimer::singleShot(0, this, &AuthWelcomeView::revealCard);
    }
    if (failed) {
        const QString text = phase.failure.description();
        // A failure without a description still gets a text, so the card is never shown empty.
        m_failureText->setText(text.isEmpty() ? QStringLiteral("Sign-in failed") : text);
    } else if (trouble) {
        m_failureText->setText(WebAuthBroker::description(*trouble));
    }
    m_trouble->setVisible(bool(trouble));
    const QString address = trouble ? broker.address().toString(QUrl::FullyEncoded) : QString();
    // Setting equal text again would drop the user's selection on each refresh. After a real
    // change the cursor goes to 0, so a long address shows its beginning and not its end.
    if (m_address->text() != address) {
        m_address->setText(address);
        m_address->setCursorPosition(0);
    }
    const QString diagnostics = m_identity.diagnostics();
    m_showDiagnostics->setVisible(!diagnostics.isEmpty());
    // A disclosure: the label stays, the chevron tells whether it is open.
    m_showDiagnostics->setIcon(
        Symbols::icon(m_showDiagnostics->isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                      AppPalette::secondaryText));
    // The button keeps its checked state while hidden, so a panel left open is open again when new
    // diagnostics arrive.
    m_diagnosticsPanel->setVisible(!diagnostics.isEmpty() && m_showDiagnostics->isChecked());
    // An unchanged text is left alone, which preserves the selection and scroll position while
    // other parts of the state change.
    if (m_diagnostics->toPlainText() != diagnostics)
        static_cast<DiagnosticsRegion *>(m_diagnostics)->setDiagnostics(diagnostics);

    // While the user is asked to open the address by hand, Cancel stands for the buttons.
    const bool buttons = !notConfigured && !trouble;
    m_google->setVisible(buttons);
    m_microsoft->setVisible(buttons);
    // With both buttons disabled during a sign-in, a click cannot start a second one.
    m_google->setEnabled(!authenticating);
    m_microsoft->setEnabled(!authenticating);
    // Refreshes that arrive while the spinner runs leave it running, so its turn does not stutter.
    // The direct spin() shows the first picture at once instead of 80 ms later.
    if (authenticating && !m_spinner.isActive()) {
        m_spinner.start();
        spin();
    } else if (!authenticating && m_spinner.isActive()) {
        m_spinner.stop();
        m_google->setIcon(signInIcon(QStringLiteral("globe"), AppPalette::window));
    }
    m_standInNote->setVisible(!notConfigured && usesLocalIdentityStandIn());
}

// Runs from a timer, so the card may have been hidden in the meantime; then there is nothing to
// scroll to. The 12 keeps some room above or below the card.
void AuthWelcomeView::revealCard()
{
    if (m_revealCard && m_failure->isVisible())
        m_scroll->ensureWidgetVisible(m_failure, 0, 12);
}

// The step stays within 0 to 11: after 11 comes 0, which is the same angle as 12 times 30 degrees.
void AuthWelcomeView::spin()
{
    m_spinnerStep = (m_spinnerStep + 1) % 12;
    m_google->setIcon(spinnerIcon(m_spinnerStep, Qt::white));
}

// The footnote has no value of its own and follows the controls. The emblem reads its values while
// painting, so it just needs a repaint.
void AuthWelcomeView::applyAnimation()
{
    setFade(m_title, m_animation.titleOpacity());
    setFade(m_subtitle, m_animation.subtitleOpacity());
    setFade(m_controls, m_animation.controlsOpacity());
    setFade(m_footnote, m_animation.controlsOpacity());
    m_emblem->update();
}

// Takes the text from the identity state, not from the editor, so the copy is current and
// independent of what the panel shows.
void AuthWelcomeView::copyDiagnostics()
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_identity.diagnostics());
}

// Show events also come when a minimised window is restored; play() answers those repeats with the
// final state, not a second entrance.
void AuthWelcomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation.play();
}

void AuthWelcomeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    QColor bottom = AppPalette::window;
    bottom.setAlphaF(0.94f);
    gradient.setColorAt(0, AppPalette::window);
    gradient.setColorAt(1, bottom);
    p.fillRect(rect(), Qt::black);
    p.fillRect(rect(), gradient);
}

// Handles two unrelated events of the watched widgets: a resize of the page, which is passed on,
// and a left press, which is consumed if the window starts to move.
bool AuthWelcomeView::eventFilter(QObject *watched, QEvent *event)
{
    // The page grows with the card after it was asked for; the card is revealed then.
    if (event->type() == QEvent::Resize && watched == m_scroll->widget() && m_revealCard)
        QTimer::singleShot(0, this, [this] {
            // revealCard() checks the flag, so it must run before the flag is cleared. Clearing it
            // ends the request, and later resizes leave the user's scroll position alone.
            revealCard();
            m_revealCard = false;
        });
    // The window moves by its background while the welcome screen is shown.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        if (QWindow *window = windowHandle(); window && window->startSystemMove())
            return true;
    // Reached also when there is no window handle or the platform refuses the move, so the press
    // then takes its usual course.
    return QWidget::eventFilter(watched, event);
}

} // namespace obre

#include "moc_AuthWelcomeView.cpp"
