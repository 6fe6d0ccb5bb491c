/*
 * Builds the dialog that the creation sheets are set in: a header, a scrolling form, a failure
 * banner and a footer, stacked in one column. A sheet fills the form through addSection() and
 * addBlock(), reports its state through setFormValid(), setApplying() and showFailure(), and acts
 * on previewRequested and createRequested. The frame does no validating or applying itself. It
 * keeps two flags, m_valid and m_applying, and lets a click through as a signal when they allow
 * it. Cancel and the close mark both end in QDialog::reject.
 */
#include "kubernetes/ui/rbac/RBACSheetFrame.h"

#include "platform/ui/DesignFont.h"
#include "platform/ui/FittedLabel.h"
#include "platform/ui/HairlineRule.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// A bare frame one pixel high whose background is the line. It is returned without a parent, so
// the caller must put it in a layout, which takes it over.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: rgba(255,255,255,0.12); border: none;"_s);
    return line;
}

QPushButton *textButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The column runs from top to bottom in the order of the addWidget and addLayout calls: header,
// line, form, banner, line, footer. The sections are not known yet; a sheet adds them once this
// constructor has run.
RBACSheetFrame::RBACSheetFrame(const QString &symbol, const QString &title, int width, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"RBACSheet"_s);
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(width);
    // The selector names this dialog, so the background does not spread to child widgets or to
    // other dialogs opened from it.
    setStyleSheet(u"QDialog#RBACSheet { background: #181D27; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 14, 16, 12);
    header->setSpacing(10);
    header->addWidget(sheetParts::symbol(symbol, u"#F97316"_s, 13));
    header->addWidget(sheetParts::text(title, 13, u"#E8E8E8"_s, QFont::DemiBold));
    header->addStretch();
    auto *close = new QToolButton;
    close->setObjectName(u"RBACSheetClose"_s);
    close->setAutoRaise(true);
    close->setFixedSize(20, 20);
    close->setIcon(Symbols::icon(u"xmark"_s, QColor(u"#6E6E6E"_s)));
    close->setIconSize(QSize(10, 10));
    close->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_s);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(divider());

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: #181D27; }"
                          " QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
                          " QScrollBar::handle:vertical { background: rgba(255,255,255,0.15); border-radius: 2px;"
                          " min-height: 24px; }"
                          " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"_s);
    auto *form = new QWidget;
    m_form = new QVBoxLayout(form);
    m_form->setContentsMargins(20, 20, 20, 20);
    m_form->setSpacing(18);
    // The stretch stays the last item of the form and keeps the blocks packed at the top.
    // addBlock() counts on it being there.
    m_form->addStretch();
    scroll->setWidget(form);
    // The form alone has a stretch factor, so it takes the spare height and gives some back when
    // the banner appears below it.
    column->addWidget(scroll, 1);
    m_scroll = scroll;

    m_banner = new QWidget;
    m_banner->setObjectName(u"RBACSheetBanner"_s);
    m_banner->setAttribute(Qt::WA_StyledBackground);
    m_banner->setStyleSheet(u"QWidget#RBACSheetBanner { background: rgba(248,113,113,0.08); }"_s);
    auto *bannerColumn = new QVBoxLayout(m_banner);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(0);
    auto *bannerRow = new QHBoxLayout;
    bannerRow->setContentsMargins(16, 10, 16, 10);
    bannerRow->setSpacing(8);
    bannerRow->addWidget(sheetParts::symbol(u"xmark.circle.fill"_s, u"#F87171"_s, 11));
    // Three lines at most, from the message's start: the last one cut at its end.
    m_bannerText = new FittedLabel(QString(), 3);
    m_bannerText->setObjectName(u"RBACSheetBannerText"_s);
    QFont bannerFont = m_bannerText->font();
    bannerFont.setPixelSize(11);
    m_bannerText->setFont(bannerFont);
    m_bannerText->setStyleSheet(u"color: #F87171; background: transparent; border: none;"_s);
    // An ignored width lets a long message wrap instead of asking for more room than the
    // fixed-width dialog has. Height for width then lets the banner grow with the number of lines.
    QSizePolicy bannerPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bannerPolicy.setHeightForWidth(true);
    m_bannerText->setSizePolicy(bannerPolicy);
    bannerRow->addWidget(m_bannerText, 1);
    bannerColumn->addLayout(bannerRow);
    bannerColumn->addWidget(divider());
    m_banner->hide();
    column->addWidget(m_banner);
    column->addWidget(divider());

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(8);
    QPushButton *cancel = textButton(u"Cancel"_s);
    cancel->setObjectName(u"RBACSheetCancel"_s);
    cancel->setStyleSheet(u"QPushButton { color: #A0A0A0; font-size: 12px; font-weight: 500; border: none; }"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    footer->addStretch();
    m_preview = textButton(u"Preview YAML"_s);
    // The validity is tested here as well as through the button's enabled state. A running apply
    // does not hold back a preview.
    connect(m_preview, &QPushButton::clicked, this, [this] {
        if (m_valid)
            emit previewRequested();
    });
    footer->addWidget(m_preview);
    m_create = textButton(u"Create"_s);
    m_create->setDefault(false);
    // A QPushButton in a dialog is auto-default unless told otherwise. With that off, QDialog does
    // not pick Create as its default button.
    m_create->setAutoDefault(false);
    // While an apply runs the button is hidden but still enabled, and a hidden button answers to
    // click(). The test of m_applying is what keeps a second request from going out.
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_valid && !m_applying)
            emit createRequested();
    });
    footer->addWidget(m_create);
    m_creating = new QWidget;
    m_creating->setObjectName(u"RBACCreating"_s);
    m_creating->setAttribute(Qt::WA_StyledBackground);
    m_creating->setStyleSheet(u"QWidget#RBACCreating { background: rgba(255,255,255,0.06); border-radius: 6px; }"_s);
    auto *creating = new QHBoxLayout(m_creating);
    creating->setContentsMargins(12, 7, 12, 7);
    creating->setSpacing(6);
    // The small turning mark at 0.65 of its size.
    creating->addWidget(new ProgressArc(10, 8, QColor(u"#A0A0A0"_s), 80));
    creating->addWidget(sheetParts::text(u"Creating\u2026"_s, 12, u"#6E6E6E"_s));
    m_creating->hide();
    footer->addWidget(m_creating);
    column->addLayout(footer);
    // Must come after both footer buttons exist, since it enables and styles them. A sheet starts
    // out invalid until its first validation.
    setFormValid(false);
}

