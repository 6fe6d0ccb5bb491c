#include "FingerprintCardView.h"

#include "platform/ui/Color.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace obre {

namespace {

QString fingerprintText(const HostTrustManager::ParsedFingerprint &fingerprint)
{
    return fingerprint.algorithm + QLatin1String("  ") + fingerprint.hash;
}

const QString showTitle = QStringLiteral("▶  Show other offered key types");
const QString hideTitle = QStringLiteral("▼  Hide other offered key types");

// The note and the disclosure title in the secondary text colour, the other key types a step
// dimmer.
void setTextColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

FingerprintCardView::FingerprintCardView(const std::optional<HostTrustManager::ParsedFingerprint> &primary,
                                         const QList<HostTrustManager::ParsedFingerprint> &fingerprints, int width,
                                         QWidget *parent)
    : QWidget(parent)
    , m_viewWidth(width)
{
    setFixedSize(width, collapsedHeight);

    m_primaryField =
        new QLineEdit(primary ? fingerprintText(*primary) : QStringLiteral("(fingerprint unavailable)"), this);
    m_primaryField->setReadOnly(true);
    m_primaryField->setAlignment(Qt::AlignCenter);
    m_primaryField->setGeometry(0, 0, width, 28);
    // What is to be compared must be seen whole: the font gives way (down to 9 px) before the
    // fingerprint does; the whole text is in the tooltip too.
    QFont primaryFont = m_primaryField->font();
    const QString shown = m_primaryField->text();
    const int room = width - 2 * m_primaryField->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_primaryField) - 8;
    for (int size = 12; size >= 9; --size) {
        primaryFont.setPixelSize(size);
        if (QFontMetrics(primaryFont).horizontalAdvance(shown) <= room)
            break;
    }
    m_primaryField->setFont(primaryFont);
    m_primaryField->setToolTip(shown);
    m_primaryField->setCursorPosition(0);

    auto *note = new QLabel(QStringLiteral("Verify this fingerprint out-of-band before accepting."), this);
    QFont small = note->font();
    small.setPixelSize(11);
    note->setFont(small);
    note->setWordWrap(true);
    setTextColour(note, QPalette::WindowText, Color::textSecondary());
    note->setGeometry(0, 34, width, 18);

    if (fingerprints.size() < 2)
        return;

    m_disclosureBtn = new QPushButton(showTitle, this);
    m_disclosureBtn->setFlat(true);
    m_disclosureBtn->setFont(small);
    m_disclosureBtn->setStyleSheet(QStringLiteral("text-align: left; border: none;"));
    setTextColour(m_disclosureBtn, QPalette::ButtonText, Color::textSecondary());
    m_disclosureBtn->setGeometry(0, 58, width, 18);
    connect(m_disclosureBtn, &QPushButton::clicked, this, &FingerprintCardView::toggleDetails);

    QStringList others;
    for (qsizetype i = 1; i < fingerprints.size(); ++i)
        others << fingerprintText(fingerprints[i]);
    m_detailsLabel = new QLabel(others.join(QLatin1Char('\n')), this);
    m_detailsLabel->setTextFormat(Qt::PlainText);
    QFont tiny = m_detailsLabel->font();
    tiny.setPixelSize(10);
    m_detailsLabel->setFont(tiny);
    setTextColour(m_detailsLabel, QPalette::WindowText, Color::textTertiary());
    m_detailsLabel->setGeometry(0, 82, width, int(fingerprints.size() - 1) * 16);
    m_detailsLabel->setVisible(false);
}

QSize FingerprintCardView::sizeHint() const
{
    return {m_viewWidth, m_isExpanded ? expandedHeight : collapsedHeight};
}

void FingerprintCardView::toggleDetails()
{
    if (!m_detailsLabel || !m_disclosureBtn)
        return;
    m_isExpanded = !m_isExpanded;
    m_detailsLabel->setVisible(m_isExpanded);
    m_disclosureBtn->setText(m_isExpanded ? hideTitle : showTitle);
    const int newHeight = m_isExpanded ? expandedHeight : collapsedHeight;
    const int difference = newHeight - height();
    setFixedSize(m_viewWidth, newHeight);
    // The window grows or shrinks downward; its top edge stays where it is.
    if (QWidget *top = window(); top && top != this) {
        QRect frame = top->geometry();
        frame.setHeight(frame.height() + difference);
        top->setMinimumHeight(0);
        top->setGeometry(frame);
    }
}

} // namespace obre

#include "moc_FingerprintCardView.cpp"
