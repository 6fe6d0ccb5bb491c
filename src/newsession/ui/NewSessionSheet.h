#pragma once

#include "model/Session.h"
#include "newsession/SessionForm.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace obre {

class WindowModel;
class HistoryStore;
class TunnelsStore;

// The form that creates a saved session or edits one. Saving validates host, user name and
// port and shows what is refused under its field; moving an edited session into or out of
// a protected environment asks the same confirmation as a move in the sidebar.
class NewSessionSheet : public QWidget {
    Q_OBJECT
public:
    NewSessionSheet(WindowModel &appState, std::optional<Session> editing, std::function<void()> onClose,
                    TunnelsStore &tunnels, QWidget *parent = nullptr);
    NewSessionSheet(WindowModel &appState, std::optional<Session> editing, std::function<void()> onClose,
                    QWidget *parent = nullptr);

    QSize sizeHint() const override;
    const SessionForm &form() const { return m_form; }
    void save(bool connect);
    // Runs onClose, or closes the widget when there is none.
    void closeSheet();

private:
    void rebuild();
    // Focus to a widget of the form just built, once it is shown; a line edit's cursor at `cursor`.
    static void focusAfterShown(QWidget *widget, int cursor);
    void setKubernetesMode(bool on);
    // Scrolls the form to the first message of a refused save.
    void revealFirstProblem();
    QWidget *buildHeader();
    QWidget *buildEnvironmentSection();
    QWidget *buildLocalCard();
    QWidget *buildTypeSection();
    QWidget *buildConnectionSection();
    QWidget *buildSubgroupSection();
    QWidget *buildNotesSection();
    QWidget *buildFooter();
    QWidget *buildKubernetesPane();
    QWidget *errorLabel(SessionFormField field);
    void commit(const Session &session, bool connect);
    QString accentColorHex() const;

    WindowModel &m_appState;
    TunnelsStore &m_tunnels;
    HistoryStore &m_recentValues;
    std::optional<Session> m_editing;
    std::function<void()> m_onClose;
    SessionForm m_form;
    bool m_revealSecret = false;
    bool m_isKubernetesMode = false;
    QHash<SessionFormField, QString> m_problems;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_page = nullptr; // the form or the Kubernetes import, whichever is shown
};

} // namespace obre
