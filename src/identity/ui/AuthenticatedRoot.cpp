#include "identity/ui/AuthenticatedRoot.h"

#include "identity/IdentityState.h"
#include "identity/ui/CheckingSplash.h"
#include "identity/ui/SignInPanel.h"

#include <QStackedLayout>

namespace obre {

AuthenticatedRoot::AuthenticatedRoot(OBREIdentityState &identity, Factory content, Factory welcome, QWidget *parent)
    : QWidget(parent), m_identity(identity), m_content(std::move(content)), m_welcome(std::move(welcome)),
      m_layout(new QStackedLayout(this))
{
    if (!m_welcome)
        m_welcome = [](OBREIdentityState &state, QWidget *parent) { return new SignInPanel(state, parent); };
    connect(&identity, &OBREIdentityState::phaseChanged, this, &AuthenticatedRoot::update);
    update();
}

AuthenticatedRoot::Shown AuthenticatedRoot::shownFor(const OBREIdentityState &identity)
{
    switch (identity.phase().kind) {
    case OBREIdentityState::Phase::Kind::authenticated: return Shown::mainWindow;
    case OBREIdentityState::Phase::Kind::checking: return Shown::splash;
    default: return Shown::welcome;
    }
}

void AuthenticatedRoot::update()
{
    const Shown wanted = shownFor(m_identity);
    if (m_hasContent && wanted == m_shown)
        return; // same group: the content keeps its state
    // The leaving content is hidden now and deleted once control is back in the event loop:
    // the phase may change inside a call that started in that content (its sign-out button).
    // What it started was stopped at sessionEnding, before the phase changed.
    if (m_current) {
        m_layout->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    m_shown = wanted;
    m_hasContent = true;
    switch (wanted) {
    case Shown::mainWindow: m_current = m_content ? m_content(m_identity, this) : new QWidget(this); break;
    case Shown::splash: m_current = new CheckingSplash(this); break;
    case Shown::welcome: m_current = m_welcome(m_identity, this); break;
    }
    m_layout->addWidget(m_current);
    m_layout->setCurrentWidget(m_current);
}

} // namespace obre

#include "moc_AuthenticatedRoot.cpp"
