#pragma once

#include "security/KeychainCredentialStore.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <QMessageBox>
class QVBoxLayout;

namespace obre {

// The stored sudo passwords as the credential store's index lists them, each with a
// "Remove" that asks first. It never reads a password.
class CredentialManagementView : public QWidget {
    Q_OBJECT
public:
    explicit CredentialManagementView(KeychainCredentialStore &store, QWidget *parent = nullptr);

    const std::optional<CredentialMetadata> &pendingDelete() const { return m_pendingDelete; }
    QMessageBox *confirmation() const { return m_confirmation; }

    // "5 minutes ago", "yesterday", "last week": the named relative time with wide units.
    static QString relativeTime(const QDateTime &date, const QDateTime &now);

private:
    void rebuild();
    void askToRemove(const CredentialMetadata &record);

    KeychainCredentialStore &m_store;
    QVBoxLayout *m_rows = nullptr;
    std::optional<CredentialMetadata> m_pendingDelete;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace obre
