#pragma once

#include "runbooks/model/RunbookVocabulary.h"

#include "runbooks/ui/RunbookOverlayPanel.h"

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace obre {

// The workbench's language picker: a dimmed backdrop and a panel with "Select Language Mode",
// a filter field and the runtimes, narrowed as the user types. Return or a click picks the
// highlighted runtime; Esc or the backdrop closes without a pick. It ends by calling `onClose`.
class RunbookLanguageQuickPick : public RunbookOverlayPanel {
    Q_OBJECT
public:
    // bash, python, powershell, terraform, ansible, go, kubectl, helm, local: the rows' order.
    static const QList<RunbookRuntime> allRuntimes;

    RunbookLanguageQuickPick(std::optional<RunbookRuntime> current, std::function<void(RunbookRuntime)> onPick,
                             std::function<void()> onClose, QWidget *parent = nullptr);

    // The runtimes whose display name, raw value or extension holds the query (spaces and tabs
    // around it ignored, any case), in row order; all of them for an empty query.
    static QList<RunbookRuntime> filtered(const QString &query);

    void moveSelection(int delta) override;
    // Picks the highlighted runtime and closes; with no row highlighted nothing happens.
    void commit() override;
    void cancel() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void fitList();

    std::function<void(RunbookRuntime)> m_onPick;
    std::function<void()> m_onClose;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
};

} // namespace obre
