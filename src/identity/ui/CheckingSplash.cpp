/*
 * Builds one centred column, a slightly faded application icon above a small spinner, entirely in
 * the constructor. Nothing is refreshed later, so showsIcon() reports what was available at
 * construction.
 */
#include "identity/ui/CheckingSplash.h"

#include "platform/ui/ProgressArc.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>

namespace obre {

CheckingSplash::CheckingSplash(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CheckingSplash"));
    setAutoFillBackground(true);
    setMinimumSize(560, 520);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    // Paired with the stretch at the end: the two share the spare height and keep the column
    // centred.
    layout->addStretch();
    const QIcon icon = QApplication::windowIcon();
    // Without a window icon the label is left out and m_showsIcon stays false, leaving the spinner
    // alone.
    if (!icon.isNull()) {
        auto *image = new QLabel(this);
        image->setPixmap(icon.pixmap(64, 64));
        image->setFixedSize(64, 64);
        image->setScaledContents(true);
        auto *opacity = new QGraphicsOpacityEffect(image);
        opacity->setOpacity(0.85);
        image->setGraphicsEffect(opacity);
        layout->addWidget(image, 0, Qt::AlignHCenter);
        m_showsIcon = true;
    }
    // A small turning spinner, as a control of the small size shows it.
    auto *spinner = new ProgressArc(16, 12, QColor(0xA0, 0xA0, 0xA0), 80, this);
    spinner->setObjectName(QStringLiteral("CheckingSpinner"));
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace obre

#include "moc_CheckingSplash.cpp"
