/*
 * Lays a dimming layer and a centred card over a tab to describe a refused certificate, and turns
 * the operator's clicks into signals. The constructor builds the labels and buttons once;
 * setFailure then stores a failure, fills them and rebuilds the rows of the details grid from it.
 * Addresses and fingerprints sit in a read-only text widget that counts its wrapped lines and cuts
 * the middle out of a text that is too long. Both setFailure and setBusy decide on the trust
 * button from the same stored flag, so a wait that ends cannot enable it wrongly.
 */
#include "web/ui/WebTLSFailureOverlay.h"

#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Symbols.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Word wrap makes a long text grow downwards instead of pushing the card wider. `selectable` lets
// the operator copy the text with mouse or keyboard.
QLabel *textLabel(const QString &text, const QString &style, QWidget *parent, bool selectable = false)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// The three colours are those of the resting button; the hover, focus and disabled rules carry
// fixed ones. The focus rule stands after the hover rule, so a button that is both shows the focus
// ring.
QString buttonStyle(const QString &background, const QString &border, const QString &text)
{
    return u"QPushButton { background: %1; border: 1px solid %2; border-radius: 5px; color: %3;"
           " font-size: 10px; padding: 4px 12px; }"
           "QPushButton:hover { border-color: #6E6E6E; }"
           "QPushButton:focus { border: 2px solid #5A9CF8; }"
           "QPushButton:disabled { color: #6E6E6E; }"_s.arg(background, border, text);
}

const QChar ellipsis(0x2026);

// Lays the text out without drawing it. The wrap mode has to be the one WrappedValue sets on
// itself, or the lines counted here would differ from those shown.
int wrappedLineCount(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // setLineWidth is what fills a line with text, so it has to run before the next createLine. An
    // invalid line means that the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// An odd character goes to the beginning: with `kept` 5 the result is three characters, the
// ellipsis and two characters. With 0 the ellipsis stands alone.
QString keptEnds(const QString &text, qsizetype kept)
{
    return text.left((kept + 1) / 2) + ellipsis + text.right(kept / 2);
}

} // namespace

// A binary search for the largest number of characters that fits, on the assumption that a shorter
// text does not need more lines. A width of zero or less gives nothing to measure against, so the
// text comes back whole.
QString middleElidedToLines(const QString &text, const QFont &font, int width, int maxLines)
{
    if (width <= 0 || wrappedLineCount(text, font, width) <= maxLines)
        return text;
    // As many characters of both ends as still fit the lines around the ellipsis.
    qsizetype low = 0;
    qsizetype high = text.size() - 1;
    while (low < high) {
        // Rounding up lets the search end: with low 4 and high 5 it tries 5, and then either low
        // becomes 5 or high becomes 4. Rounded down it would try 4 again without end.
        const qsizetype kept = (low + high + 1) / 2;
        if (wrappedLineCount(keptEnds(text, kept), font, width) <= maxLines)
            low = kept;
        else
            high = kept - 1;
    }
    // If not even one character fits beside the ellipsis, low is still 0 and the ellipsis alone is
    // returned.
    return keptEnds(text, low);
}

