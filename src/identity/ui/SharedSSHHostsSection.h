#pragma once

#include "identity/SharedInventoryRows.h"
#include "model/Session.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace obre {

class SharedInventoryState;

// "SHARED WITH ORGANIZATION" under the session list: the SSH hosts other members shared, each
// opening as a terminal that is never saved. Hidden while signed out or when there are none.
// A host whose name or user would not pass as an ssh argument is listed as unusable, with why.
class SharedSSHHostsSection : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(const Session &session)>;

    SharedSSHHostsSection(SharedInventoryState *shared, Open open, QWidget *parent = nullptr);

    // "user@host:port", the port only when it is not 22, the "@" only with a user.
    static QString addressLine(const SharedSSHHostRow &row);
    static QString toolTip(const SharedSSHHostRow &row);

private:
    void rebuild();
    QWidget *makeRow(const SharedSSHHostRow &row);
    void connectRow(const SharedSSHHostRow &row);

    QPointer<SharedInventoryState> m_shared;
    Open m_open;
    QVBoxLayout *m_layout = nullptr;
    QList<SharedSSHHostRow> m_rows; // what the rows show; empty while the section is hidden
    bool m_built = false;
};

} // namespace obre
