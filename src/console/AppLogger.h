#pragma once

#include "console/LogMessage.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace obre {

// Which spring carries the console panel in or out: the window's panel toggles, or the
// cluster workspace's (its palette's debug-console command).
enum class ConsoleSlide { panel, workspace };

// The in-memory console log every area writes to. Lines may be logged from any thread;
// they are redacted on the caller's thread and inserted on the UI thread, so logs() and the
// filters change only there. Nothing is persisted.
class AppLogger : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isVisible READ isVisible WRITE setVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(bool securityFilterActive READ securityFilterActive WRITE setSecurityFilterActive NOTIFY
                   securityFilterActiveChanged)
public:
    static constexpr int maxLogs = 1500;

    // Made on first use (from any thread); it lives on the UI thread until the process ends.
    static AppLogger &shared();

    explicit AppLogger(QObject *parent = nullptr);

    void info(const QString &text, LogSource source);
    void warning(const QString &text, LogSource source);
    void error(const QString &text, LogSource source);
    void activity(const QString &text, LogSource source);
    // Trims, drops texts that are empty after trimming, then append().
    void log(const QString &text, LogCategory category, LogSource source);
    // Redacts and queues the insertion; no trimming here.
    void append(const LogMessage &message);

    // UI thread only.
    const QList<LogMessage> &logs() const { return m_logs; }
    QList<LogMessage> filteredLogs() const;
    QList<LogMessage> securityLogs() const;
    // Queued like an insertion: lines queued before the call go with the rest.
    void clear();

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    void setVisible(bool visible, ConsoleSlide slide);
    // The spring of the last change of visibility.
    ConsoleSlide slide() const { return m_slide; }
    std::optional<LogCategory> activeFilter() const { return m_activeFilter; }
    void setActiveFilter(std::optional<LogCategory> filter);
    bool securityFilterActive() const { return m_securityFilterActive; }
    void setSecurityFilterActive(bool active);

    // The console line: time, "  [CATEGORY]  [Source]  " and the text.
    static QString formatLine(const LogMessage &message, const QString &dateFormat);
    // Date formats of the panel's rows and of the exports.
    static QString rowTimeFormat() { return QStringLiteral("HH:mm:ss"); }
    static QString exportTimeFormat() { return QStringLiteral("yyyy-MM-dd HH:mm:ss"); }
    // The lines of an export joined by line feeds, no trailing line feed.
    static QString exportText(const QList<LogMessage> &messages);
    // "obre-" or "obre-security-", the local time as yyyyMMdd-HHmmss and ".log".
    static QString exportFileName(const QString &prefix, const QDateTime &now = QDateTime::currentDateTime());
    // Writes an export atomically as UTF-8; what went wrong when it could not.
    static std::optional<QString> writeExport(const QString &path, const QString &text);

    // The console's blanking of credentials (addresses with user information, password
    // values, tokens), applied to every stored line.
    static QString redact(const QString &text);

signals:
    void logsChanged();
    void isVisibleChanged(bool visible);
    void activeFilterChanged();
    void securityFilterActiveChanged(bool active);

private:
    void insert(const LogMessage &message);

    QList<LogMessage> m_logs;
    bool m_visible = false;
    ConsoleSlide m_slide = ConsoleSlide::panel;
    std::optional<LogCategory> m_activeFilter;
    bool m_securityFilterActive = false;
};

} // namespace obre
