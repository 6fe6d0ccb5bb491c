#pragma once

#include <QString>

#include <functional>

namespace obre {

class AppLogger;
class AuditLogStore;
class UserDefaults;

// The one place the audit settings ("audit." keys) are changed from the views: each change
// is written at once and recorded in the audit log and the console; switching a recording
// off is confirmed first and recorded while recording still runs.
class AuditSettingsChanges {
public:
    // Asks for the confirmation of a recording switched off: apply runs once confirmed.
    using Confirm = std::function<void(const QString &consequence, std::function<void()> apply)>;

    AuditSettingsChanges(UserDefaults &defaults, AuditLogStore &audit, AppLogger &logger);

    // written(on) follows the write (after the confirmation when switching off).
    void setSwitch(const QString &key, const QString &label, bool on, const Confirm &confirm,
                   std::function<void(bool)> written);
    // label: how the choice reads ("90 days", "Forever").
    void setRetention(int days, const QString &label);

    // What switching the key off stops recording, as the confirmation says it.
    static QString consequence(const QString &key);

private:
    void record(const QString &action, const QString &message, bool warning, const QString &detailKey,
                const QString &detailValue, const QString &key);

    UserDefaults &m_defaults;
    AuditLogStore &m_audit;
    AppLogger &m_logger;
};

} // namespace obre
