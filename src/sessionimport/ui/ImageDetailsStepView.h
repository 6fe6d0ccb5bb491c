#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace obre {

class SSHImageImportState;

// The third step of the screenshot import: what every host shares (user name, port, RDP
// domain, environment, subgroup) and what to do with hosts that are saved already. Every
// control writes the state at once; nothing is checked here.
class DetailsStepView : public QWidget {
    Q_OBJECT
public:
    // `decorateUsername` may offer recent user names in the field.
    explicit DetailsStepView(SSHImageImportState &state, std::function<void(QLineEdit *)> decorateUsername = {},
                             QWidget *parent = nullptr);

    QLineEdit *usernameField() const { return m_username; }
    QLineEdit *portField() const { return m_port; }
    QLineEdit *subgroupField() const { return m_subgroup; }
    QWidget *domainRow() const { return m_domainRow; }
    QWidget *suggestionCard() const { return m_suggestion; }
    QWidget *suggestedBadge() const { return m_badge; }

private:
    void write();
    void refresh();

    SSHImageImportState &m_state;
    QWidget *m_suggestion;
    QLabel *m_suggestionText;
    QPushButton *m_use;
    QLineEdit *m_username;
    QLabel *m_portLabel;
    QLineEdit *m_port;
    QWidget *m_domainRow;
    QLineEdit *m_domain;
    QList<QPushButton *> m_environments;
    QLineEdit *m_subgroup;
    QWidget *m_badge;
    QList<QPushButton *> m_duplicateCards;
};

} // namespace obre
