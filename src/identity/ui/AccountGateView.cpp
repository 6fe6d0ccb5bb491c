/*
 * Shows a sign-in page whose middle part is replaced each time the identity state reports a phase
 * change. The constructor lays out the title, the stretches and the footnote once, and refresh()
 * then swaps in whatever widget buildPanel() makes for the phase it reads at that moment. The free
 * functions supply the labels, symbol rows, cards and buttons for those panels. A button click
 * only leads to signIn(), which starts the attempt a turn of the event loop later; the page itself
 * changes when the next phaseChanged arrives.
 */
#include "identity/ui/AccountGateView.h"

#include "identity/IdentityState.h"
#include "platform/ui/Symbols.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace obre {

namespace {

using Phase = OBREIdentityState::Phase;

// Text sizes of the panel's roles, in pixels.
constexpr int kTitleSize = 44;
constexpr int kHeadlineSize = 13;
constexpr int kCalloutSize = 12;
constexpr int kFootnoteSize = 10;
constexpr int kCaptionSize = 10;

const QColor kGateGreen(0x34, 0xC7, 0x59);
const QColor kGateRed(0xFF, 0x3B, 0x30);
const QColor kGateOrange(0xFF, 0x95, 0x00);

// A failure whose description would carry an empty backend text has none of its own.
QString failureText(const OBREIdentityState::AuthenticationFailure &failure)
{
    using Kind = OBREIdentityState::AuthenticationFailure::Kind;
    // Whitespace counts as empty, so a text of two spaces gives "Sign-in failed". The noMembership
    // kind is let through even without a text and uses its own description.
    if (failure.kind != Kind::noMembership && failure.text.trimmed().isEmpty())
        return QStringLiteral("Sign-in failed");
    return failure.description();
}

QFont gateFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor gateSecondaryText(const QWidget *widget)
{
    return widget->palette().color(QPalette::PlaceholderText);
}

QLabel *gateText(const QString &value, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText); // failure texts carry what the backend sent
    label->setFont(font);
    // Only the WindowText role is set, on a copy of the label's palette. The colour is fixed from
    // here on: a secondary colour taken from the view's palette is looked up again only when a
    // label is built anew.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// A text that may be long (a message from the settings or the backend): wrapped, at least as
// wide as its first 400 pixels so that a centred panel does not squeeze it.
QLabel *gateWrappingText(const QString &value, const QFont &font, const QColor &colour, QWidget *parent)
{
    QLabel *label = gateText(value, font, colour, parent);
    label->setWordWrap(true);
    // The extra pixel leaves a text that just fits on its one line. A text 250 pixels wide gets a
    // minimum of 251 and stays whole; one of 900 pixels gets 400 and wraps in the width the layout
    // gives it.
    label->setMinimumWidth(qMin(QFontMetrics(font).horizontalAdvance(value) + 1, 400));
    return label;
}

QLabel *gateSymbol(const char *name, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("symbol"));
    label->setToolTip(QLatin1StringView(name));
    label->setPixmap(Symbols::icon(QLatin1StringView(name), colour).pixmap(size, size));
    return label;
}

// A symbol followed by its text, in one colour.
QHBoxLayout *gateSymbolRow(const char *name, const QString &value, const QColor &symbolColour, const QColor &textColour,
                           int spacing, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    const QFont headline = gateFont(kHeadlineSize, QFont::DemiBold);
    // The symbol is as tall as one headline line, so it matches a single line of text and stays
    // vertically centred beside a wrapped one. Stretch 1 on the text gives it all the width the
    // symbol leaves.
    row->addWidget(gateSymbol(name, symbolColour, QFontMetrics(headline).height(), parent), 0, Qt::AlignVCenter);
    row->addWidget(gateWrappingText(value, headline, textColour, parent), 1, Qt::AlignVCenter);
    return row;
}

