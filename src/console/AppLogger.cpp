#include "console/AppLogger.h"
#include "console/RedactionRules.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QThread>

namespace obre {

namespace {
// The user name and password before "@" of any address. Applied before the other rules, which
// then read its output: a "password=" inside the address is already gone and cannot take the
// host after the "@" with it.
const std::vector<redaction::Rule> &addressRules()
{
    static const std::vector<redaction::Rule> rules = [] {
        std::vector<redaction::Rule> list;
        list.push_back(
            {QRegularExpression(QStringLiteral("([a-zA-Z][a-zA-Z0-9+\\-.]*://)[^:@/\\s]+:[^@/\\s]+(?=@)")),
             QStringLiteral("[redacted]")});
        list.front().pattern.optimize();
        return list;
    }();
    return rules;
}

const std::vector<redaction::Rule> &consoleRules()
{
    static const std::vector<redaction::Rule> rules = [] {
        const QString marker = QStringLiteral("[redacted]");
        std::vector<redaction::Rule> list;
        list.push_back(
            {QRegularExpression(QStringLiteral("(?i)(password\\s*[:=]\\s*)") + redaction::assignedValue), marker});
        for (auto &r : redaction::sharedRules(marker))
            list.push_back(std::move(r));
        for (auto &r : list)
            r.pattern.optimize();
        return list;
    }();
    return rules;
}
} // namespace

AppLogger &AppLogger::shared()
{
    static AppLogger *const logger = [] {
        auto *made = new AppLogger;
        if (auto *app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return *logger;
}

AppLogger::AppLogger(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<LogMessage>();
}

void AppLogger::info(const QString &text, LogSource source)
{
    log(text, LogCategory::info, source);
}
void AppLogger::warning(const QString &text, LogSource source)
{
    log(text, LogCategory::warning, source);
}
void AppLogger::error(const QString &text, LogSource source)
{
    log(text, LogCategory::error, source);
}
void AppLogger::activity(const QString &text, LogSource source)
{
    log(text, LogCategory::activity, source);
}

void AppLogger::log(const QString &text, LogCategory category, LogSource source)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    append(LogMessage(trimmed, category, source));
}

QString AppLogger::redact(const QString &text)
{
    return redaction::apply(consoleRules(), redaction::apply(addressRules(), text));
}

void AppLogger::append(const LogMessage &message)
{
    const LogMessage stored(redact(message.text), message.category, message.source);
    QMetaObject::invokeMethod(
        this, [this, stored] { insert(stored); }, Qt::QueuedConnection);
}

void AppLogger::insert(const LogMessage &message)
{
    if (m_logs.size() >= maxLogs)
        m_logs.removeFirst();
    m_logs.append(message);
    emit logsChanged();
}

QList<LogMessage> AppLogger::filteredLogs() const
{
    QList<LogMessage> out;
    for (const LogMessage &m : m_logs) {
        if (m_activeFilter && m.category != *m_activeFilter)
            continue;
        if (m_securityFilterActive && m.source != LogSource::security)
            continue;
        out.append(m);
    }
    return out;
}

QList<LogMessage> AppLogger::securityLogs() const
{
    QList<LogMessage> out;
    for (const LogMessage &m : m_logs)
        if (m.source == LogSource::security)
            out.append(m);
    return out;
}

void AppLogger::clear()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_logs.clear();
            emit logsChanged();
        },
        Qt::QueuedConnection);
}

void AppLogger::setVisible(bool visible)
{
    setVisible(visible, ConsoleSlide::panel);
}

void AppLogger::setVisible(bool visible, ConsoleSlide slide)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    m_slide = slide;
    emit isVisibleChanged(visible);
}

void AppLogger::setActiveFilter(std::optional<LogCategory> filter)
{
    if (m_activeFilter == filter)
        return;
    m_activeFilter = filter;
    emit activeFilterChanged();
}

void AppLogger::setSecurityFilterActive(bool active)
{
    if (m_securityFilterActive == active)
        return;
    m_securityFilterActive = active;
    emit securityFilterActiveChanged(active);
}

QString AppLogger::formatLine(const LogMessage &message, const QString &dateFormat)
{
    return message.timestamp.toLocalTime().toString(dateFormat) + QLatin1String("  [")
        + toRaw(message.category).toUpper() + QLatin1String("]  [") + toRaw(message.source) + QLatin1String("]  ")
        + message.text;
}

QString AppLogger::exportText(const QList<LogMessage> &messages)
{
    const QString format = exportTimeFormat();
    QStringList lines;
    lines.reserve(messages.size());
    for (const LogMessage &m : messages)
        lines << formatLine(m, format);
    return lines.join(QLatin1Char('\n'));
}

QString AppLogger::exportFileName(const QString &prefix, const QDateTime &now)
{
    return prefix + now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1String(".log");
}

std::optional<QString> AppLogger::writeExport(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace obre

#include "moc_AppLogger.cpp"
