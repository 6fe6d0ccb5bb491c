/*
 * Draws the signed-in user's avatar as a round button and opens a popup menu that is built afresh
 * from the session each time. A click switches between showMenu() and hideMenu() depending on
 * m_menu, a guarded pointer that turns null by itself once the closed popup has been destroyed.
 * Each phase change runs refresh(), which hides the chip and closes the menu when no session is
 * left. Both menu rows close the popup before they act, and signing out is left to the event loop.
 */
#include "identity/ui/AccountIdentityChip.h"

#include "identity/IdentityState.h"
#include "platform/ui/PopupPlacement.h"
#include "platform/ui/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace obre {

namespace {
const QColor kDisc(0x4A, 0x4A, 0x4C);
const QColor kPrimary(0xE8, 0xE8, 0xE8);
const QColor kSecondary(0xA0, 0xA0, 0xA0);
const QColor kSignOut(0xF8, 0x71, 0x71);

// The first character (as a reader sees it: a letter with its combining accents is one) that
// is a letter or a number, judged by its first code point.
std::optional<QString> firstLetterOrNumber(const QString &text)
{
    // Walks the text one visible character at a time and returns the whole character, accents
    // included. For "-Ana" the hyphen spans 0 to 1 and is skipped, then the span 1 to 2 gives "A".
    // An empty text or one of punctuation alone gives nothing.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        graphemes.setPosition(int(start));
        const qsizetype end = graphemes.toNextBoundary();
        // The finder answers -1 when there is no further boundary; leaving here keeps the loop
        // from standing still.
        if (end <= start)
            break;
        // A character beyond U+FFFF takes two units, and half of one would not count as a letter.
        // The length check keeps a high surrogate at the very end from reading past the text.
        const char32_t code = text.at(start).isHighSurrogate() && start + 1 < text.size()
            ? QChar::surrogateToUcs4(text.at(start), text.at(start + 1))
            : char32_t(text.at(start).unicode());
        if (QChar::isLetterOrNumber(code))
            return text.mid(start, end - start);
        start = end;
    }
    return std::nullopt;
}

// The size is rounded to whole pixels, so the 11.5 that symbolLine() asks for becomes 12.
QLabel *menuLabel(const QString &text, double pointSize, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // names come from the backend
    QFont font = label->font();
    // Sizes are in the window's points, which are pixels here as everywhere in the window.
    font.setPixelSize(qRound(pointSize));
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

// A symbol and a text in one row.
QWidget *symbolLine(const QString &symbol, const QString &text, const QColor &color, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *image = new QLabel(line);
    image->setPixmap(Symbols::icon(symbol, color).pixmap(12, 12));
    layout->addWidget(image);
    QLabel *label = menuLabel(text, 11.5, QFont::Normal, color, line);
    // An organisation's long name wraps inside the menu's fixed width instead of being cut.
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return line;
}

QPushButton *menuRow(const QString &symbol, const QString &text, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(Symbols::icon(symbol, color), text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The font is set in the sheet together with the colour and padding, so these rows do not go
    // through menuLabel().
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; padding: 10px 12px; border: none; "
                                         "font-size: 13px; font-weight: 500; }")
                              .arg(color.name()));
    return button;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #34373F;"));
    return line;
}

// The avatar in the menu's header: drawn like the chip, takes no clicks.
class MenuAvatar : public QWidget {
public:
    MenuAvatar(const OBREIdentitySession &session, QWidget *parent)
        : QWidget(parent)
        , m_session(session)
    {
        setObjectName(QStringLiteral("AccountMenuAvatar"));
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        AccountIdentityChip::paintAvatar(painter, rect(), m_session);
    }

private:
    // A copy, not a reference: the popup outlives its closing for a moment, and the state may drop
    // its session while this widget still exists.
    const OBREIdentitySession m_session;
};
} // namespace

