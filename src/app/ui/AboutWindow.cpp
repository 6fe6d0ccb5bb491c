#include "app/ui/AboutWindow.h"

#include "app/AppInfo.h"
#include "app/ui/MainWindow.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace obre {

namespace {
QLabel *line(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}
} // namespace

OBREAboutView::OBREAboutView(const QString &appVersion, QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(aboutWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 28, 40, 0);
    column->setSpacing(0);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        auto *image = new QLabel(this);
        image->setObjectName(QStringLiteral("AppIcon"));
        image->setPixmap(icon.pixmap(96, 96));
        image->setFixedSize(96, 96);
        image->setScaledContents(true);
        auto *shadow = new QGraphicsDropShadowEffect(image);
        shadow->setColor(QColor(0, 0, 0, 89));
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 4);
        image->setGraphicsEffect(shadow);
        column->addWidget(image, 0, Qt::AlignHCenter);
    }
    column->addSpacing(16);
    column->addWidget(
        line(QStringLiteral("OBRE"), QStringLiteral("color: #E8E8E8; font-size: 22px; font-weight: 600;"), this), 0,
        Qt::AlignHCenter);
    column->addSpacing(4);
    auto *version = line(appVersion, QStringLiteral("color: #A0A0A0; font-size: 12px;"), this);
    version->setObjectName(QStringLiteral("Version"));
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto *hairline = new QWidget(this);
    hairline->setFixedHeight(1);
    hairline->setAttribute(Qt::WA_StyledBackground);
    hairline->setStyleSheet(QStringLiteral("background: rgba(232,232,232,20);"));
    auto *inset = new QHBoxLayout;
    inset->setContentsMargins(24, 0, 24, 0);
    inset->addWidget(hairline);
    column->addLayout(inset);
    column->addSpacing(10);
    column->addWidget(
        line(QStringLiteral("Developed by Ferrun"), QStringLiteral("color: #6E6E6E; font-size: 11px;"), this), 0,
        Qt::AlignHCenter);
    column->addSpacing(20);
}

void openAboutWindow()
{
    static QPointer<QWidget> window;
    if (!window) {
        window = new OBREAboutView(appVersionText());
        window->setObjectName(QStringLiteral("obre-about"));
        window->setWindowTitle(QStringLiteral("About OBRE"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowFlag(Qt::Window);
        window->setFixedSize(OBREAboutView::aboutWidth, window->sizeHint().height());
        placeInMiddleOfScreen(*window);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace obre

#include "moc_AboutWindow.cpp"
