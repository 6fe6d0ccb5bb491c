#pragma once

#include "runbooks/model/RunbookVocabulary.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace obre {

// The workbench's language picker: a dimmed backdrop and a panel with "Select Language Mode",
// a filter field and the runtimes, narrowed as the user types. Return or a click picks the
// highlighted runtime; Esc or the backdrop closes without a pick. It ends by calling `onClose`.
class RunbookLanguageQuickPick : public QWidget {
    Q_OBJECT
public:
    // bash, python, powershell, terraform, ansible, go, kubectl, helm, local: the rows' order.
    static const QList<RunbookRuntime> allRuntimes;

    RunbookLanguageQuickPick(std::optional<RunbookRuntime> current, std::function<void(RunbookRuntime)> onPick,
                             std::function<void()> onClose, QWidget *parent = nullptr);

    // The runtimes whose display name, raw value or extension holds the query (spaces and tabs
    // around it ignored, any case), in row order; all of them for an empty query.
    static QList<RunbookRuntime> filtered(const QString &query);

    QLineEdit *field() const { return m_field; }
    int selectedIndex() const { return m_selected; }
    QList<QWidget *> rows() const { return m_rows; }

    void moveSelection(int delta);
    void commitSelection();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    std::function<void(RunbookRuntime)> m_onPick;
    std::function<void()> m_onClose;
    QWidget *m_panel = nullptr;
    QLineEdit *m_field = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<QWidget *> m_rows;
    int m_selected = 0;
};

} // namespace obre