// The label is owned by the section's widget, so the returned pointer is good for as long as the
// section stays in the form.
QLabel *RBACSheetFrame::addSection(const QString &title, QWidget *content)
{
    QLabel *message = nullptr;
    addBlock(section(title, content, &message));
    return message;
}

// The content is reparented into the new section. The message label starts hidden and carries the
// title in its object name, so the section "NAME" gives "RBACSectionMessage:NAME".
QWidget *RBACSheetFrame::section(const QString &title, QWidget *content, QLabel **messageLabel)
{
    auto *section = new QWidget;
    auto *stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(capsText(title, 9.5, u"#A0A0A0"_s));
    QLabel *message = sheetParts::text(QString(), 10, u"#F87171"_s);
    message->setObjectName(u"RBACSectionMessage:"_s + title);
    message->hide();
    heading->addWidget(message);
    heading->addStretch();
    stack->addLayout(heading);
    stack->addWidget(content);
    if (messageLabel)
        *messageLabel = message;
    return section;
}

// Inserts before the trailing stretch. With the stretch alone, count() is 1 and the first block
// goes to index 0; the second finds a count of 2 and goes to index 1.
void RBACSheetFrame::addBlock(QWidget *block)
{
    m_form->insertWidget(m_form->count() - 1, block);
}

// No text clears the label and hides it. "required" is shown as "— required". An empty string that
// is present still shows the dash, so pass nullopt to clear.
void RBACSheetFrame::setMessage(QLabel *message, const std::optional<QString> &text)
{
    message->setText(text ? u"\u2014 "_s + *text : QString());
    message->setVisible(text.has_value());
}

