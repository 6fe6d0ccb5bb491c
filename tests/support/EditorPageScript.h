#pragma once

#include "files/editor/ui/EditorHostView.h"
#include "files/editor/ui/EditorWebView.h"
#include "files/editor/ui/MonacoHost.h"
#include "model/WorkspaceTab.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include <memory>
#include <optional>

namespace obre::test {

// The code editor's page loads slowly on a busy machine: this only catches a hang.
inline constexpr int editorPageDeadline = 60000;

// A local text-file tab of the file at `path`.
inline WorkspaceTab localTextFileTab(const QString &path)
{
    Session session;
    session.name = QStringLiteral("My Computer");
    WorkspaceTab tab = WorkspaceTab::make(QUuid::createUuid(), session, TabKind::localTextFile);
    tab.textFile()->path = path;
    return tab;
}

// Runs the script in the editor's page and answers its result. The answer is held apart from
// this frame: a page that answers after the deadline (or as it is destroyed) writes there.
inline QVariant runEditorScript(QWebEnginePage *page, const QString &script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [result](const QVariant &value) { *result = value; });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, editorPageDeadline))
        return QStringLiteral("no result");
    return **result;
}

// True once the editor has painted a line holding `fragment` and coloured its tokens.
inline bool waitForPaintedEditor(EditorHostView &editor, const QString &fragment)
{
    if (!QTest::qWaitFor([&] { return editor.host().webView() != nullptr; }, editorPageDeadline))
        return false;
    QWebEnginePage *page = editor.host().webView()->page();
    const QString probe = QStringLiteral("(function(){var v=document.querySelector('.view-lines');"
                                         "return !!v && v.textContent.indexOf('%1') >= 0"
                                         " && !!v.querySelector('span span:not(.mtk1)');})()")
                              .arg(fragment);
    return QTest::qWaitFor([&] { return runEditorScript(page, probe).toBool(); }, editorPageDeadline);
}

// Replaces the editor's text as typing would, once the page shows what its host last gave it,
// and waits until the host has heard of the edit. False on a hang.
inline bool typeInEditor(EditorHostView &editor, const QString &text)
{
    if (!QTest::qWaitFor([&] { return editor.host().webView() != nullptr; }, editorPageDeadline))
        return false;
    QWebEnginePage *page = editor.host().webView()->page();
    const auto quoted = [](const QString &value) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)) + QStringLiteral("[0]");
    };
    const bool shown = QTest::qWaitFor(
        [&] {
            return runEditorScript(page, QStringLiteral("typeof monaco !== 'undefined' && monaco.editor.getEditors().length > 0"
                                                        " && monaco.editor.getEditors()[0].getModel()"
                                                        " ? monaco.editor.getEditors()[0].getModel().getValue() === %1"
                                                        " : false")
                                             .arg(quoted(editor.document().text)))
                .toBool();
        },
        editorPageDeadline);
    if (!shown)
        return false;
    runEditorScript(page,
                    QStringLiteral("monaco.editor.getEditors()[0].getModel().setValue(%1); true").arg(quoted(text)));
    return QTest::qWaitFor([&] { return editor.document().text == text; }, editorPageDeadline);
}

} // namespace obre::test
