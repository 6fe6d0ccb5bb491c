/*
 * Builds the bar over the live desktop and keeps it in step with the engine. The engine's change
 * signal leads to refresh(), which updates the quality chip and the capture pill; a motion value
 * repaints the pill between its two looks. Special keys go from the popover to the engine, power
 * actions go through a shared RDPRemoteActions object, and info, full screen and disconnect are
 * only signalled to the owner. On resize the bar switches between a labelled and a compact row,
 * which also runs refresh().
 */
#include "rdp/ui/RDPToolbar.h"

#include "logging/AuditLogStore.h"
#include "platform/ui/DesignFont.h"
#include "platform/ui/DestructiveMenuItem.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Motion.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "rdp/RDPAuditEvents.h"
#include "rdp/session/RDPSession.h"
#include "rdp/ui/RDPCardParts.h"
#include "rdp/ui/RDPGlyphs.h"
#include "rdp/ui/RDPRemoteActions.h"
#include "rdp/ui/RDPSpecialKeys.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;
using Case = RDPConnectionState::Case;

namespace {

QString pillStyle(const QString &fill, const QString &text)
{
    // The radius of 10 matches the outline drawn in paintCapturePill(), and the side padding of 8
    // is counted in the pill width set by refresh(). Change them together.
    return u"QLabel { background: %1; border: none; border-radius: 10px; color: %2; padding: 4px 8px; }"_s.arg(fill, text);
}

// An empty symbol gives a button with text only, as Disconnect has.
QPushButton *barButton(const QString &text, const QString &symbol, const QString &style)
{
    auto *b = new QPushButton(text);
    if (!symbol.isEmpty())
        b->setIcon(Symbols::icon(symbol, QColor(u"#E8E8E8"_s)));
    b->setProperty("symbolName", symbol);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(style);
    return b;
}

// A line of 11 px secondary text that gives way with an ellipsis.
ElidedLabel *secondaryLine()
{
    auto *label = new ElidedLabel;
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    label->setStyleSheet(u"color: #A0A0A0; background: transparent; border: none;"_s);
    return label;
}

const QColor outline(0x34, 0x37, 0x3F);
// The menu-indicator rule hides the arrow Qt would draw on the Actions button once it has a menu.
const QString plainStyle = u"QPushButton { color: #E8E8E8; background: #191A1B; border: none; "
                           "border-radius: 5px; padding: 4px 9px; font-size: 11px; font-weight: 500; }"
                           "QPushButton::menu-indicator { image: none; width: 0; }"_s;

} // namespace

