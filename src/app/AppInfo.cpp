#include "app/AppInfo.h"

#include "core/ProgramBuild.h"
#include "logging/AuditLogStore.h"

#include <QCoreApplication>

namespace obre {

QString appVersionText(const QString &shortVersion, const QString &build)
{
    return QStringLiteral("Version %1 (%2)")
        .arg(shortVersion.isEmpty() ? QStringLiteral("1.0") : shortVersion, build.isEmpty() ? QStringLiteral("1") : build);
}

QString appShortVersion()
{
#ifdef OBRE_VERSION
    return QStringLiteral(OBRE_VERSION);
#else
    return QCoreApplication::applicationVersion();
#endif
}

QString appVersionText()
{
    return appVersionText(appShortVersion(), programBuildNumber());
}

QString uncaughtExceptionLine(const QString &name, const QString *reason, const QString &details,
                              const QStringList &stack)
{
    QString text = QStringLiteral("[TLS-CRASH-DIAG-FATAL] uncaught NSException name=%1 reason='%2' userInfo=%3\nStack:\n   ")
                       .arg(name, reason ? *reason : QStringLiteral("<nil>"), details);
    text += stack.join(QStringLiteral("\n   "));
    return text;
}

void recordAppLaunched()
{
    AuditLogStore::shared().log(AuditCategory::system, QStringLiteral("app_launched"), AuditSeverity::info,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                QStringLiteral("OBRE launched"), {{QStringLiteral("version"), appShortVersion()}},
                                AuditResult::success);
}

} // namespace obre