namespace {

// A selectable value that wraps anywhere (a fingerprint or an address has no spaces) and is
// as tall as its text, up to `maxLines`; a longer text gives way in its middle.
class WrappedValue : public QTextEdit {
public:
    WrappedValue(const QString &text, const QString &style, int maxLines, QWidget *parent)
        : QTextEdit(parent)
        , m_full(text)
        , m_maxLines(maxLines)
    {
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        // Focus comes by click only, so Tab goes from button to button and does not stop at the
        // values.
        setFocusPolicy(Qt::ClickFocus);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setStyleSheet(u"QTextEdit { background: transparent; %1 }"_s.arg(style));
        // A margin would narrow the lines and add to the height, and the line count knows nothing
        // of it.
        document()->setDocumentMargin(0);
        setPlainText(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ensurePolished(); // the style sheet's font, which the lines are counted in
        // No layout has given the widget its width yet; 200 is a guess that the first resize
        // replaces with the viewport's real width.
        fitHeight(200);
    }

    // A new text brings no resize by itself, so the fit is made here at the present width.
    void setFullText(const QString &text)
    {
        m_full = text;
        fitHeight(viewport()->width());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QTextEdit::resizeEvent(event);
        fitHeight(viewport()->width());
    }

private:
    // Shortens the text for this width, then makes the widget as tall as the document. Each fit
    // starts from m_full, so a card that grows wider gets its hidden characters back.
    void fitHeight(int width)
    {
        const QString shown = middleElidedToLines(m_full, font(), width, m_maxLines);
        // Setting the text again would drop the operator's selection, so it is done only when the
        // shown text differs.
        if (shown != toPlainText())
            setPlainText(shown);
        // The document's height depends on the width it wraps at, so the width is set before the
        // size is read. A fraction is rounded up, 28.4 to 29, to keep the last line whole.
        document()->setTextWidth(width);
        const int height = int(std::ceil(document()->size().height()));
        // A new fixed height can bring another resizeEvent, which calls this again; the comparison
        // ends that round once the height has settled.
        if (height != this->height())
            setFixedHeight(height);
    }

    // The whole text, as the document may hold a shortened one.
    QString m_full;
    int m_maxLines;
};

} // namespace

WebTLSFailureOverlay::WebTLSFailureOverlay(QWidget *parent)
    : QWidget(parent)
    , m_card(new QWidget(this))
{
    setObjectName(u"WebTLSFailureOverlay"_s);
    // Nothing is filled in behind the layer, so the page stays visible through the translucent
    // black of paintEvent.
    setAttribute(Qt::WA_NoSystemBackground);
    auto *outer = new QVBoxLayout(this);
    m_outer = outer;
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The stretch of 100 against 1 on either side gives the card nearly the whole width until it
    // reaches its maximum; the sides then share the rest and centre it.
    row->addWidget(m_card, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    m_card->setObjectName(u"TLSWarningCard"_s);
    m_card->setMaximumWidth(560);
    m_card->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card, so the widgets inside it do not take on its background and
    // corners.
    m_card->setStyleSheet(u"#TLSWarningCard { background: #191A1B; border-radius: 8px; }"_s);
    HairlineOutline::apply(m_card, QColor(0x34, 0x37, 0x3F, 128), 8);
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setColor(QColor(0, 0, 0, 115));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 8);
    m_card->setGraphicsEffect(shadow);

    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(24, 24, 24, 24);
    card->setSpacing(16);

    auto *header = new QVBoxLayout;
    header->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *symbol = new QLabel(m_card);
    symbol->setPixmap(Symbols::icon(u"lock.trianglebadge.exclamationmark.fill"_s, QColor(0xF5, 0x9E, 0x0B)).pixmap(22, 22));
    titleRow->addWidget(symbol);
    titleRow->addWidget(textLabel(u"Secure Connection Warning"_s, u"color: #E8E8E8; font-size: 15px; font-weight: 600;"_s, m_card), 1);
    header->addLayout(titleRow);
    header->addWidget(textLabel(u"OBRE could not verify the identity of:"_s, u"color: #A0A0A0; font-size: 11px;"_s, m_card));
    m_url = new WrappedValue({}, u"color: #E8E8E8; font-size: 12px; font-weight: 500;"_s, 2, m_card);
    m_url->setObjectName(u"TLSWarningURL"_s);
    header->addWidget(m_url);
    card->addLayout(header);

    m_details = new QWidget(m_card);
    m_details->setObjectName(u"TLSWarningDetails"_s);
    m_details->setAttribute(Qt::WA_StyledBackground);
    m_details->setStyleSheet(u"#TLSWarningDetails { background: rgba(25, 26, 27, 153); border-radius: 6px; }"_s);
    card->addWidget(m_details);

    auto *underlyingBox = new QVBoxLayout;
    underlyingBox->setSpacing(6);
    m_detailsToggle = new QToolButton(m_card);
    m_detailsToggle->setText(u"Underlying error"_s);
    m_detailsToggle->setCheckable(true);
    m_detailsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_detailsToggle->setArrowType(Qt::RightArrow);
    m_detailsToggle->setStyleSheet(u"QToolButton { color: #A0A0A0; font-size: 11px; font-weight: 500; border: none; }"
                                   "QToolButton:focus { border: 1px solid #5A9CF8; border-radius: 3px; }"_s);
    m_underlying = textLabel({}, u"color: #A0A0A0; font-size: 10px;"_s, m_card, true);
    m_underlying->hide();
    // setFailure closes the section by unchecking the toggle, which runs this handler too, so
    // arrow and text stay in step.
    connect(m_detailsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_detailsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_underlying->setVisible(open);
    });
    underlyingBox->addWidget(m_detailsToggle, 0, Qt::AlignLeft);
    underlyingBox->addWidget(m_underlying);
    card->addLayout(underlyingBox);