// The children must all exist before setCompact() is first called near the end, because it runs
// refresh(), which uses the chip, the pill and the motion value without checking them for null.
RDPToolbar::RDPToolbar(const Session &session, RDPSession &engine, AuditLogStore *audit, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_engine(&engine)
    , m_audit(audit)
{
    setObjectName(u"RDPToolbar"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#RDPToolbar { background: #191A1B; border: none; }"_s);
    HairlineOutline::apply(this, outline, 0, HairlineOutline::Edges::bottom);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);

    // The button sizes itself by its text and icon, with room on the right for the chevron.
    QPushButton *input = barButton(u"Input"_s, u"keyboard"_s, plainStyle + u"QPushButton { padding-right: 22px; }"_s);
    input->setObjectName(u"RDPInputButton"_s);
    input->setIconSize(QSize(10, 10));
    HairlineOutline::apply(input, outline, 5);
    input->setToolTip(u"Send a special key sequence to the remote session"_s);
    // A layout inside the button holds the chevron at its right edge. The 8 pixel image and the 9
    // pixel margin take 17 of the 22 pixels of right padding, which leaves 5 between the text and
    // the chevron.
    auto *inputChevron = new QHBoxLayout(input);
    inputChevron->setContentsMargins(0, 0, 9, 0);
    inputChevron->addStretch(1);
    auto *chevron = new QLabel;
    chevron->setPixmap(Symbols::icon(u"chevron.down"_s, QColor(u"#A0A0A0"_s)).pixmap(8, 8));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    inputChevron->addWidget(chevron, 0, Qt::AlignVCenter);
    m_specialKeys = new RDPSpecialKeysPopover(input);
    connect(input, &QPushButton::clicked, this, [this, input] {
        if (m_specialKeys->isVisible())
            m_specialKeys->hide();
        else
            m_specialKeys->showBelow(input);
    });
    connect(m_specialKeys, &RDPSpecialKeysPopover::chosen, this, &RDPToolbar::sendSpecialKey);
    row->addWidget(input);

    QPushButton *actions = barButton(u"Actions"_s, u"power.circle"_s, plainStyle);
    actions->setObjectName(u"RDPActionsButton"_s);
    actions->setIconSize(QSize(10, 10));
    HairlineOutline::apply(actions, outline, 5);
    actions->setToolTip(u"Lock, sign out, restart, or shut down the remote Windows machine"_s);
    m_actionsMenu = new QMenu(actions);
    m_remote = new RDPRemoteActions(session, engine, audit, this);
    connect(m_remote, &RDPRemoteActions::notice, this, &RDPToolbar::showNotice);
    // The actions carry their look as dynamic properties: those marked destructive get the special
    // menu item with their symbol, the others go in as they are.
    for (QAction *action : m_remote->menuActions()) {
        if (action->property("destructive").toBool())
            addDestructiveAction(*m_actionsMenu, action, action->property("symbol").toString());
        else
            m_actionsMenu->addAction(action);
    }
    actions->setMenu(m_actionsMenu);
    row->addWidget(actions);

    // The notice and the endpoint give way with an ellipsis when the bar is narrow; the
    // controls keep their size.
    m_notice = secondaryLine();
    m_notice->setObjectName(u"RDPActionNotice"_s);
    // With the Ignored policy the length of a notice has no say in the row's width; the label just
    // takes the spare room through its stretch of 1.
    m_notice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_notice, 1);

    m_quality = new QFrame;
    m_quality->setObjectName(u"RDPQualityChip"_s);
    m_quality->setAttribute(Qt::WA_StyledBackground);
    m_quality->setStyleSheet(u"QFrame#RDPQualityChip { background: #191A1B; border: none; border-radius: 9px; }"_s);
    HairlineOutline::apply(m_quality, outline, 9);
    auto *chip = new QHBoxLayout(m_quality);
    chip->setContentsMargins(7, 3, 7, 3);
    chip->setSpacing(5);
    m_bars = new RDPSignalBars;
    chip->addWidget(m_bars, 0, Qt::AlignVCenter);
    m_qualityText = sheetParts::text(QString(), 11, u"#A0A0A0"_s, QFont::Medium);
    m_qualityText->setObjectName(u"RDPQualityText"_s);
    m_qualityText->setFont(designFont(10.5, QFont::Medium));
    chip->addWidget(m_qualityText);
    m_quality->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_quality);
    m_capture = new QLabel;
    m_capture->setObjectName(u"RDPCapturePill"_s);
    m_capture->setFont(designFont(10.5, QFont::Medium));
    m_capture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_captureLook = new MotionValue(Motion::easeInOut(0.2), m_capture);
    m_captureLook->setObjectName(u"RDPCaptureLook"_s);
    // The starting value is set before the signal is connected, so it cannot reach
    // paintCapturePill() yet. The first painting comes from refresh(), through setCompact() below.
    m_captureLook->jumpTo(engine.inputCaptured() ? 1.0 : 0.0);
    connect(m_captureLook, &MotionValue::changed, this, &RDPToolbar::paintCapturePill);
    row->addWidget(m_capture);
    ElidedLabel *endpoint = secondaryLine();
    m_endpoint = endpoint;
    endpoint->setObjectName(u"RDPEndpoint"_s);
    endpoint->setFullText(rdpCard::endpoint(session));
    endpoint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    endpoint->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(endpoint, 0);

    QPushButton *info = barButton(u"Info"_s, u"info.circle"_s, plainStyle);
    info->setObjectName(u"RDPInfoButton"_s);
    info->setCheckable(true);
    HairlineOutline::apply(info, outline, 5);
    info->setToolTip(u"Show the connection details"_s);
    connect(info, &QPushButton::toggled, this, &RDPToolbar::infoToggled);
    row->addWidget(info);

    QPushButton *full = barButton(u"Full Screen"_s, u"arrow.up.left.and.arrow.down.right"_s,
                                  u"QPushButton { color: #E8E8E8; background: #191A1B; border: none; "
                                  "border-radius: 10px; padding: 4px 10px; font-size: 11px; font-weight: 600; }"_s);
    full->setObjectName(u"RDPFullScreenButton"_s);
    full->setIconSize(QSize(10, 10));
    HairlineOutline::apply(full, outline, 10);
    full->setToolTip(u"Enter immersive full screen (Ctrl+Shift+F, F11 or Ctrl+Alt+Enter to exit)"_s);
    connect(full, &QPushButton::clicked, this, &RDPToolbar::fullScreenRequested);
    row->addWidget(full);
    QPushButton *disconnect = barButton(u"Disconnect"_s, QString(),
                                        u"QPushButton { color: white; background: rgba(248,113,113,0.9); border: none; "
                                        "border-radius: 10px; padding: 4px 10px; font-size: 11px; font-weight: 600; }"_s);
    disconnect->setObjectName(u"RDPDisconnectButton"_s);
    connect(disconnect, &QPushButton::clicked, this, &RDPToolbar::disconnectRequested);
    row->addWidget(disconnect);
    // The labels are noted here while the buttons still show them, as compact mode blanks the
    // text. Disconnect is left out: it has no icon, so without its word it would be empty.
    m_labelled = {{input, input->text()}, {actions, actions->text()}, {info, info->text()}, {full, full->text()}};

    connect(&engine, &RDPSession::changed, this, &RDPToolbar::refresh);
    // The bar may be narrower than its labelled row: it then goes compact (resizeEvent), so
    // its own minimum is that of the compact row, not the labelled one.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    // The compact width is measured by going compact for a moment. The labelled row is put back at
    // once, and the first resize decides which one fits.
    setCompact(true);
    m_compactMinimum = row->minimumSize().width();
    setCompact(false);
}

