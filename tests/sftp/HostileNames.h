#pragma once

#include <QStringList>

namespace obre::test {

// File names that must stay one literal argument whatever shell reads them.
inline QStringList hostileFileNames()
{
    return {QStringLiteral("with  two spaces"),
            QStringLiteral("O'Brien"),
            QStringLiteral("$(touch pwned)"),
            QStringLiteral("`touch pwned`"),
            QStringLiteral("new\nline"),
            QStringLiteral("-rf"),
            QStringLiteral("--help"),
            QStringLiteral("a -> b"),
            QStringLiteral("\"double\" 'single'"),
            QStringLiteral("\u00fcn\u00efc\u00f8d\u00e9 \u65e5\u672c"),
            QStringLiteral(" leading blank"),
            QStringLiteral("semi;colon&amp|pipe")};
}

} // namespace obre::test
