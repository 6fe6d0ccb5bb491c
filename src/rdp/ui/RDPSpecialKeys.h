#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

class QPushButton;

namespace obre {

class RDPSession;

// A key sequence the local desktop would keep for itself, sent to the remote one on request.
struct RDPSpecialKey {
    QStringList caps;
    QString title;
    QString tooltip;
    void (RDPSession::*send)();
    bool audited; // Ctrl+Alt+Del and Task Manager leave an audit record
};

const QList<RDPSpecialKey> &rdpSpecialKeys();

// The popover under the toolbar's Input button: one row per special key, its key caps and title.
// Choosing a row emits `chosen` and closes the popover.
class RDPSpecialKeysPopover : public QFrame {
    Q_OBJECT
public:
    explicit RDPSpecialKeysPopover(QWidget *parent = nullptr);

    // Opens below `anchor`, its left edge at the anchor's.
    void showBelow(QWidget *anchor);
    QPushButton *row(const QString &title) const;

signals:
    void chosen(const obre::RDPSpecialKey &key);

private:
    QList<QPushButton *> m_rows;
};

} // namespace obre