QSize RDPToolbar::minimumSizeHint() const
{
    // Only the width is replaced; the height is still the one the layout asks for.
    return {m_compactMinimum, QWidget::minimumSizeHint().height()};
}

void RDPToolbar::sendSpecialKey(const RDPSpecialKey &key)
{
    // With the engine gone there is nothing to send to and nothing to record.
    if (!m_engine)
        return;
    // The engine drops keys while it is not connected; a record then would claim a sequence
    // that never reached the remote desktop.
    const bool live = m_engine->state().state == Case::connected;
    (m_engine.data()->*key.send)();
    // The sequence has been handed to the engine by now in any state; only the audit record
    // depends on the connection, the store and the entry's flag.
    if (!live || !m_audit || !key.audited)
        return;
    // Two entries in the key table are audited, so whatever is not Ctrl+Alt+Del here is Task
    // Manager. A third audited key would need a branch of its own.
    if (key.send == &RDPSession::sendCtrlAltDel)
        RDPAuditEvents::ctrlAltDelSent(*m_audit, m_session);
    else
        RDPAuditEvents::taskManagerOpened(*m_audit, m_session);
}

void RDPToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Brings the layout up to date, so that the minimum sizes read below belong to the current
    // texts.
    layout()->activate();
    // The buttons' titles give way before the endpoint does: the labelled row is kept only
    // while the endpoint shows whole in it.
    const int endpointCut = std::max(0, m_endpoint->sizeHint().width() - m_endpoint->minimumSizeHint().width());
    // The layout's minimum counts the endpoint at its shortest, so the part it would lose is
    // added. With a layout minimum of 700 and an endpoint that wants 180 but can shrink to 20, the
    // cut is 160 and the labelled row needs 860. A width of 850 therefore goes compact, and the
    // labels return at 860.
    if (!m_compact && width() < layout()->minimumSize().width() + endpointCut) {
        // Stored before the switch, because the labelled row can no longer be measured once the
        // texts are gone.
        m_fullMinimum = layout()->minimumSize().width() + endpointCut;
        setCompact(true);
    } else if (m_compact && width() >= m_fullMinimum) {
        setCompact(false);
    }
}

// The popover is a window of its own: hiding the bar (a drop shows the reconnect card) leaves
// it open unless it is closed here.
void RDPToolbar::hideEvent(QHideEvent *event)
{
    m_specialKeys->hide();
    QWidget::hideEvent(event);
}

void RDPToolbar::setCompact(bool compact)
{
    // Set before refresh() runs, since the chip and the pill choose their short or long form by
    // this flag.
    m_compact = compact;
    for (const auto &[button, name] : std::as_const(m_labelled))
        button->setText(compact ? QString() : name);
    refresh();
}

