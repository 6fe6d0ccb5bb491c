#pragma once

#include "model/Session.h"
#include "sessionimport/ImportRows.h"

#include <QUuid>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;

namespace obre {

class SSHImportState;

// The inline editor of one review row: every change lands in the row at once, and a change
// of host, port, user name or environment checks the row again.
class ImportRowEditor : public QWidget {
    Q_OBJECT
public:
    ImportRowEditor(SSHImportState &state, QUuid rowId, std::function<QList<Session>()> sessions,
                    QWidget *parent = nullptr);
    QLineEdit *hostField() const { return m_host; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void edit(const std::function<void(ImportPreviewRow &)> &change, bool recheck);

    SSHImportState &m_state;
    QUuid m_rowId;
    std::function<QList<Session>()> m_sessions;
    QLineEdit *m_name;
    QLineEdit *m_host;
    QLineEdit *m_port;
    QLineEdit *m_user;
    QComboBox *m_environment;
    QLineEdit *m_subgroup;
};

} // namespace obre