// The rounded card the status panels sit on, in the colour of controls' backgrounds.
class GateCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Reads the palette at each paint, so the card follows a palette change without being rebuilt.
    // The corners outside the curve are left unpainted and show what lies behind the card.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(rect(), 10, 10);
    }
};

QPushButton *signInButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("signInWithGoogle"));
    button->setText(QStringLiteral("Sign in with Google"));
    button->setIcon(Symbols::icon(QStringLiteral("globe"), parent->palette().color(QPalette::HighlightedText)));
    button->setIconSize(QSize(16, 16));
    button->setFont(gateFont(kHeadlineSize, QFont::Medium));
    button->setDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    const QPalette palette = parent->palette();
    // The sheet holds the colours as fixed names taken from the parent's palette now. With 10
    // pixels of padding above and below a minimum height of 20, the button is at least 40 pixels
    // tall; hovering brightens the background by a tenth.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 7px;"
                                         " padding: 10px 20px; min-height: 20px; }"
                                         "QPushButton:hover { background: %3; }")
                              .arg(palette.color(QPalette::Highlight).name(),
                                   palette.color(QPalette::HighlightedText).name(),
                                   palette.color(QPalette::Highlight).lighter(110).name()));
    return button;
}

} // namespace

AccountGateView::AccountGateView(OBREIdentityState &identity, QWidget *parent)
    : QWidget(parent)
    , m_identity(identity)
{
    setObjectName(QStringLiteral("AccountGateView"));
    // The content area plus the 48 pixel margins on both sides, 576 by 496 in all. The margins set
    // on the layout below have to stay in step with these numbers.
    setMinimumSize(480 + 2 * 48, 400 + 2 * 48);

    auto *title = new QLabel(QStringLiteral("OBRE"), this);
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont = gateFont(kTitleSize, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    title->setFont(titleFont);

    auto *footnote = gateText(QStringLiteral("OBRE uses Supabase Auth. Google credentials never touch this app."),
                              gateFont(kCaptionSize), gateSecondaryText(this), this);
    footnote->setObjectName(QStringLiteral("footnote"));
    footnote->setAlignment(Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 48, 48, 48);
    layout->setSpacing(24);
    // This stretch and the one after the title share the spare height, which centres the title and
    // the panel between them and pushes the footnote to the bottom edge.
    layout->addStretch();
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addStretch(); // index 2: the phase panel goes before it
    layout->addWidget(footnote, 0, Qt::AlignHCenter);

    // Connecting does not deliver the phase that already holds, so the first panel needs the
    // direct call to refresh(). That call must stay after the layout is filled, because refresh()
    // inserts at a fixed index.
    connect(&identity, &OBREIdentityState::phaseChanged, this, &AccountGateView::refresh);
    refresh();
}

void AccountGateView::refresh()
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // Taking the old panel out first makes index 2 the lower stretch again, so the new panel lands
    // in the same place each time. The old one is deleted from the event loop, since a phase
    // change may arrive while a call from one of its buttons is still running.
    if (m_panel) {
        layout->removeWidget(m_panel);
        m_panel->deleteLater();
    }
    m_panel = buildPanel();
    m_panel->setObjectName(QStringLiteral("phasePanel"));
    layout->insertWidget(2, m_panel, 0, Qt::AlignHCenter);
}

