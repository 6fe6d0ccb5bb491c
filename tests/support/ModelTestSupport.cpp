/*
 * Helpers for tests: capturing console lines, reading fixtures, parsing short JSON, and handling
 * files. The capture delivers waiting log messages before it starts and before each read, so that
 * lines fall on the right side of its start.
 */
#include "ModelTestSupport.h"

#include "ConsoleLines.h"
#include "console/AppLogger.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <sys/stat.h>

namespace obre::test {

// Posted events are delivered first, then whatever else is ready in the event loop.
static void flushConsole()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

ConsoleCapture::ConsoleCapture()
{
    // Lines logged earlier but not yet delivered must arrive before the mark is set, or they would
    // count as new.
    flushConsole();
    m_since = std::make_unique<ConsoleSince>();
}

// Defined here because the header only declares ConsoleSince, and unique_ptr needs the complete
// type to delete it.
ConsoleCapture::~ConsoleCapture() = default;

QStringList ConsoleCapture::lines() const
{
    flushConsole();
    QStringList out;
    for (const LogMessage &message : m_since->messages())
        out << toRaw(message.category) + QStringLiteral(": ") + message.text;
    return out;
}

QStringList ConsoleCapture::texts() const
{
    flushConsole();
    QStringList out;
    for (const LogMessage &message : m_since->messages())
        out << message.text;
    return out;
}

QByteArray modelFixture(const QString &name)
{
    return readAll(QStringLiteral(OBRE_MODEL_FIXTURES) + u'/' + name);
}

// Every single quote is replaced, so a value cannot contain an apostrophe. Text that is not a JSON
// object gives an empty one.
QJsonObject parseObject(QByteArray json)
{
    json.replace('\'', '"');
    return QJsonDocument::fromJson(json).object();
}

// Gives -1 if the path cannot be examined. The mask keeps the set-user, set-group and sticky bits
// as well, and a symbolic link reports its target.
int fileMode(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened looks the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Replaces earlier contents; if the file cannot be opened nothing is written and no error is
    // reported.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace obre::test
