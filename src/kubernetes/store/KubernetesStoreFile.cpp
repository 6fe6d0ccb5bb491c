/*
 * Reads and writes the saved clusters and port forwards as one JSON file. Loading goes from the
 * whole to the parts: an unusable file yields empty lists, while a single bad element costs only
 * itself. In both cases the old content is copied aside first, and the result tells the caller
 * whether saving is allowed. Saving builds the complete text in memory, through helpers that nest
 * by passing the indent down, and then replaces the file in one step.
 */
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

// The two endings mirror saveAllowed: with a backup path later saves may overwrite the file,
// without one they may not.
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
    // No file is not a problem: the defaults stand, with saveAllowed true, so a first save can
    // create it.
    if (!file.exists())
        return result;
    // Shared exit for a file that is of no use as a whole. Saving stays allowed only if the copy
    // was made, since the next save would put empty lists in place of the sole original.
    auto unreadable = [&](const QString &why) {
        result.backupPath = StorageManager::backupUnreadable(path);
        result.saveAllowed = result.backupPath.has_value();
        // One arg call fills both places, so a percent sign and digit inside the error text or the
        // path is not taken for a placeholder.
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
    // Both arrays must be present, even if empty; encode writes both in every case.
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
    // One bad cluster and two bad forwards give skipped = 3: the good entries stay loaded, and the
    // file is copied because the next save writes only those.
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

namespace {

QByteArray spaces(int count)
{
    return QByteArray(count, ' ');
}

// A value as JSON text whose later lines stand `indent` spaces in.
QByteArray valueText(const QJsonValue &value, int indent)
{
    QByteArray text;
    if (value.isObject() || value.isArray()) {
        const QJsonDocument document = value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
        // Indented output ends with a newline, which would otherwise put the following comma on a
        // line of its own.
        text = document.toJson(QJsonDocument::Indented).trimmed();
    } else {
        // A document holds no bare value: the value alone inside an array, without its brackets.
        text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // For the number 5 the text is [5], three bytes, and mid(1, 1) leaves 5.
        text = text.mid(1, text.size() - 2);
    }
    // JSON escapes newlines inside strings, so this shifts the layout only and cannot alter a
    // value.
    return text.replace('\n', "\n" + spaces(indent));
}

// An object with the members named in `order` first, in that order, then any others.
QByteArray objectText(const QJsonObject &object, const QStringList &order, int indent)
{
    // With the order id, name and an object holding extra, name and id, the keys come out as id,
    // name, extra. A name the object lacks is skipped, and a member missing from the order is
    // still written.
    QStringList keys;
    for (const QString &key : order)
        if (object.contains(key))
            keys << key;
    for (const QString &key : object.keys())
        if (!order.contains(key))
            keys << key;
    QList<QByteArray> members;
    for (const QString &key : std::as_const(keys))
        members << spaces(indent + 4) + valueText(key, indent + 4) + ": " + valueText(object.value(key), indent + 4);
    if (members.isEmpty())
        return "{}";
    return "{\n" + QByteArrayList(members).join(",\n") + "\n" + spaces(indent) + "}";
}

// Record must offer toJson() and a static jsonMemberOrder(). From encode's indent of 4, elements
// stand 8 spaces in and their members 12.
template<typename Record>
QByteArray listText(const QList<Record> &records, int indent)
{
    if (records.isEmpty())
        return "[]";
    QByteArrayList elements;
    for (const Record &record : records)
        elements << spaces(indent + 4) + objectText(record.toJson(), Record::jsonMemberOrder(), indent + 4);
    return "[\n" + elements.join(",\n") + "\n" + spaces(indent) + "]";
}

} // namespace

QByteArray KubernetesStoreFile::encode(const KubernetesStorageData &data)
{
    // Written by hand: a JSON object sorts its keys, and the file lists each record's members
    // in the record's own order.
    return "{\n    \"clusters\": " + listText(data.clusters, 4) + ",\n    \"portForwards\": "
        + listText(data.portForwards, 4) + "\n}\n";
}

// Does not look at the saveAllowed that load returned; the caller has to honour it before saving.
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