// Never returns null, which refresh() relies on when it names and inserts the result. The widget
// is a child of this view and belongs to it until refresh() replaces it.
QWidget *AccountGateView::buildPanel()
{
    const Phase &phase = m_identity.phase();
    switch (phase.kind) {
    case Phase::Kind::signedOut: {
        auto *panel = new QWidget(this);
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        // An empty description means there is nothing to explain, and the panel then holds the
        // button alone.
        if (const QString message = OBREIdentityState::describe(phase.reason); !message.isEmpty()) {
            auto *label = gateWrappingText(message, gateFont(kCalloutSize), gateSecondaryText(this), panel);
            label->setAlignment(Qt::AlignHCenter);
            column->addWidget(label, 0, Qt::AlignHCenter);
        }
        auto *button = signInButton(panel);
        connect(button, &QPushButton::clicked, this, &AccountGateView::signIn);
        column->addWidget(button, 0, Qt::AlignHCenter);
        return panel;
    }
    // These three phases offer no action; they share one card and differ only in symbol, text and
    // symbol colour.
    case Phase::Kind::authenticated:
    case Phase::Kind::checking:
    case Phase::Kind::authenticating: {
        auto *card = new GateCard(this);
        auto *row = [&] {
            if (phase.kind == Phase::Kind::authenticated)
                return gateSymbolRow("checkmark.circle.fill", QStringLiteral("Signed in."), kGateGreen,
                                     palette().color(QPalette::WindowText), 12, card);
            if (phase.kind == Phase::Kind::checking)
                return gateSymbolRow("arrow.triangle.2.circlepath", QStringLiteral("Restoring your session…"),
                                     gateSecondaryText(this), palette().color(QPalette::WindowText), 12, card);
            return gateSymbolRow("person.crop.circle.badge.checkmark", QStringLiteral("Waiting for Google…"),
                                 palette().color(QPalette::Highlight), palette().color(QPalette::WindowText), 12, card);
        }();
        // The row becomes the card's own layout, so the inner margins are set on it directly. It
        // is made without a parent, and setLayout() hands it to the card.
        row->setContentsMargins(20, 20, 20, 20);
        card->setLayout(row);
        return card;
    }
    case Phase::Kind::failed: {
        auto *card = new GateCard(this);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        auto *row = gateSymbolRow("xmark.octagon", failureText(phase.failure), kGateRed, kGateRed, 6, card);
        column->addLayout(row);
        // A nested layout takes its alignment in a separate call; without it the row would spread
        // over the full width of the column.
        column->setAlignment(row, Qt::AlignHCenter);
        auto *retry = new QPushButton(QStringLiteral("Try again"), card);
        retry->setObjectName(QStringLiteral("tryAgain"));
        // Trying again takes the same path as the first sign-in, and the red card stays until the
        // phase changes.
        connect(retry, &QPushButton::clicked, this, &AccountGateView::signIn);
        column->addWidget(retry, 0, Qt::AlignHCenter);
        return card;
    }
    // No button here: signing in cannot help until the settings are there, so the card shows the
    // phase's message and where to read about setup.
    case Phase::Kind::notConfigured: {
        auto *card = new GateCard(this);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        column->addLayout(gateSymbolRow("exclamationmark.triangle", QStringLiteral("Supabase is not configured"),
                                        kGateOrange, kGateOrange, 6, card));
        column->addWidget(gateWrappingText(phase.message, gateFont(kCalloutSize), gateSecondaryText(this), card));
        column->addWidget(gateText(QStringLiteral("See README.md, \u201CThe two commands\u201D, for setup."),
                                   gateFont(kFootnoteSize), gateSecondaryText(this), card));
        return card;
    }
    }
    // Reached only for a kind the switch does not name; an empty widget keeps the result non-null.
    return new QWidget(this);
}

QWindow *AccountGateView::presentingWindow()
{
    // No window has the focus while another application is active, hence the fallback to the first
    // top-level window.
    if (QWindow *focused = QGuiApplication::focusWindow())
        return focused;
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    return windows.isEmpty() ? nullptr : windows.first();
}

void AccountGateView::signIn()
{
    // Started from the event loop so the button's click finishes first; the phases that
    // follow redraw the panel.
    QTimer::singleShot(0, this, [this] {
        // Checked when the timer fires, not at the click, as the window may have gone in between.
        // Without a window nothing starts and the phase stays as it is. If this view is destroyed
        // first, the timer's function does not run at all.
        if (!presentingWindow())
            return;
        m_identity.signIn(OBREOAuthProvider::google);
    });
}

} // namespace obre

#include "moc_AccountGateView.cpp"
