#pragma once

#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace obre {

// A workbench overlay: a dimmed backdrop and a panel hanging from the top, with a field whose
// Up/Down move the highlight, Return commits and Esc cancels; a click on a row highlights and
// commits it, a click on the backdrop cancels.
class RunbookOverlayPanel : public QWidget {
    Q_OBJECT
public:
    QLineEdit *field() const { return m_field; }
    int selectedIndex() const { return m_selected; }
    QList<QWidget *> rows() const { return m_rows; }

    virtual void moveSelection(int delta) = 0;
    virtual void commit() = 0;
    virtual void cancel() = 0;

protected:
    struct Look {
        int top = 80;
        int width = 620;
        int radius = 6;
        int shadowAlpha = 89;
        int shadowBlur = 20;
        int shadowOffset = 10;
    };
    RunbookOverlayPanel(Look look, QWidget *parent);

    QWidget *panel() const { return m_panel; }
    QVBoxLayout *panelColumn() const { return m_column; }
    void setField(QLineEdit *field);
    // Forgets the rows; `watchRow` adds each new one.
    void clearRows() { m_rows.clear(); }
    void watchRow(QWidget *row);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    int m_selected = 0;

private:
    int m_panelWidth = 0;
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_column = nullptr;
    QLineEdit *m_field = nullptr;
    QList<QWidget *> m_rows;
};

} // namespace obre
