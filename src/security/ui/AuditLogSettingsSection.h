#pragma once

#include "logging/AuditEvent.h"
#include "security/AuditSettingsChanges.h"
#include "security/ui/WeakenRequest.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;

namespace obre {

class AppLogger;
class AuditLogStore;
class UserDefaults;

// The audit-log switches and retention: each change is written at once under its "audit."
// key, which the audit log reads whenever it records or prunes. Switching a recording off
// asks first; every change is itself recorded in the audit log and the console.
class AuditLogSettingsSection : public QWidget {
    Q_OBJECT
public:
    // Asks for a confirmation before a recording is switched off.
    using WeakenPrompt = std::function<void(WeakenRequest)>;

    AuditLogSettingsSection(UserDefaults &defaults, AuditLogStore &audit, AppLogger &logger, WeakenPrompt prompt,
                            QWidget *parent = nullptr);

    struct Switch {
        QString field;
        QString label;
        QString key;
        bool fallback;
    };
    static const std::vector<Switch> &switches();
    // The retention shown for a stored value: 0 is "Forever"; missing or negative is 90.
    static int shownRetention(const UserDefaults &defaults);

    QCheckBox *switchFor(const QString &key) const;
    QComboBox *retentionPicker() const { return m_retention; }

private:
    void changeSwitch(const Switch &entry, bool on);
    void changeRetention(int days);

    UserDefaults &m_defaults;
    AuditSettingsChanges m_changes;
    WeakenPrompt m_prompt;
    std::vector<QCheckBox *> m_boxes;
    QLabel *m_terminalCaption = nullptr;
    QComboBox *m_retention = nullptr;
};

} // namespace obre
