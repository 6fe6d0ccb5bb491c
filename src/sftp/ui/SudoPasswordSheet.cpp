/*
 * Builds a window-modal dialog that collects a sudo password for one remote file and hands it to a
 * callback instead of running anything itself. The constructor lays out the widgets and connects
 * the field and both buttons to submit, reject and refresh. submit passes the typed text to
 * onAuthenticate, and the owner answers through setAuthenticating and setAuthError. refresh
 * derives the confirm button's text, colours, size and enabled state from two inputs, whether the
 * field holds text and m_authenticating, so it has to run after either changes.
 */
#include "sftp/ui/SudoPasswordSheet.h"

#include "platform/ui/ProgressArc.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/TwoLineText.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;
using sheetParts::alpha;

namespace {

const QString amber = u"#F59E0B"_s;
const QString blue = u"#64B5F6"_s;

// "User:" and its value, the label right-aligned in a narrow column.
QWidget *infoRow(const QString &label, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel *name = sheetParts::text(label + u':', 11, u"#A0A0A0"_s, QFont::Medium);
    name->setFixedWidth(36);
    name->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(name, 0, Qt::AlignTop);
    // The label gets the whole value first because the split below measures with the label's own
    // font. The width it splits for is 338: the sheet's 380 of content less 36 for the name and 6
    // of spacing.
    QLabel *text = sheetParts::text(value, 11, alpha(u"#E8E8E8"_s, 0.85));
    text->setObjectName(label + u"Value"_s);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // At most two lines, broken between words where it can and anywhere otherwise; a longer
    // value loses its middle, so that the file's name at the end stays.
    text->setText(twoLineMiddleText(value, text->font(), 380 - 36 - 6).join(u'\n'));
    layout->addWidget(text, 1);
    return row;
}

QString buttonStyle(const QString &background, const QString &color, const QString &border)
{
    return u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 6px 12px;"
           " font-size: 12px; }"_s.arg(background, color, border);
}

} // namespace

