#pragma once

#include "terminal/ProdTerminalGate.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace obre {

// Stands in front of a terminal tab: "Authenticating…" while the gate decides, the tab once
// it approves, and a lock with "PROD authentication required" and "Try Again" when denied.
// The terminal is made only on approval.
class ProdTerminalGateView : public QWidget {
    Q_OBJECT
public:
    using TerminalFactory = std::function<QWidget *()>;

    ProdTerminalGateView(Session session, TerminalFactory makeTerminal, ProdGateServices services = {},
                         QWidget *parent = nullptr);

    ProdTerminalGate &gate() { return m_gate; }
    QWidget *terminal() const { return m_terminal; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    QString shownMessage() const;
    // Width of the trailing part that something lying over the view hides; the message is
    // centred in the rest.
    void setTrailingCover(int width);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    ProdTerminalGate m_gate;
    TerminalFactory m_makeTerminal;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_overlay = nullptr;
    int m_overlayRightMargin = 0;
    QWidget *m_spinner = nullptr;
    QLabel *m_lock = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_tryAgain = nullptr;
    QWidget *m_terminal = nullptr;
};

} // namespace obre
