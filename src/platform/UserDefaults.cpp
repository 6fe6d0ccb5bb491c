#include "UserDefaults.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace obre {

namespace {
QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/OBRE");
}

// The settings hold the index of the stored credentials: the folder is the user's alone and
// so is every file in it, also those an earlier version left readable to others. A file is
// made 0600 before its first save, which then keeps that mode.
QString privateConfigPath(const QString &name)
{
    const QString folder = configFolder();
    AppPaths::ensurePrivateDirectory(folder);
    const QString path = folder + QLatin1Char('/') + name + QLatin1String(".conf");
    if (const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        fd >= 0)
        ::close(fd);
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (!file.isSymLink())
            ::chmod(QFile::encodeName(file.filePath()).constData(), 0600);
    return path;
}

// QSettings escapes "/" as a group separator; keep keys flat and exact.
QString encodeKey(const QString &key)
{
    QString out = key;
    out.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('/'), QLatin1String("%2F"))
        .replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return out;
}

QString decodeKey(const QString &key)
{
    QString out = key;
    out.replace(QLatin1String("%5C"), QLatin1String("\\"))
        .replace(QLatin1String("%2F"), QLatin1String("/"))
        .replace(QLatin1String("%25"), QLatin1String("%"));
    return out;
}
} // namespace

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults(privateConfigPath(QStringLiteral("OBRE")));
    return defaults;
}

UserDefaults &UserDefaults::suite(const QString &name)
{
    static QMutex mutex;
    static QHash<QString, UserDefaults *> suites;
    QMutexLocker lock(&mutex);
    auto it = suites.find(name);
    if (it == suites.end())
        it = suites.insert(name, new UserDefaults(privateConfigPath(name)));
    return **it;
}

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

bool UserDefaults::contains(const QString &key) const
{
    return m_settings->contains(encodeKey(key));
}

QVariant UserDefaults::value(const QString &key) const
{
    return m_settings->value(encodeKey(key));
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    // INI stores everything as text; accept the forms QSettings and people write.
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no"))
        return false;
    return std::nullopt;
}

std::optional<qint64> UserDefaults::intValue(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<qint64>(qint64(d)) : std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> UserDefaults::dataValue(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toByteArray();
}

std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toStringList();
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(encodeKey(key), value);
    emit changed(key);
}

void UserDefaults::remove(const QString &key)
{
    m_settings->remove(encodeKey(key));
    emit changed(key);
}

QVariantMap UserDefaults::dictionary() const
{
    QVariantMap map;
    for (const QString &key : m_settings->allKeys())
        map.insert(decodeKey(key), m_settings->value(key));
    return map;
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

void UserDefaults::sync()
{
    m_settings->sync();
}

} // namespace obre

#include "moc_UserDefaults.cpp"
