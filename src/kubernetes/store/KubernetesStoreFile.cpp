#include "kubernetes/store/KubernetesStoreFile.h"

#include "core/JsonDocument.h"
#include "model/StorageManager.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace obre {

KubernetesStoreFile::KubernetesStoreFile(QString directory)
    : m_directory(std::move(directory))
{
}

QString KubernetesStoreFile::filePath() const
{
    const QString folder = m_directory.isEmpty() ? AppPaths::dataDirectory() : m_directory;
    return QDir(folder).filePath(fileName);
}

namespace {

QString keptText(const std::optional<QString> &backupPath)
{
    return backupPath ? QStringLiteral(" Its content was kept in %1.").arg(*backupPath)
                      : QStringLiteral(" It could not be copied aside, so the saved clusters will not be written "
                                       "until OBRE starts again.");
}

} // namespace

KubernetesStoreLoad KubernetesStoreFile::load() const
{
    KubernetesStoreLoad result;
    const QString path = filePath();
    QFile file(path);
    if (!file.exists())
        return result;
    auto unreadable = [&](const QString &why) {
        result.backupPath = StorageManager::backupUnreadable(path);
        result.saveAllowed = result.backupPath.has_value();
        result.problem = QStringLiteral("The saved clusters in \"kubernetes.json\" could not be read (%1).%2")
                             .arg(why, keptText(result.backupPath));
        result.data = {};
        return result;
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    auto document = json::Document::parse(file.readAll());
    if (!document)
        return unreadable(document.error().description());
    const json::Value root = document->root();
    if (!root.isObject())
        return unreadable(QStringLiteral("no object at the top level"));
    const auto clusters = root.member("clusters");
    const auto forwards = root.member("portForwards");
    if (!clusters || !clusters->isArray() || !forwards || !forwards->isArray())
        return unreadable(QStringLiteral("\"clusters\" or \"portForwards\" missing"));

    clusters->forEachElement([&](qsizetype, const json::Value &element) {
        json::ObjectReader reader(element);
        auto record = KubernetesClusterRecord::read(reader);
        if (reader.ok())
            result.data.clusters.append(std::move(record));
        else
            ++result.skipped;
    });
    auto readForwards = kube::readPortForwards(*forwards);
    if (readForwards) {
        result.data.portForwards = std::move(readForwards->forwards);
        result.skipped += readForwards->skipped;
    }
    if (result.skipped > 0) {
        result.backupPath = StorageManager::backupUnreadable(path);
        result.saveAllowed = result.backupPath.has_value();
        result.problem = QStringLiteral("%1 saved cluster or port-forward entries in \"kubernetes.json\" could not be "
                                        "read and were left out.%2")
                             .arg(result.skipped)
                             .arg(keptText(result.backupPath));
    }
    return result;
}

QByteArray KubernetesStoreFile::encode(const KubernetesStorageData &data)
{
    QJsonArray clusters;
    for (const KubernetesClusterRecord &record : data.clusters)
        clusters.append(record.toJson());
    QJsonObject root;
    root.insert(QStringLiteral("clusters"), clusters);
    root.insert(QStringLiteral("portForwards"), kube::portForwardsToJson(data.portForwards));
    // Qt sorts object keys; "clusters" sorts before "portForwards" as the file wants.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::expected<void, QString> KubernetesStoreFile::save(const KubernetesStorageData &data) const
{
    const QString path = filePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!AppPaths::ensurePrivateDirectory(folder))
        return std::unexpected(QStringLiteral("The folder %1 could not be created.").arg(folder));
    auto written = AtomicFile::replace(path, encode(data));
    if (!written)
        return std::unexpected(written.error());
    return {};
}

} // namespace obre
