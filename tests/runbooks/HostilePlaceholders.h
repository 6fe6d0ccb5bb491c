#pragma once

#include "RunbookTestSupport.h"

#include "core/ShellQuoting.h"
#include "terminal/TerminalContext.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace obre::test {

// Values that would run as code if a script held them as text, and a script that uses
// "{{input.v}}" in every place a placeholder can stand. Each place writes what it got to its
// own file in the folder; a value that ran would make the marker file there.
namespace HostilePlaces {

inline QString marker(const QString &folder)
{
    return folder + QStringLiteral("/pwned");
}

inline QStringList values(const QString &folder)
{
    const QString m = marker(folder);
    return {
        QStringLiteral("$(touch %1)").arg(m),
        QStringLiteral("'; touch %1; '").arg(m),
        QStringLiteral("`touch %1`").arg(m),
        QStringLiteral("\"; touch %1; \"").arg(m),
        QStringLiteral("x\ntouch %1\n# ").arg(m),
        QStringLiteral("x\nEOF\ntouch %1\n").arg(m),
        QStringLiteral("\\$(touch %1)\\").arg(m),
        QStringLiteral("'$'\\''; touch %1; #\t*").arg(m),
    };
}

inline QString script(const QString &folder)
{
    return QStringLiteral("cd %1 || exit 9\n").arg(shellQuoted(folder))
           + QStringLiteral("printf '%s' {{input.v}} > bare\n"
                            "printf '%s' \"<{{input.v}}>\" > double\n"
                            "printf '%s' '<{{input.v}}>' > single\n"
                            "printf '%s' $'<{{input.v}}>' > ansi\n"
                            "true # restart {{input.v}}\n"
                            "printf done > comment\n"
                            "cat > heredoc <<EOF\n<{{input.v}}>\nEOF\n"
                            "cat > heredoc-tabs <<-EOF\n\t<{{input.v}}>\n\tEOF\n"
                            "printf '%s' \"$(printf '%s' {{input.v}})\" > substitution\n"
                            "printf '%s' \"`printf '%s' {{input.v}}`\" > backticks\n"
                            "x={{input.v}}; printf '%s' \"$x\" > assignment\n");
}

// The file of each place and what it must hold for the value.
inline QList<std::pair<QString, QByteArray>> expected(const QString &value)
{
    QString substituted = value;
    while (substituted.endsWith(u'\n'))
        substituted.chop(1);
    const QByteArray v = value.toUtf8();
    return {{QStringLiteral("bare"), v},
            {QStringLiteral("double"), '<' + v + '>'},
            {QStringLiteral("single"), '<' + v + '>'},
            {QStringLiteral("ansi"), '<' + v + '>'},
            {QStringLiteral("comment"), "done"},
            {QStringLiteral("heredoc"), '<' + v + ">\n"},
            {QStringLiteral("heredoc-tabs"), '<' + v + ">\n"},
            {QStringLiteral("substitution"), substituted.toUtf8()},
            {QStringLiteral("backticks"), substituted.toUtf8()},
            {QStringLiteral("assignment"), v}};
}

// Every place got the value as data and nothing ran; the folder is emptied for the next value.
inline bool checkAndClear(const QString &folder, const QString &value)
{
    bool ok = !QFile::exists(marker(folder));
    if (!ok)
        qWarning("the value ran: %s", qPrintable(value));
    for (const auto &[name, bytes] : expected(value)) {
        const QByteArray got = readFile(folder + u'/' + name);
        if (got != bytes) {
            qWarning("%s: got \"%s\", expected \"%s\"", qPrintable(name), got.constData(), bytes.constData());
            ok = false;
        }
        QFile::remove(folder + u'/' + name);
    }
    QFile::remove(marker(folder));
    return ok;
}

} // namespace HostilePlaces

} // namespace obre::test
