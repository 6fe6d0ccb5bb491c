#include "runbooks/legacy/RunbookStore.h"

#include "core/JsonDocument.h"
#include "console/AppLogger.h"
#include "platform/AppPaths.h"
#include "runbooks/legacy/RunbookBuiltIns.h"
#include "runbooks/store/RunbookProjectIO.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace obre {

namespace {

// Every element that reads; the first failure is reported through `problem`.
template<typename T>
QList<T> readElements(const json::Value &root, std::string_view key, std::optional<QString> &problem)
{
    QList<T> list;
    const auto member = root.member(key);
    if (!member || member->isNull())
        return list;
    const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    if (!member->isArray()) {
        if (!problem)
            problem = json::DecodeError::typeMismatch(QLatin1String(json::type::array), *member).at(name).description();
        return list;
    }
    member->forEachElement([&](qsizetype index, const json::Value &element) {
        auto item = json::decode<T>(element);
        if (item)
            list.append(std::move(*item));
        else if (!problem)
            problem = item.error().atIndex(index).at(name).description();
    });
    return list;
}

template<typename T>
QByteArray compactArray(const QList<T> &records)
{
    QJsonArray array;
    for (const T &record : records)
        array.append(record.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

QString RunbookStore::defaultPath()
{
    return AppPaths::dataDirectory() + u'/' + fileName;
}

RunbookStore::RunbookStore(std::optional<QString> path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    load();
}

void RunbookStore::load()
{
    if (!m_path || !QFileInfo::exists(*m_path))
        return;
    QFile file(*m_path);
    std::optional<QString> problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        auto document = json::Document::parse(bytes);
        if (!document) {
            problem = document.error().description();
        } else if (!document->root().isObject()) {
            problem = json::DecodeError::typeMismatch(QLatin1String(json::type::object), document->root()).description();
        } else {
            // A list the file lacks reads as empty and is no failure: what the file does hold is
            // kept, and the next save writes all three lists, so nothing it held is lost.
            const json::Value root = document->root();
            m_customRunbooks = readElements<Runbook>(root, "customRunbooks", problem);
            m_schedules = readElements<RunbookSchedule>(root, "schedules", problem);
            m_history = readElements<RunbookRun>(root, "history", problem);
        }
    }
    if (!problem)
        return;
    // The file stays as it is, and a copy of it goes beside it, so neither a later save nor
    // the user's clean-up loses what did not read.
    const QString copy = *m_path + QStringLiteral(".unreadable-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool copied = QFile::copy(*m_path, copy);
    m_loadError = QStringLiteral("%1 could not be read (%2); %3 Changes to runbooks, schedules and run history are "
                                 "not saved until the file is repaired or removed.")
                      .arg(fileName, *problem,
                           copied ? QStringLiteral("a copy is at %1.").arg(copy) : QStringLiteral("no copy could be made."));
    AppLogger::shared().warning(*m_loadError, LogSource::runbooks);
}

QList<Runbook> RunbookStore::allRunbooks() const
{
    return builtInRunbooks() + m_customRunbooks;
}

std::optional<Runbook> RunbookStore::runbook(const QUuid &id) const
{
    for (const Runbook &r : builtInRunbooks())
        if (r.id == id)
            return r;
    for (const Runbook &r : m_customRunbooks)
        if (r.id == id)
            return r;
    return std::nullopt;
}

void RunbookStore::updateSchedule(const RunbookSchedule &schedule)
{
    for (RunbookSchedule &s : m_schedules) {
        if (s.id == schedule.id) {
            s = schedule;
            save();
            return;
        }
    }
}

void RunbookStore::recordRun(const RunbookRun &run)
{
    m_history.prepend(run);
    if (m_history.size() > maxHistory)
        m_history.resize(maxHistory);
    save();
}

bool RunbookStore::save()
{
    emit changed();
    if (!m_path || m_loadError)
        return false;
    const QByteArray bytes = "{\"customRunbooks\":" + compactArray(m_customRunbooks) + ",\"schedules\":"
                             + compactArray(m_schedules) + ",\"history\":" + compactArray(m_history) + "}";
    (void)RunbookProjectIO::ensureDirectory(QFileInfo(*m_path).absolutePath());
    const auto written = RunbookProjectIO::writeProtected(bytes, *m_path);
    if (!written)
        AppLogger::shared().warning(QStringLiteral("Could not save %1: %2").arg(fileName, written.error().description()),
                                    LogSource::runbooks);
    return bool(written);
}

} // namespace obre