QPushButton *RBACSheetFrame::flatButton(const QString &objectName)
{
    auto *button = new QPushButton;
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QPushButton { border: none; background: transparent; }"_s);
    return button;
}

// The sheet has to apply the returned style again whenever validity changes, as the colour is
// written into the string. A full-strength 0.55 red becomes 0.275 here, and white at 0.07 becomes
// 0.035.
QString RBACSheetFrame::textFieldStyle(bool invalid)
{
    // Half a point: one pixel at half the colour's strength.
    return u"QLineEdit { background: rgba(255,255,255,0.06); color: #E8E8E8; font-size: 12px;"
           " border-radius: 6px; padding: 8px 9px; border: 1px solid %1; }"_s.arg(
               invalid ? u"rgba(248,113,113,0.275)"_s : u"rgba(255,255,255,0.035)"_s);
}

// Both rules get a stretch of 1 and the middle gets none, so the middle keeps its own width and
// stays centred between equal lines.
QWidget *RBACSheetFrame::hairlineCaption(QWidget *middle)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Half a point high, in white at 0.06.
    const auto line = [] {
        // 0.06 of 255 is 15.3, rounded to an alpha of 15.
        auto *rule = new HairlineRule(QColor(255, 255, 255, 15));
        rule->setObjectName(u"captionRule"_s);
        return rule;
    };
    layout->addWidget(line(), 1);
    layout->addWidget(middle);
    layout->addWidget(line(), 1);
    return row;
}

// Text is shown as given, so callers pass capitals themselves. The label is first made with a
// whole pixel size, 9 for 9.5, and setDesignSize() then sets the fractional size on its font.
QLabel *RBACSheetFrame::capsText(const QString &text, qreal pixelSize, const QString &color, qreal letterSpacing)
{
    QLabel *label = sheetParts::text(text, int(pixelSize), color, QFont::Bold);
    QFont font = label->font();
    setDesignSize(font, pixelSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    label->setFont(font);
    return label;
}

void RBACSheetFrame::setFormMaximumHeight(int height)
{
    m_scroll->setMaximumHeight(height);
}

// The single switch for the footer: the flag read by the click handlers, the enabled state and the
// colours change together here.
void RBACSheetFrame::setFormValid(bool valid)
{
    m_valid = valid;
    m_preview->setEnabled(valid);
    m_create->setEnabled(valid);
    m_preview->setStyleSheet(u"QPushButton { color: %1; font-size: 12px; font-weight: 500; border: none; }"_s.arg(
        valid ? u"#A0A0A0"_s : u"#6E6E6E"_s));
    m_create->setStyleSheet(u"QPushButton { color: white; font-size: 12px; font-weight: 600; border: none;"
                            " padding: 7px 14px; border-radius: 6px; background: %1; }"_s.arg(
                                valid ? u"#F97316"_s : u"rgba(255,255,255,0.12)"_s));
}

// Swaps Create for the "Creating…" mark. Starting an apply also hides the previous failure; ending
// one leaves the banner as it is, so showFailure() may come before or after setApplying(false),
// but not before setApplying(true).
void RBACSheetFrame::setApplying(bool applying)
{
    m_applying = applying;
    m_create->setVisible(!applying);
    m_creating->setVisible(applying);
    if (applying)
        m_banner->hide();
}

void RBACSheetFrame::showFailure(const QString &message)
{
    m_bannerText->setFullText(message);
    m_banner->show();
}

// A QLineEdit passes Return on to its parents after emitting returnPressed, and QDialog would then
// press its default button. Other keys go to QDialog, so Escape still closes the sheet.
void RBACSheetFrame::keyPressEvent(QKeyEvent *event)
{
    // Return adds a name in the token fields; it never presses a button of the sheet.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The banner keeps its old text when hidden, so the hidden state decides. isHidden() tells of an
// explicit hide, which makes the answer right even while the dialog itself is not on screen.
QString RBACSheetFrame::failureText() const
{
    return m_banner->isHidden() ? QString() : m_bannerText->fullText();
}

} // namespace obre

#include "moc_RBACSheetFrame.cpp"
