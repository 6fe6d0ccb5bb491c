/*
 * Hosts one connection attempt at a time: the manager supplies an engine for the current attempt
 * number, and a new surface is built around it. When the surface asks for a retry, its callback
 * stores the password, raises the number and replaces the surface. A surface starts once the view
 * is visible, either on creation or from the show event.
 */
#include "rdp/ui/RDPSessionView.h"

#include "rdp/RDPSessionManager.h"
#include "rdp/ui/RDPSessionSurface.h"

#include <QTimer>
#include <QVBoxLayout>

namespace obre {

RDPSessionView::RDPSessionView(const QUuid &tabId, const Session &session, RDPTabServices services, QWidget *parent)
    : QWidget(parent)
    , m_tabId(tabId)
    , m_session(session)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("RDPSessionView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#RDPSessionView { background: #191A1B; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A view rebuilt for the same tab takes up the attempt number the manager holds instead of
    // starting again at 0.
    if (m_services.manager)
        m_attempt = m_services.manager->attemptOf(tabId);
    // A record the tab changes (the standard-security permission) is the one later attempts use.
    if (auto save = m_services.saveSession) {
        m_services.saveSession = [this, save](const Session &changed) {
            m_session = changed;
            if (m_services.manager)
                m_services.manager->updateSessionInfo(m_tabId, changed);
            save(changed);
        };
    }
    makeSurface();
}

RDPSessionSurface *RDPSessionView::surface() const
{
    return m_surface;
}

void RDPSessionView::makeSurface()
{
    // Without a manager there is no surface, and surface() returns null.
    if (!m_services.manager)
        return;
    if (m_surface) {
        layout()->removeWidget(m_surface);
        m_surface->deleteLater();
    }
    RDPSession &engine = m_services.manager->engine(m_tabId, m_session, m_attempt);
    QPointer<RDPSessionView> self(this);
    // The exchange empties the carried password as it is handed over, so it serves one surface
    // only.
    m_surface = new RDPSessionSurface(m_session, m_attempt, std::exchange(m_carriedPassword, QString()), engine,
                                      m_services, [self](const QString &password) {
                                          // The surface asking is replaced: not from inside its own call.
                                          QTimer::singleShot(0, self, [self, password] {
                                              if (self)
                                                  self->retry(password);
                                          });
                                      });
    layout()->addWidget(m_surface);
    if (isVisible())
        m_surface->start();
    emit surfaceChanged();
}

void RDPSessionView::retry(const QString &password)
{
    m_carriedPassword = password;
    ++m_attempt;
    makeSurface();
}

void RDPSessionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This runs at every show, so the same surface can get start() more than once.
    if (m_surface)
        m_surface->start();
}

} // namespace obre

#include "moc_RDPSessionView.cpp"
