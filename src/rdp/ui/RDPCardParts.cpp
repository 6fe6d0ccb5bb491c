#include "rdp/ui/RDPCardParts.h"

#include "model/Session.h"
#include "platform/ui/Color.h"
#include "platform/ui/DesignFont.h"
#include "platform/ui/Motion.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/SymbolTextButton.h"
#include "platform/ui/Symbols.h"
#include "rdp/RDPAuditEvents.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace obre {

using namespace Qt::StringLiterals;

namespace rdpCard {

QString endpoint(const Session &session)
{
    // The saved port as it stands (0 as 3389), like the audit records: the views name the
    // session, not the port the connection falls back to.
    return RDPAuditEvents::endpoint(session);
}

QLabel *title(const QString &text)
{
    QLabel *label = sheetParts::text(text, 14, u"#E8E8E8"_s, QFont::DemiBold);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

QLabel *detail(const QString &text)
{
    QLabel *label = sheetParts::text(text, 12, u"#A0A0A0"_s);
    label->setFont(designFont(11.5));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

namespace {

// Padding and text size of a button's look: those setActionLabel gave it, else the plain ones.
QString labelMetrics(const QPushButton *button)
{
    const QVariant padding = button->property("verticalPadding");
    if (!padding.isValid())
        return u"padding: 10px; font-weight: 600;"_s;
    return u"padding: %1px 10px; font-size: 13px; font-weight: 600;"_s.arg(padding.toInt());
}

// `ready` (0 … 1) of the way from the muted look to the one filled in the session colour. Both
// looks keep a 1-point outline so the button does not change size while it moves.
void paintPrimaryLook(QPushButton *button, const QColor &colour, double ready)
{
    const QColor background = mixColors(QColor(u"#191A1B"_s), colour, ready);
    const QColor text = mixColors(QColor(u"#A0A0A0"_s), QColor(Qt::white), ready);
    const QColor outline = mixColors(QColor(u"#34373F"_s), colour, ready);
    button->setStyleSheet(u"QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 9px; "
                          "%4 }"_s.arg(text.name(QColor::HexArgb), background.name(QColor::HexArgb),
                                       outline.name(QColor::HexArgb), labelMetrics(button)));
    button->setIcon(Symbols::icon(button->property("symbol").toString(), text));
}

} // namespace

void setPrimaryLook(QPushButton *button, const QString &colorHex, bool ready)
{
    if (auto *look = button->findChild<MotionValue *>(u"RDPReadyLook"_s, Qt::FindDirectChildrenOnly)) {
        look->setTarget(ready ? 1.0 : 0.0);
        return;
    }
    button->setProperty("ready", ready);
    button->setStyleSheet(ready ? u"QPushButton { color: white; background: %1; border: none; border-radius: 9px; "
                                  "%2 }"_s.arg(Color::fromHex(colorHex).name(QColor::HexArgb), labelMetrics(button))
                                : u"QPushButton { color: #A0A0A0; background: #191A1B; border: 1px solid #34373F; "
                                  "border-radius: 9px; %1 }"_s.arg(labelMetrics(button)));
    button->setIcon(Symbols::icon(button->property("symbol").toString(),
                                  ready ? QColor(Qt::white) : QColor(u"#A0A0A0"_s)));
}

void easePrimaryLook(QPushButton *button, const QString &colorHex, bool ready)
{
    auto *look = new MotionValue(Motion::easeOut(0.15), button);
    look->setObjectName(u"RDPReadyLook"_s);
    const QColor colour = Color::fromHex(colorHex);
    QObject::connect(look, &MotionValue::changed, button,
                     [button, look, colour] { paintPrimaryLook(button, colour, look->number()); });
    look->jumpTo(ready ? 1.0 : 0.0);
    paintPrimaryLook(button, colour, look->number());
}

void setActionLabel(QPushButton *button, const QString &colorHex, int verticalPadding)
{
    button->setProperty("verticalPadding", verticalPadding);
    button->setIconSize(QSize(11, 11));
    if (auto *look = button->findChild<MotionValue *>(u"RDPReadyLook"_s, Qt::FindDirectChildrenOnly))
        paintPrimaryLook(button, Color::fromHex(colorHex), look->number());
    else
        setPrimaryLook(button, colorHex, button->property("ready").toBool());
}

QPushButton *button(const QString &text, const QString &symbol, const QString &colorHex, bool primary,
                    std::optional<int> symbolGap)
{
    QPushButton *b = symbolGap ? new SymbolTextButton(text, *symbolGap) : new QPushButton(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("symbol", symbol);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPrimaryLook(b, colorHex, primary);
    return b;
}

QWidget *passwordBox(const QString &colorHex, QLineEdit *&field)
{
    auto *box = new QFrame;
    box->setObjectName(u"RDPPasswordBox"_s);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 11, 12, 11);
    row->setSpacing(9);
    row->addWidget(sheetParts::symbol(u"key.fill"_s, u"#6E6E6E"_s, 12));
    field = new QLineEdit;
    field->setObjectName(u"RDPPasswordField"_s);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(u"Password"_s);
    field->setFont(designFont(13));
    field->setStyleSheet(u"QLineEdit { color: #E8E8E8; background: transparent; border: none; }"_s);
    row->addWidget(field, 1);
    // The eye shows only while there is something to show; what it chose lasts the attempt.
    auto *reveal = new QToolButton;
    reveal->setObjectName(u"RDPRevealPassword"_s);
    reveal->setCheckable(true);
    reveal->setAutoRaise(true);
    reveal->setFocusPolicy(Qt::NoFocus); // the caret stays in the field
    reveal->setCursor(Qt::PointingHandCursor);
    reveal->setIconSize(QSize(11, 11));
    reveal->setIcon(Symbols::icon(u"eye.fill"_s, QColor(u"#6E6E6E"_s)));
    reveal->setStyleSheet(u"QToolButton { border: none; background: transparent; padding: 0; }"_s);
    reveal->setToolTip(u"Show password"_s);
    reveal->setVisible(false);
    QObject::connect(reveal, &QToolButton::toggled, field, [field, reveal](bool shown) {
        field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        reveal->setIcon(Symbols::icon(shown ? u"eye.slash.fill"_s : u"eye.fill"_s, QColor(u"#6E6E6E"_s)));
        reveal->setToolTip(shown ? u"Hide password"_s : u"Show password"_s);
    });
    QObject::connect(field, &QLineEdit::textChanged, reveal,
                     [reveal](const QString &text) { reveal->setVisible(!text.isEmpty()); });
    row->addWidget(reveal);
    // The outline eases to the session colour, and thicker, while the field has focus.
    auto *outline = new MotionValue(Motion::easeOut(0.12), box);
    outline->setObjectName(u"RDPFocusOutline"_s);
    const auto paint = [box, outline, colour = Color::fromHex(colorHex)] {
        const double focus = outline->number();
        box->setStyleSheet(u"QFrame#RDPPasswordBox { background: #191A1B; border: %1px solid %2; border-radius: 9px; }"_s
                               .arg(1.0 + 0.5 * focus, 0, 'f', 2)
                               .arg(mixColors(QColor(u"#34373F"_s), colour, focus).name(QColor::HexArgb)));
    };
    QObject::connect(outline, &MotionValue::changed, box, paint);
    outline->jumpTo(0.0);
    paint();
    QObject::connect(qApp, &QApplication::focusChanged, box,
                     [outline, field](QWidget *, QWidget *now) { outline->setTarget(now == field ? 1.0 : 0.0); });
    return box;
}

QWidget *oneTimePasswordNote()
{
    auto *note = new QWidget;
    auto *row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addStretch();
    row->addWidget(sheetParts::symbol(u"lock.shield"_s, u"#6E6E6E"_s, 10));
    QLabel *text = sheetParts::text(u"Used once for this connection \u2014 never written to disk."_s, 10, u"#6E6E6E"_s);
    text->setObjectName(u"RDPOneTimeNote"_s);
    text->setFont(designFont(10.5));
    row->addWidget(text);
    row->addStretch();
    return note;
}

QWidget *card(const Session &session, QWidget *body, QWidget *parent)
{
    auto *page = new QWidget;
    page->setObjectName(u"RDPStatusPage"_s);
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(u"QWidget#RDPStatusPage { background: #191A1B; }"_s);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();

    auto *frame = new QFrame;
    frame->setObjectName(u"RDPStatusCard"_s);
    frame->setFixedWidth(380);
    frame->setStyleSheet(u"QFrame#RDPStatusCard { background: #191A1B; border: 1px solid #34373F; border-radius: 14px; }"_s);
    auto *shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(22);
    shadow->setOffset(0, 12);
    shadow->setColor(QColor(0, 0, 0, 71));
    frame->setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 18, 18, 18);
    headerRow->setSpacing(13);
    auto *tile = new QFrame;
    tile->setObjectName(u"RDPLogoTile"_s);
    tile->setFixedSize(46, 46);
    tile->setStyleSheet(u"QFrame#RDPLogoTile { background: #191A1B; border: 1px solid #34373F; border-radius: 11px; }"_s);
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(11, 11, 11, 11);
    auto *logo = new WindowsLogo(QColor(u"#2A8CE0"_s));
    logo->setFixedSize(23, 23);
    tileLayout->addWidget(logo);
    headerRow->addWidget(tile);
    auto *names = new QVBoxLayout;
    names->setSpacing(3);
    QLabel *name = sheetParts::text(session.displayName(), 16, u"#E8E8E8"_s, QFont::DemiBold);
    name->setObjectName(u"RDPCardSessionName"_s);
    names->addWidget(name);
    names->addWidget(sheetParts::text(endpoint(session), 12, u"#A0A0A0"_s));
    if (!session.username.isEmpty()) {
        auto *userRow = new QHBoxLayout;
        userRow->setSpacing(4);
        userRow->addWidget(sheetParts::symbol(u"person.fill"_s, u"#6E6E6E"_s, 9));
        const QString user =
            session.domain.isEmpty() ? session.username : session.domain + u'\\' + session.username;
        QLabel *userLabel = sheetParts::text(user, 12, u"#A0A0A0"_s);
        userLabel->setObjectName(u"RDPCardUser"_s);
        userRow->addWidget(userLabel);
        userRow->addStretch();
        names->addLayout(userRow);
    }
    headerRow->addLayout(names, 1);
    column->addWidget(header);

    auto *rule = new QFrame;
    rule->setFixedHeight(1);
    rule->setStyleSheet(u"background: #34373F; border: none;"_s);
    column->addWidget(rule);

    auto *bodyHolder = new QWidget;
    auto *bodyLayout = new QVBoxLayout(bodyHolder);
    bodyLayout->setContentsMargins(20, 20, 20, 20);
    bodyLayout->addWidget(body);
    column->addWidget(bodyHolder);

    // Wrapped texts need the height they take at the card's fixed width; the centring layout
    // around the card would otherwise squeeze it to its one-line height, or below its natural
    // height where no text wraps.
    frame->setMinimumHeight(column->hasHeightForWidth() ? column->totalHeightForWidth(frame->width())
                                                        : column->minimumSize().height());
    outer->addWidget(frame, 0, Qt::AlignHCenter);
    outer->addStretch();
    // A host shorter than the card (the workbench's bottom panel) scrolls it: squeezed, its
    // texts would overlap and the password field and buttons would be out of reach.
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(u"RDPStatusScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(u"QScrollArea#RDPStatusScroll { background: #191A1B; }"_s);
    scroll->setWidget(page);
    return scroll;
}

} // namespace rdpCard
RDPStageSteps::RDPStageSteps(const QColor &reached, int stage, std::optional<double> from, QWidget *parent)
    : QWidget(parent)
    , m_reached(reached)
{
    setObjectName(u"RDPStageSteps"_s);
    setFixedHeight(4);
    m_stage.jumpTo(from.value_or(double(stage)));
    m_stage.setTarget(double(stage));
    connect(&m_stage, &MotionValue::changed, this, qOverload<>(&QWidget::update));
}

double RDPStageSteps::capsuleWidth(int i) const
{
    return 10.0 + 8.0 * std::max(0.0, 1.0 - std::abs(m_stage.number() - i));
}

QColor RDPStageSteps::capsuleColor(int i) const
{
    return mixColors(QColor(0x34, 0x37, 0x3F), m_reached, std::clamp(m_stage.number() - i + 1.0, 0.0, 1.0));
}

QSize RDPStageSteps::sizeHint() const
{
    return {18 + 10 * (count - 1) + 6 * (count - 1), 4};
}

void RDPStageSteps::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    double total = 6.0 * (count - 1);
    for (int i = 0; i < count; ++i)
        total += capsuleWidth(i);
    double x = (width() - total) / 2;
    for (int i = 0; i < count; ++i) {
        p.setBrush(capsuleColor(i));
        p.drawRoundedRect(QRectF(x, 0, capsuleWidth(i), 4), 2, 2);
        x += capsuleWidth(i) + 6;
    }
}

RDPSpinner::RDPSpinner(const QColor &arc, QWidget *parent)
    : QWidget(parent)
    , m_arc(arc)
{
    setFixedSize(37, 37); // the 34-point ring and half its 3-point stroke on each side
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(850);
    m_spin.setEasingCurve(QEasingCurve::Linear);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void RDPSpinner::continueTurnOf(const RDPSpinner &other)
{
    if (other.m_spin.state() == QAbstractAnimation::Running)
        m_continueAtMs = other.m_spin.currentLoopTime();
}

void RDPSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spin.stop();
    m_spin.start();
    if (const std::optional<int> at = std::exchange(m_continueAtMs, std::nullopt))
        m_spin.setCurrentTime(*at);
}

void RDPSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spin.stop();
}

void RDPSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(1.5, 1.5, 34, 34);
    painter.setPen(QPen(QColor(0x34, 0x37, 0x3F), 3, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    painter.translate(ring.center());
    painter.rotate(m_spin.state() == QAbstractAnimation::Running ? m_spin.currentValue().toDouble() : 0.0);
    painter.translate(-ring.center());
    // From the right-hand point of the ring, clockwise, as a trimmed circle starts.
    painter.setPen(QPen(m_arc, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, 0, int(-0.28 * 360 * 16));
}

} // namespace obre

#include "moc_RDPCardParts.cpp"
