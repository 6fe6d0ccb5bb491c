#include "rdp/ui/RDPFullScreenWindow.h"

#include "rdp/ui/RDPDesktopWidget.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace obre {

RDPFullScreenWindow::RDPFullScreenWindow(QWidget *desktop)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_desktop(desktop)
{
    setObjectName(QStringLiteral("RDPFullScreenWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#RDPFullScreenWindow { background: black; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(desktop);
    if (auto *view = qobject_cast<RDPDesktopWidget *>(desktop))
        connect(view, &RDPDesktopWidget::fullScreenRequested, this, &QWidget::close);
}

void RDPFullScreenWindow::closeEvent(QCloseEvent *event)
{
    emit closing();
    QWidget::closeEvent(event);
}

} // namespace obre

#include "moc_RDPFullScreenWindow.cpp"
