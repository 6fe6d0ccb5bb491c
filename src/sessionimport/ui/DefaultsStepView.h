#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace obre {

class SSHImportState;

// The third step: values that fill in, or with Override replace, what the rows give.
class DefaultsStepView : public QWidget {
    Q_OBJECT
public:
    DefaultsStepView(SSHImportState &state, QWidget *parent = nullptr);

private:
    void refresh();
    void write();

    SSHImportState &m_state;
    QLineEdit *m_username;
    QCheckBox *m_overrideUsername;
    QComboBox *m_environment;
    QCheckBox *m_overrideEnvironment;
    QLineEdit *m_port;
    QCheckBox *m_overridePort;
    QLabel *m_portHint;
    QWidget *m_domainCard;
    QLineEdit *m_domain;
    QLineEdit *m_subgroup;
    QCheckBox *m_overrideSubgroup;
    bool m_refreshing = false;
};

} // namespace obre
