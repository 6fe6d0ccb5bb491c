#pragma once

#include "RunProgram.h"

#include <QByteArray>
#include <QFile>
#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace obre::test {

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Named apart from the model tests' `writeFile`, which this executable also links.
inline bool writeRunbookFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Waits for runs on the sshd fixture: long enough to catch only a hang.
inline constexpr int runDeadlineMs = 60000;

inline bool processAlive(qint64 pid)
{
    return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

// The pid a remote script wrote to a file, once it is there.
qint64 waitForPidFile(const QString &path);

inline QByteArray runbookFixture(const QString &name)
{
    return readFile(QStringLiteral(OBRE_RUNBOOK_FIXTURES "/") + name);
}

inline int modeOf(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// The value at a dotted path ("steps.0.condition") replaced by `value`, or removed when
// `value` is undefined.
inline QJsonValue withValueAt(const QJsonValue &root, QStringList path, const QJsonValue &value)
{
    if (path.isEmpty())
        return value;
    const QString step = path.takeFirst();
    bool isIndex = false;
    const int index = step.toInt(&isIndex);
    if (isIndex && root.isArray()) {
        QJsonArray array = root.toArray();
        if (path.isEmpty() && value.isUndefined())
            array.removeAt(index);
        else
            array[index] = withValueAt(array[index], path, value);
        return array;
    }
    QJsonObject object = root.toObject();
    if (path.isEmpty() && value.isUndefined())
        object.remove(step);
    else
        object.insert(step, withValueAt(object.value(step), path, value));
    return object;
}

// `json` is a JSON text, or empty to remove the key.
inline QByteArray mutated(const QByteArray &document, const QString &path, const QByteArray &json)
{
    const QJsonValue value =
        json.isEmpty() ? QJsonValue(QJsonValue::Undefined)
                       : QJsonDocument::fromJson("[" + json + "]").array().first();
    const QJsonValue root = QJsonDocument::fromJson(document).object();
    return QJsonDocument(withValueAt(root, path.split(u'.'), value).toObject()).toJson();
}

inline qint64 waitForPidFile(const QString &path)
{
    qint64 pid = 0;
    (void)QTest::qWaitFor(
        [&] {
            pid = readFile(path).trimmed().toLongLong();
            return pid > 0;
        },
        runDeadlineMs);
    return pid;
}

// Makes a folder that even its owner (or root) cannot remove; the returned call undoes it.
inline std::function<void()> pinFolder(const QString &folder)
{
    const QString file = folder + QStringLiteral("/metadata.json");
    if (::geteuid() != 0) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        return [folder] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); };
    }
    if (!runProgram(QStringLiteral("chattr"), {QStringLiteral("+i"), file}).ok())
        return {};
    return [file] { (void)runProgram(QStringLiteral("chattr"), {QStringLiteral("-i"), file}); };
}

} // namespace obre::test
