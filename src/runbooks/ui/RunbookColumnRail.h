#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace obre {

// The strip a folded side column of the workbench leaves: one button that unfolds the column
// over the editor and folds it again.
class RunbookColumnRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int railWidth = 36;

    // `lineEdge`: the edge bordering the editor, where the rail draws its line (none when the
    // layout already has one there).
    RunbookColumnRail(const QString &name, const QString &symbolName, const QString &toolTip,
                      std::function<void()> onToggle, std::optional<Qt::Edge> lineEdge, QWidget *parent = nullptr);

    QToolButton *button() const { return m_button; }
    void setUnfolded(bool unfolded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *m_button = nullptr;
    std::optional<Qt::Edge> m_lineEdge;
};

// Dims the editor while a column is unfolded over it; a press there folds the column.
class RunbookColumnScrim : public QWidget {
    Q_OBJECT
public:
    RunbookColumnScrim(std::function<void()> onPress, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onPress;
};

} // namespace obre