void RDPToolbar::refresh()
{
    if (!m_engine)
        return;
    const auto rtt = m_engine->networkRTTms();
    // A round-trip time is optional even while connected; until there is one the chip stays hidden
    // instead of showing an empty value.
    const bool showQuality = m_engine->state().state == Case::connected && rtt.has_value();
    m_quality->setVisible(showQuality);
    if (showQuality) {
        const QString text = QString::number(*rtt) + u" ms"_s;
        m_qualityText->setText(text);
        // Sized at once, so the row does not wait for a second layout pass to make room.
        const QMargins margins = m_quality->layout()->contentsMargins();
        m_qualityText->setVisible(!m_compact);
        // The width is the sum of margins, bars, gap and text, plus 2 spare pixels. With margins
        // of 7, a gap of 5 and a text 40 wide, that is the bars plus 61; in compact form, without
        // gap and text, it is the bars plus 16.
        m_quality->setFixedWidth(m_compact ? margins.left() + m_bars->width() + margins.right() + 2
                                           : margins.left() + m_bars->width() + m_quality->layout()->spacing()
                                                 + m_qualityText->fontMetrics().horizontalAdvance(text)
                                                 + margins.right() + 2);
        const auto quality = m_engine->connectionQuality();
        m_bars->setQuality(quality);
        QString tip = u"Network round-trip time: "_s + text;
        // The time can be known while the quality is not; the tip then ends after the
        // milliseconds.
        if (quality)
            tip += u" \u2014 "_s + rdpConnectionQualities.displayName(*quality);
        m_quality->setToolTip(tip);
    }
    const bool captured = m_engine->inputCaptured();
    const QString words = m_compact ? QString() : captured ? u" Input captured"_s : u" Click to capture"_s;
    // Stored for paintCapturePill(), which also runs on later animation steps and needs the words
    // without asking the engine again.
    m_captureWords = words;
    m_captureLook->setTarget(captured ? 1.0 : 0.0);
    // Called directly because the words can change while the motion value does not, for instance
    // when the bar goes compact with the capture state unchanged.
    paintCapturePill();
    // The pill's own font and its padding (8 a side): the text always fits.
    m_capture->setFixedWidth(QFontMetrics(m_capture->font()).horizontalAdvance(u"\u25CF"_s + words) + 2 * 8 + 6);
    m_capture->setToolTip(captured ? u"Keyboard & mouse are being sent to the remote desktop"_s
                                   : u"Click the remote desktop to send keyboard & mouse"_s);
}

// This and the two methods below pass on to the object that also fills the Actions menu, so a call
// from outside takes the same path as a menu choice.
void RDPToolbar::performPowerAction(RDPRemotePowerAction action)
{
    m_remote->performPowerAction(action);
}

void RDPToolbar::lockRemote()
{
    m_remote->lockRemote();
}

const QList<QAction *> &RDPToolbar::panelActions() const
{
    return m_remote->panelActions();
}

void RDPToolbar::paintCapturePill()
{
    // The look eases between released (0) and captured (1); the words change at once.
    const double t = m_captureLook->number();
    // Captured green is used solid for the dot, at 12 percent for the fill and at 40 percent for
    // the outline.
    const QColor green(u"#34C759"_s);
    const auto withAlpha = [](QColor colour, double alpha) {
        colour.setAlphaF(float(alpha));
        return colour;
    };
    // The dot is coloured inside the rich text because it has its own colour, apart from the
    // words, which take theirs from the style sheet.
    const QString dot = mixColors(QColor(u"#6E6E6E"_s), green, t).name(QColor::HexRgb);
    m_capture->setText(u"<span style='color:%1'>\u25CF</span>"_s.arg(dot) + m_captureWords);
    // The fill is written with its alpha, as the captured look is a translucent green; the text
    // colour is opaque and needs none.
    m_capture->setStyleSheet(pillStyle(mixColors(QColor(u"#191A1B"_s), withAlpha(green, 0.12), t).name(QColor::HexArgb),
                                       mixColors(QColor(u"#A0A0A0"_s), QColor(u"#E8E8E8"_s), t).name(QColor::HexRgb)));
    HairlineOutline::apply(m_capture, mixColors(QColor(u"#34373F"_s), withAlpha(green, 0.4), t), 10);
}

void RDPToolbar::showNotice(const QString &text, bool failed)
{
    m_notice->setFullText(text);
    m_notice->setStyleSheet(u"color: %1; background: transparent;"_s.arg(failed ? u"#F87171"_s : u"#A0A0A0"_s));
    // A notice is cleared only if it is still the one showing. If one comes at 0 seconds and a
    // different one at 4, the first timer fires at 6, finds other text and leaves it; the second
    // clears its own at 10. With the label as context, the timer does nothing once the label is
    // destroyed.
    QTimer::singleShot(6000, m_notice, [notice = m_notice, text] {
        if (notice->fullText() == text)
            notice->setFullText(QString());
    });
}

QString RDPToolbar::noticeText() const
{
    // Gives the whole notice, even while the bar shows it shortened; it is empty once the notice
    // has been cleared.
    return m_notice->fullText();
}

} // namespace obre

#include "moc_RDPToolbar.cpp"
