#pragma once

#include "model/Session.h"

#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace obre {

class SSHImportState;

// The fifth step: what the import will do, before anything is written.
class ConfirmStepView : public QWidget {
    Q_OBJECT
public:
    ConfirmStepView(SSHImportState &state, std::function<QList<Session>()> sessions, QWidget *parent = nullptr);

private:
    void refresh();

    SSHImportState &m_state;
    std::function<QList<Session>()> m_sessions;
    std::array<QLabel *, 7> m_numbers{};
    QLabel *m_note;
    QLabel *m_changes;
    QLabel *m_error;
};

} // namespace obre