std::optional<QString> AccountIdentityChip::avatarInitial(const QString &displayName, const QString &email)
{
    // Every Unicode space separates words, not only the ASCII ones.
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = displayName.trimmed().split(blanks, Qt::SkipEmptyParts);
    // Only the first word is tried. "Ada Lovelace" gives "A", while a name such as "* Ada" has no
    // letter in its first word and goes on to the e-mail address, not to "Ada".
    if (!words.isEmpty())
        if (auto initial = firstLetterOrNumber(words.first()))
            return initial;
    // Empty pieces are skipped, so an address that starts with the @ sign gives the first letter
    // of what follows it. One made of that sign alone leaves no pieces; the address itself is then
    // searched and gives nothing.
    const QStringList pieces = email.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    return firstLetterOrNumber(pieces.isEmpty() ? email : pieces.first());
}

AccountIdentityChip::AccountIdentityChip(OBREIdentityState &identity, std::function<void()> openSettings,
                                         QWidget *parent)
    : QAbstractButton(parent)
    , m_identity(identity)
    , m_openSettings(std::move(openSettings))
{
    setObjectName(QStringLiteral("AccountIdentityChip"));
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { m_menu ? hideMenu() : showMenu(); });
    connect(&identity, &OBREIdentityState::phaseChanged, this, &AccountIdentityChip::refresh);
    refresh();
}

void AccountIdentityChip::refresh()
{
    const OBREIdentitySession *session = m_identity.session();
    // Layouts pass over a hidden widget, which is how the chip gives up its space when nobody is
    // signed in.
    setVisible(session != nullptr);
    // The menu shows and acts on a session that no longer exists, so it goes too. While a session
    // remains, an open menu keeps the details it was built with.
    if (!session)
        hideMenu();
    setToolTip(session ? session->user.email : QString());
    // The visibility may be unchanged while the name is new, so the repaint is asked for
    // explicitly.
    update();
}

bool AccountIdentityChip::hitButton(const QPoint &position) const
{
    // Only the disc takes clicks, not the corners of its square. At 30 by 30 the centre is (15,
    // 15) and the radius 15: the corner (0, 0) is about 21 away and misses, (15, 1) is 14 away and
    // hits.
    const QPointF centre = QRectF(rect()).center();
    const double radius = std::min(width(), height()) / 2.0;
    return QLineF(centre, position).length() <= radius;
}

void AccountIdentityChip::paintEvent(QPaintEvent *)
{
    const OBREIdentitySession *session = m_identity.session();
    if (!session)
        return;
    QPainter painter(this);
    paintAvatar(painter, rect(), *session);
}

void AccountIdentityChip::paintAvatar(QPainter &painter, const QRect &disc, const OBREIdentitySession &session)
{
    // The painter's pen, brush and font are left changed; both callers pass one made for this
    // single paint.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDisc);
    painter.drawEllipse(disc);
    // The disc was filled without a pen, and text drawn without one would not appear.
    painter.setPen(kPrimary);
    QFont font = painter.font();
    font.setWeight(QFont::DemiBold);
    if (const auto initial = avatarInitial(session.user.displayName, session.user.email)) {
        font.setPixelSize(14);
        painter.setFont(font);
        painter.drawText(disc, Qt::AlignCenter, initial->toUpper());
    } else {
        // In a 30 pixel disc, 9 pixels off each side leave a 12 by 12 symbol in the middle.
        Symbols::icon(QStringLiteral("person.fill"), kPrimary).paint(&painter, disc.adjusted(9, 9, -9, -9));
    }
}

void AccountIdentityChip::showMenu()
{
    // buildMenu() uses the session without checking it, so this test must come first. It also
    // keeps a second call from replacing a popup that still exists.
    if (m_menu || !m_identity.session())
        return;
    m_menu = buildMenu();
    // The position depends on the menu's size, so the size is settled first, and the move comes
    // before show() so that the menu does not appear elsewhere and jump.
    m_menu->adjustSize();
    m_menu->move(popupPositionBelow(*this, m_menu->size()));
    m_menu->show();
}

QPoint AccountIdentityChip::menuPosition(const QRect &chip, const QSize &menu, const QRect &screen)
{
    // Works on plain rectangles, so a position can be computed without a live chip or screen.
    return popupPosition(chip, menu, screen);
}

