#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace obre {

class SSHImportState;
class SwitchToggle;

// The third step: values that fill in, or with Override replace, what the rows give.
class DefaultsStepView : public QWidget {
    Q_OBJECT
public:
    DefaultsStepView(SSHImportState &state, QWidget *parent = nullptr);

private:
    // A switch labelled "Override all rows", its value written to the state when flipped.
    SwitchToggle *overrideToggle(QWidget *&labelled);
    void refresh();
    void write();

    SSHImportState &m_state;
    QLineEdit *m_username;
    SwitchToggle *m_overrideUsername;
    QComboBox *m_environment;
    SwitchToggle *m_overrideEnvironment;
    QLineEdit *m_port;
    SwitchToggle *m_overridePort;
    QLabel *m_portHint;
    QWidget *m_domainCard;
    QLineEdit *m_domain;
    QLineEdit *m_subgroup;
    SwitchToggle *m_overrideSubgroup;
    bool m_refreshing = false;
};

} // namespace obre
