/*
 * Builds the version text, reports exceptions nobody caught and records launches in the audit log.
 * Once installUncaughtExceptionLogger has run, the runtime calls logUncaughtException when it
 * terminates the program. That handler gathers the type, text and call stack, has
 * uncaughtExceptionLine format them, writes the result out and aborts.
 */
#include "app/AppInfo.h"

#include "console/AppLogger.h"
#include "core/ProgramBuild.h"
#include "logging/AuditLogStore.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <typeinfo>

namespace obre {

QString appVersionText(const QString &shortVersion, const QString &build)
{
    // Both values go into one arg call, so a "%2" inside the version text is not taken for a
    // marker. Two empty values give "Version 1.0 (1)".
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
    // The prefix already ends with a line break and the indent for the first frame, so the
    // separator is needed only between frames.
    text += stack.join(QStringLiteral("\n   "));
    return text;
}

namespace {

// "std::runtime_error" rather than the mangled "St13runtime_error".
QString typeName(const std::type_info &type)
{
    int status = -1;
    char *readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && readable ? readable : type.name());
    // __cxa_demangle allocates with malloc, so the buffer is freed here, after the QString has
    // copied it; freeing null does nothing.
    std::free(readable);
    return name;
}

} // namespace

void installUncaughtExceptionLogger()
{
    std::set_terminate(&logUncaughtException);
}

void logUncaughtException()
{
    // These defaults remain when the thrown object is no std::exception, or when the program
    // terminates without an exception; the null reason then prints as "<nil>".
    QString name = QStringLiteral("unknown");
    QString reasonText;
    const QString *reason = nullptr;
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            // Throwing it again is how the handler gets at the object; typeid on the caught
            // reference gives the derived type, not std::exception.
            std::rethrow_exception(current);
        } catch (const std::exception &error) {
            name = typeName(typeid(error));
            reasonText = QString::fromLocal8Bit(error.what());
            reason = &reasonText;
        } catch (...) {
        }
    }
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    QStringList stack;
    if (char **symbols = ::backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i)
            stack << QString::fromLocal8Bit(symbols[i]);
        // backtrace_symbols returns one block that holds both the array and its strings, so a
        // single free releases it all.
        std::free(symbols);
    }
    const QString line = uncaughtExceptionLine(name, reason, QStringLiteral("{}"), stack);
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // abort need not flush stdio buffers, so without this the line could be lost.
    std::fflush(stdout);
    AppLogger::shared().error(line, LogSource::security);
    std::abort();
}

void recordAppLaunched()
{
    AuditLogStore::shared().log(AuditCategory::system, QStringLiteral("app_launched"), AuditSeverity::info,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                QStringLiteral("OBRE launched"), {{QStringLiteral("version"), appShortVersion()}},
                                AuditResult::success);
}

} // namespace obre