void AccountIdentityChip::hideMenu()
{
    // Closing is enough: the popup deletes itself afterwards, and m_menu clears when that happens.
    // Without a menu the call does nothing.
    if (m_menu)
        m_menu->close();
}

QFrame *AccountIdentityChip::buildMenu()
{
    const OBREIdentitySession &session = *m_identity.session();
    // As a child the popup is destroyed with the chip at the latest, yet the Popup flag makes it a
    // window of its own that closes on a click outside it.
    auto *menu = new QFrame(this, Qt::Popup);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("AccountMenu"));
    menu->setFixedWidth(240);
    // The selector limits the background and border to the popup; a bare rule would be passed on
    // to the widgets inside it.
    menu->setStyleSheet(QStringLiteral("#AccountMenu { background: #191A1B; border: 1px solid #34373F; }"));
    auto *layout = new QVBoxLayout(menu);
    // No margins here, so the dividers reach both edges; each block brings its own padding.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The avatar again, beside the name and the e-mail address.
    auto *header = new QWidget(menu);
    header->setObjectName(QStringLiteral("AccountMenuHeader"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 12, 12, 12);
    headerLayout->setSpacing(10);
    auto *avatar = new MenuAvatar(session, header);
    headerLayout->addWidget(avatar, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    // Without a display name the e-mail address stands in as the heading and appears again on the
    // line below.
    const QString name = session.user.displayName.isEmpty() ? session.user.email : session.user.displayName;
    lines->addWidget(menuLabel(name, 13, QFont::DemiBold, kPrimary, header));
    lines->addWidget(menuLabel(session.user.email, 11, QFont::Normal, kSecondary, header));
    headerLayout->addLayout(lines, 1);
    layout->addWidget(header);

    // Either part may be missing. The divider and block appear when at least one is there, so a
    // session with neither goes straight from the header to the settings row.
    if (session.organization || session.membership) {
        layout->addWidget(divider(menu));
        auto *block = new QWidget(menu);
        auto *blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(12, 8, 12, 8);
        blockLayout->setSpacing(6);
        if (session.organization)
            blockLayout->addWidget(symbolLine(QStringLiteral("building.2"),
                                              QStringLiteral("Organization: ") + session.organization->displayName,
                                              kSecondary, block));
        if (session.membership)
            blockLayout->addWidget(symbolLine(QStringLiteral("person.badge.shield.checkmark"),
                                              QStringLiteral("Role: ") + displayName(session.membership->role),
                                              kSecondary, block));
        layout->addWidget(block);
    }

    layout->addWidget(divider(menu));
    auto *settings = menuRow(QStringLiteral("gearshape"), QStringLiteral("Settings…"), kPrimary, menu);
    settings->setObjectName(QStringLiteral("SettingsRow"));
    // The shortcut belongs to this button, so it works only while the menu exists.
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Comma));
    layout->addWidget(settings);
    layout->addWidget(divider(menu));
    auto *signOut =
        menuRow(QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("Sign Out"), kSignOut, menu);
    signOut->setObjectName(QStringLiteral("SignOutRow"));
    layout->addWidget(signOut);

    // The popup closes first so that it does not hold the input while the settings open. Its
    // deletion waits for the event loop, which is why a row may close the menu from its own click.
    // The callback may be empty, and calling an empty one would throw.
    connect(settings, &QPushButton::clicked, this, [this] {
        hideMenu();
        if (m_openSettings)
            m_openSettings();
    });
    // The queued call is tied to the identity state and captures only that, so it still runs if
    // the chip is destroyed in the meantime.
    connect(signOut, &QPushButton::clicked, this, [this] {
        hideMenu();
        // Started from the event loop: signing out discards the window this chip lives in.
        QMetaObject::invokeMethod(
            &m_identity, [identity = &m_identity] { identity->signOut(); }, Qt::QueuedConnection);
    });
    return menu;
}

} // namespace obre

#include "moc_AccountIdentityChip.cpp"