    auto *buttons = new QHBoxLayout;
    m_buttons = buttons;
    buttons->setSpacing(8);
    m_cancel = new QPushButton(u"Cancel"_s, m_card);
    m_cancel->setMinimumWidth(80);
    m_cancel->setStyleSheet(buttonStyle(u"#2A2B2E"_s, u"#3A3D44"_s, u"#E8E8E8"_s));
    m_openExternally = new QPushButton(Symbols::icon(u"safari"_s, QColor(0xE8, 0xE8, 0xE8)), u"Open Externally"_s, m_card);
    m_openExternally->setMinimumWidth(130);
    m_openExternally->setIconSize(QSize(11, 11));
    m_openExternally->setStyleSheet(buttonStyle(u"#2A2B2E"_s, u"#3A3D44"_s, u"#E8E8E8"_s));
    // A single ampersand would mark a shortcut letter; the doubled one is shown as one.
    m_trust = new QPushButton(Symbols::icon(u"lock.shield.fill"_s, QColor(0x19, 0x1A, 0x1B)), u"Trust && Continue"_s, m_card);
    m_trust->setMinimumWidth(130);
    m_trust->setIconSize(QSize(11, 11));
    m_trust->setStyleSheet(buttonStyle(u"#F59E0B"_s, u"#F59E0B"_s, u"#191A1B"_s));
    for (QPushButton *button : {m_cancel, m_openExternally, m_trust}) {
        // Return presses nothing: a decision on a certificate is never the default.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
    }
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_openExternally);
    buttons->addStretch(1);
    buttons->addWidget(m_trust);
    card->addLayout(buttons);
    m_notice = textLabel({}, u"color: #F87171; font-size: 10px;"_s, m_card);
    m_notice->hide();
    card->addWidget(m_notice);

    connect(m_cancel, &QPushButton::clicked, this, &WebTLSFailureOverlay::cancelRequested);
    connect(m_openExternally, &QPushButton::clicked, this, &WebTLSFailureOverlay::openExternallyRequested);
    connect(m_trust, &QPushButton::clicked, this, &WebTLSFailureOverlay::trustRequested);
    // Focus given to the overlay as a whole lands on Cancel, the button Escape presses too.
    setFocusProxy(m_cancel);
}

void WebTLSFailureOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitToWidth();
}

void WebTLSFailureOverlay::fitToWidth()
{
    // The card's own margins and the buttons' widths with the gaps between them.
    int need = 48 + 2 * m_buttons->spacing();
    for (QPushButton *button : {m_cancel, m_openExternally, m_trust})
        need += std::max(button->minimumWidth(), button->sizeHint().width());
    // With buttons of 80, 130 and 130 and a spacing of 8, `need` is 48 + 16 + 340 = 404. From a
    // width of 484 the wide margins stay, from 428 the slim ones still hold the row, and below
    // that the buttons are stacked.
    const int side = width() - 2 * 40 >= need ? 40 : 12;
    m_outer->setContentsMargins(side, 40, side, 40);
    const auto direction = width() - 2 * side >= need ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_buttons->direction() != direction)
        m_buttons->setDirection(direction);
}

