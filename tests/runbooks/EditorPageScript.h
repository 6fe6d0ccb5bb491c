#pragma once

#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include <optional>

namespace obre::test {

// The code editor's page loads slowly on a busy machine: this only catches a hang.
inline constexpr int editorPageDeadline = 60000;

// Runs the script in the editor's page and answers its result.
inline QVariant runEditorScript(QWebEnginePage *page, const QString &script)
{
    std::optional<QVariant> result;
    page->runJavaScript(script, [&](const QVariant &value) { result = value; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, editorPageDeadline))
        return QStringLiteral("no result");
    return *result;
}

} // namespace obre::test
