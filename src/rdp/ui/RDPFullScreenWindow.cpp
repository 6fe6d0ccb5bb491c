#include "rdp/ui/RDPFullScreenWindow.h"

#include "rdp/ui/RDPDesktopWidget.h"
#include "rdp/ui/RDPFullScreenContent.h"

#include <QCloseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace obre {

RDPFullScreenWindow::RDPFullScreenWindow(QWidget *desktop, const Session &session, RDPSession &engine,
                                         AuditLogStore *audit)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_desktop(desktop)
{
    setObjectName(QStringLiteral("RDPFullScreenWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#RDPFullScreenWindow { background: black; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<RDPFullScreenWindow> self(this);
    m_content = new RDPFullScreenContent(session, engine, desktop, audit, [self] {
        if (self)
            self->close();
    });
    layout->addWidget(m_content);
    if (auto *view = qobject_cast<RDPDesktopWidget *>(desktop))
        connect(view, &RDPDesktopWidget::fullScreenRequested, this, &QWidget::close);
}

void RDPFullScreenWindow::closeEvent(QCloseEvent *event)
{
    // Back in its tab the desktop's keys are its own again.
    if (m_desktop)
        m_desktop->removeEventFilter(m_content);
    emit closing();
    QWidget::closeEvent(event);
}

} // namespace obre

#include "moc_RDPFullScreenWindow.cpp"
