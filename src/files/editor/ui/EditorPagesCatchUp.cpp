#include "files/editor/ui/EditorPagesCatchUp.h"

#include "files/editor/ui/EditorHostView.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace obre {

bool catchUpEditorPages(std::function<void()> then, int deadlineMs)
{
    QList<QPointer<EditorHostView>> editors;
    for (QWidget *window : QApplication::topLevelWidgets())
        for (EditorHostView *editor : window->findChildren<EditorHostView *>())
            editors << editor;
    if (editors.isEmpty())
        return false;

    struct Waiting {
        qsizetype pages = 0;
        std::function<void()> then;
    };
    auto waiting = std::make_shared<Waiting>(Waiting{editors.size(), std::move(then)});
    // Once, and never from inside a page's answer or the caller's own event handler.
    const auto finish = [waiting] {
        if (!waiting->then)
            return;
        QTimer::singleShot(0, qApp, std::exchange(waiting->then, nullptr));
    };
    for (const QPointer<EditorHostView> &editor : editors) {
        if (!editor) {
            if (--waiting->pages == 0)
                finish();
            continue;
        }
        editor->catchUpWithPage([waiting, finish] {
            if (--waiting->pages == 0)
                finish();
        });
    }
    QTimer::singleShot(deadlineMs, qApp, finish);
    return true;
}

} // namespace obre