SudoPasswordSheet::SudoPasswordSheet(const SFTPItem &item, const Session &session, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"SudoPasswordSheet"_s);
    setWindowTitle(u"Sudo Authentication Required"_s);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_StyledBackground);
    // The selector names the sheet itself, so the background does not spread to the child widgets
    // as a rule without a selector would.
    setStyleSheet(u"#SudoPasswordSheet { background: #191A1B; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(sheetParts::symbol(u"lock.shield.fill"_s, amber, 18));
    header->addWidget(sheetParts::text(u"Sudo Authentication Required"_s, 14, u"#E8E8E8"_s, QFont::DemiBold));
    header->addStretch(1);
    column->addLayout(header);

    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: %1;"_s.arg(alpha(u"#FFFFFF"_s, 0.35 * 0.3)));
    column->addWidget(divider);

    auto *info = new QVBoxLayout;
    info->setSpacing(5);
    info->addWidget(infoRow(u"User"_s, userText(session), this));
    info->addWidget(infoRow(u"File"_s, item.path, this));
    column->addLayout(info);

    m_password = new QLineEdit(this);
    m_password->setObjectName(u"sudoPassword"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(u"Sudo password"_s);
    connect(m_password, &QLineEdit::textChanged, this, &SudoPasswordSheet::refresh);
    connect(m_password, &QLineEdit::returnPressed, this, &SudoPasswordSheet::submit);
    column->addWidget(m_password);

    m_errorRow = new QWidget(this);
    auto *errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(6);
    errorLayout->addWidget(sheetParts::symbol(u"exclamationmark.triangle.fill"_s, u"#FF453A"_s, 11), 0, Qt::AlignTop);
    m_errorText = sheetParts::text({}, 11, u"#FF453A"_s);
    m_errorText->setObjectName(u"sudoError"_s);
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLayout->addWidget(m_errorText, 1);
    m_errorRow->hide();
    column->addWidget(m_errorRow);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    // QDialog clicks its default button on Enter, and an auto-default button can become that one.
    // Enter in the field already submits through returnPressed, so both buttons opt out; otherwise
    // one key press could submit and also click a button.
    m_cancel->setAutoDefault(false);
    m_cancel->setStyleSheet(buttonStyle(u"#191A1B"_s, u"#E8E8E8"_s, alpha(u"#34373F"_s, 0.5)));
    connect(m_cancel, &QPushButton::clicked, this, &SudoPasswordSheet::reject);
    buttons->addWidget(m_cancel);
    m_confirm = new QPushButton(this);
    m_confirm->setObjectName(u"sudoConfirm"_s);
    m_confirm->setAutoDefault(false);
    auto *confirmRow = new QHBoxLayout(m_confirm);
    // These margins repeat the 6px 12px padding of buttonStyle, and refresh adds the same numbers
    // up again for the fixed size; the three have to change together.
    confirmRow->setContentsMargins(12, 6, 12, 6);
    confirmRow->setSpacing(6);
    m_spinner = new ProgressArc(14, 14 * 0.65, QColor(blue), 16, m_confirm);
    m_spinner->hide();
    confirmRow->addWidget(m_spinner);
    m_confirmText = new QLabel(m_confirm);
    // Lets the pointer through to the button, which the label covers in part.
    m_confirmText->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont confirmFont = m_confirmText->font();
    confirmFont.setPixelSize(12);
    m_confirmText->setFont(confirmFont);
    confirmRow->addWidget(m_confirmText);
    connect(m_confirm, &QPushButton::clicked, this, &SudoPasswordSheet::submit);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    // The 380 of content plus the left and right margins of 20 each.
    setFixedWidth(380 + 40);
    // The confirm button has no text or size until refresh has run, and refresh uses the field,
    // the spinner and the label, so it comes after all of them are created.
    refresh();
    m_password->setFocus(Qt::OtherFocusReason);
}

// Clearing a field that holds text emits textChanged, so refresh runs once more from here. That
// works because the child widgets still exist: the base class deletes them after this body.
SudoPasswordSheet::~SudoPasswordSheet()
{
    // The field's text is the only copy the sheet holds.
    m_password->clear();
}

QString SudoPasswordSheet::userText(const Session &session)
{
    return session.username + u'@' + session.host;
}

// No value hides the row, while an empty string still shows it, with the icon alone. The sheet is
// resized because the row takes space only while visible. The typed password and m_authenticating
// stay as they are, so the owner also has to call setAuthenticating(false) before another attempt
// can be submitted.
void SudoPasswordSheet::setAuthError(const std::optional<QString> &error)
{
    m_error = error;
    m_errorText->setText(error.value_or(QString()));
    m_errorRow->setVisible(error.has_value());
    adjustSize();
}

void SudoPasswordSheet::setAuthenticating(bool authenticating)
{
    m_authenticating = authenticating;
    refresh();
}

// Enter in the field arrives here even while the confirm button is disabled, so the button's two
// conditions are tested again. The sheet does not set m_authenticating itself: repeated submits
// are held back from the moment the owner calls setAuthenticating(true).
void SudoPasswordSheet::submit()
{
    if (m_password->text().isEmpty() || m_authenticating)
        return;
    if (onAuthenticate)
        onAuthenticate(m_password->text());
}

// Overrides the virtual that QDialog also calls for Escape and for closing the window, so onCancel
// hears of those as well as of the Cancel button. The callback must not delete the sheet, since
// the base call still needs it.
void SudoPasswordSheet::reject()
{
    if (onCancel)
        onCancel();
    QDialog::reject();
}

void SudoPasswordSheet::refresh()
{
    const bool typed = !m_password->text().isEmpty();
    m_spinner->setVisible(m_authenticating);
    m_confirmText->setText(m_authenticating ? u"Authenticating\u2026"_s : u"Open as sudo"_s);
    m_confirmText->setStyleSheet(u"color: %1; background: transparent;"_s.arg(typed ? blue : u"#A0A0A0"_s));
    m_confirm->setStyleSheet(buttonStyle(alpha(blue, typed ? 0.22 : 0.10), typed ? blue : u"#A0A0A0"_s,
                                         alpha(blue, typed ? 0.35 : 0.10)));
    // The button is sized by its own row of spinner and text, whose text changes.
    const QFontMetrics metrics(m_confirmText->font());
    // Two pixels of slack on top of the measured advance.
    const int textWidth = metrics.horizontalAdvance(m_confirmText->text()) + 2;
    m_confirmText->setFixedWidth(textWidth);
    // With a text width of 92 the button is 116 wide when idle and 136 while authenticating, where
    // the spinner's 14 and the row's spacing of 6 are added. The height never goes below the
    // spinner's 14 plus padding, 26 in all.
    m_confirm->setFixedSize(12 + (m_authenticating ? 14 + 6 : 0) + textWidth + 12,
                            6 + std::max(14, metrics.height()) + 6);
    m_confirm->setEnabled(typed && !m_authenticating);
}

} // namespace obre

#include "moc_SudoPasswordSheet.cpp"
