#include "app/ui/AboutWindow.h"

#include "app/AppInfo.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace obre {

OBREAboutView::OBREAboutView(const QString &appVersion, QWidget *parent) : QWidget(parent)
{
    setFixedWidth(300);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 28, 40, 0);
    column->setSpacing(0);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        auto *image = new QLabel(this);
        image->setObjectName(QStringLiteral("AppIcon"));
        image->setPixmap(icon.pixmap(96, 96));
        column->addWidget(image, 0, Qt::AlignHCenter);
    }
    column->addSpacing(16);
    auto *name = new QLabel(QStringLiteral("OBRE"), this);
    name->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 600;"));
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto *version = new QLabel(appVersion, this);
    version->setObjectName(QStringLiteral("Version"));
    version->setStyleSheet(QStringLiteral("font-size: 12px; color: palette(mid);"));
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto *line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(128,128,128,40); margin: 0 24px;"));
    column->addWidget(line);
    column->addSpacing(10);
    auto *credit = new QLabel(QStringLiteral("Developed by Ferrun"), this);
    credit->setStyleSheet(QStringLiteral("font-size: 11px; color: palette(mid);"));
    column->addWidget(credit, 0, Qt::AlignHCenter);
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
        window->adjustSize();
        window->setFixedSize(window->sizeHint());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace obre
