#include "identity/ui/CheckingSplash.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace obre {

CheckingSplash::CheckingSplash(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CheckingSplash"));
    setAutoFillBackground(true);
    setMinimumSize(560, 520);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch();
    const QIcon icon = QApplication::windowIcon();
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
    auto *spinner = new QProgressBar(this);
    spinner->setRange(0, 0); // indeterminate
    spinner->setTextVisible(false);
    spinner->setFixedSize(64, 6);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace obre

#include "moc_CheckingSplash.cpp"
