#pragma once

#include "model/Session.h"
#include "terminal/TerminalContext.h"
#include "model/TerminalProgram.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalLauncher.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace obre {

class AlacTerminalView;
class PasswordAwareTerminalView;

// One terminal tab as the window shows it: owns the tab's terminal session and the view that
// shows it; the session's child starts when the tab is made (an SSH session after its
// reachability gate). A hidden tab keeps its view and its child; closing the tab (destroying
// it) ends the session and the child's process group.
class TerminalTabView : public QWidget {
    Q_OBJECT
public:
    using Sender = std::function<void(const QString &text)>;

    struct Inputs {
        bool isActive = false;
        bool isLocked = false; // never focused automatically while locked
        // Only the window's focus target takes the focus when it becomes active.
        bool isFocusTarget = true;
        bool isVisible = true;
        std::function<void(const QString &path)> onPwdChange = nullptr;
        double fontSize = 13;
        // Read when the tab is made: a program run in place of the session's shell.
        std::optional<TerminalProgram> program = std::nullopt;
    };

    // onRegisterSender is called once, with a function that types into the child as if typed;
    // it does nothing once the tab is gone.
    TerminalTabView(const Session &session, const TerminalServices &services, const Inputs &inputs,
                    std::function<void(Sender)> onRegisterSender,
                    std::function<void(const TerminalContextStack &)> onContextStack = {}, QWidget *parent = nullptr);
    ~TerminalTabView() override;

    const Session &session() const { return m_session; }
    // None while the tab shows the alternative engine's placeholder.
    PasswordAwareTerminalView *terminalView() const { return m_view; }
    AlacTerminalView *engineStub() const { return m_stub; }
    TerminalSession *terminalSession() const { return m_terminal; }

    // Applies changed inputs: visibility, the working-directory callback, a font size that
    // drifted from the setting, and focus when the tab becomes active and unlocked.
    void update(const Inputs &inputs);

private:
    Session m_session;
    QPointer<TerminalSession> m_terminal;
    QPointer<PasswordAwareTerminalView> m_view;
    AlacTerminalView *m_stub = nullptr;
    std::function<void(const QString &)> m_onPwdChange;
    bool m_lastIsActive = false;
};

} // namespace obre
