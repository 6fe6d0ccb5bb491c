#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace obre {

class OBREIdentityState;

// The window's root: the main window content while signed in, a splash while the stored
// session is restored, the welcome screen otherwise. Leaving the signed-in phase discards the
// content with everything it owns; the next sign-in builds a new one from the saved data.
class AuthenticatedRoot : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(OBREIdentityState &identity, QWidget *parent)>;
    enum class Shown { mainWindow, splash, welcome };

    // Without a welcome factory the built-in sign-in panel is used.
    AuthenticatedRoot(OBREIdentityState &identity, Factory content, Factory welcome = {}, QWidget *parent = nullptr);

    Shown shown() const { return m_shown; }
    QWidget *currentContent() const { return m_current; }

private:
    void update();
    static Shown shownFor(const OBREIdentityState &identity);

    OBREIdentityState &m_identity;
    Factory m_content;
    Factory m_welcome;
    QStackedLayout *m_layout;
    QPointer<QWidget> m_current;
    Shown m_shown = Shown::welcome;
    bool m_hasContent = false;
};

} // namespace obre
