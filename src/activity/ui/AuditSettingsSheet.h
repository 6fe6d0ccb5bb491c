#pragma once

#include "security/AuditSettingsChanges.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace obre {

class AppLogger;
class AuditLogStore;
class UserDefaults;

// The audit settings sheet of the Activity view: logging on or off, the optional categories,
// terminal commands and the retention. Every change goes through the audited settings
// changes of the security settings (switching a recording off is confirmed and recorded).
class AuditSettingsSheet : public QWidget {
    Q_OBJECT
public:
    AuditSettingsSheet(UserDefaults &defaults, AuditLogStore &audit, AppLogger &logger, std::function<void()> dismiss,
                       QWidget *parent = nullptr);

    QAbstractButton *switchFor(const QString &key) const;
    // The retention choice by its stored days (0: "Forever").
    QAbstractButton *retentionButton(int days) const;
    // How confirmations are asked; by default the weaken-security alert over the sheet.
    void setConfirm(AuditSettingsChanges::Confirm confirm) { m_confirm = std::move(confirm); }

private:
    void refreshVisibility();

    UserDefaults &m_defaults;
    AuditSettingsChanges m_changes;
    AuditSettingsChanges::Confirm m_confirm;
    QList<QAbstractButton *> m_switches;
    QList<QAbstractButton *> m_retention;
    QWidget *m_rest = nullptr;
    QWidget *m_warning = nullptr;
};

} // namespace obre