void WebTLSFailureOverlay::setFailure(const TLSFailureInfo &failure, bool trustable)
{
    m_trustable = trustable || failure.sha256Fingerprint.has_value();
    // Compared before m_failure is overwritten. The same failure set again leaves the underlying
    // error open or closed as the operator had it.
    const bool another = failure.id != m_failure.id;
    m_failure = failure;
    // WrappedValue is known in this file alone, so the member is declared as its base class. The
    // cast relies on the constructor having made a WrappedValue.
    static_cast<WrappedValue *>(m_url)->setFullText(failure.urlString);
    m_trust->setToolTip(u"Trust %1:%2 for the current OBRE session only"_s.arg(failure.host, QString::number(failure.port)));
    // Without the certificate's SHA-256 there is nothing to pin a decision to.
    m_trust->setEnabled(m_trustable);
    m_detailsToggle->setVisible(failure.underlying.has_value());
    m_underlying->setText(failure.underlying.value_or(QString()));
    if (another)
        m_detailsToggle->setChecked(false);
    setNotice({});
    rebuildDetails();
}

// The end of a wait does not enable trusting by itself: that button goes back to what setFailure
// found. Escape is held off as well, since keyPressEvent asks whether Cancel is enabled.
void WebTLSFailureOverlay::setBusy(bool busy)
{
    for (QPushButton *button : {m_cancel, m_openExternally})
        button->setEnabled(!busy);
    m_trust->setEnabled(!busy && m_trustable);
}

void WebTLSFailureOverlay::setNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

void WebTLSFailureOverlay::rebuildDetails()
{
    // A widget takes one layout at a time, so the old one has to go before the new grid is made.
    // Deleting a layout leaves its widgets alive, hence the separate deletion below.
    delete m_details->layout();
    // Direct children only: each row widget deletes its own children, and a list that held those
    // too would delete them twice.
    const QList<QWidget *> old = m_details->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(old);
    auto *grid = new QGridLayout(m_details);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->setColumnMinimumWidth(0, 64);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // A style sheet takes whole pixels only: 10.5 px is given as 7.875 pt (96 dpi).
    const auto add = [&](const QString &label, const QString &value, const QString &size) {
        auto *name = textLabel(label, u"color: #A0A0A0; font-size: 10px; font-weight: 500;"_s, m_details);
        name->setFixedWidth(64);
        auto *text = new WrappedValue(value, u"color: #E8E8E8; font-size: %1;"_s.arg(size), 3, m_details);
        text->setObjectName(u"TLSDetail:"_s + label);
        // Aligned to the top, the label stays beside the first line of a value that wraps.
        grid->addWidget(name, row, 0, Qt::AlignTop);
        grid->addWidget(text, row, 1, Qt::AlignTop);
        ++row;
    };
    add(u"Reason"_s, m_failure.reasonText, u"11px"_s);
    if (m_failure.issuerCN)
        add(u"Issuer"_s, *m_failure.issuerCN, u"7.875pt"_s);
    // A self-signed certificate names the same subject and issuer, and a second row would only
    // repeat the first. Without an issuer the subject is shown in any case.
    if (m_failure.subjectCN && (!m_failure.issuerCN || *m_failure.issuerCN != *m_failure.subjectCN))
        add(u"Subject"_s, *m_failure.subjectCN, u"7.875pt"_s);
    if (m_failure.sha256Fingerprint)
        add(u"SHA-256"_s, *m_failure.sha256Fingerprint, u"7.875pt"_s);
}

void WebTLSFailureOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 140));
}

void WebTLSFailureOverlay::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through click(), so it takes the same path as the button. While Cancel is
    // disabled the key is left to the base class.
    if (event->key() == Qt::Key_Escape && m_cancel->isEnabled()) {
        m_cancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WebTLSFailureOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Keyboard input starts at Cancel when the warning appears and does not stay with the page
    // beneath.
    m_cancel->setFocus(Qt::OtherFocusReason);
}

} // namespace obre

#include "moc_WebTLSFailureOverlay.cpp"
