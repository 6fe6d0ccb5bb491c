#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/KubernetesPortForward.h"

#include <QList>
#include <QString>

#include <expected>
#include <optional>

namespace obre {

// What "kubernetes.json" holds.
struct KubernetesStorageData {
    QList<KubernetesClusterRecord> clusters;
    QList<kube::KubernetesPortForward> portForwards;
};

struct KubernetesStoreLoad {
    KubernetesStorageData data;
    qsizetype skipped = 0;             // elements that could not be read and were left out
    std::optional<QString> problem;    // what the user is told (unreadable file, skipped elements)
    std::optional<QString> backupPath; // where the file's previous content was copied
    bool saveAllowed = true;           // false when its content could not be kept aside
};

// "kubernetes.json" in the OBRE folder: written whole and atomically with mode 0600.
class KubernetesStoreFile {
public:
    static inline const QString fileName = QStringLiteral("kubernetes.json");

    // `directory` replaces the OBRE folder (tests).
    explicit KubernetesStoreFile(QString directory = {});

    QString filePath() const;

    // A missing file reads as two empty lists. An element that does not read is left out;
    // a file that does not read at all, or loses an element, is first copied beside itself
    // so that the next save cannot lose what it held.
    KubernetesStoreLoad load() const;
    std::expected<void, QString> save(const KubernetesStorageData &data) const;

    static QByteArray encode(const KubernetesStorageData &data);

private:
    QString m_directory;
};

} // namespace obre
