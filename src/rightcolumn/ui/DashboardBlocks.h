#pragma once

#include "platform/ui/DashboardEnvPill.h"

#include "core/EnumTable.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <array>

class QButtonGroup;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace obre {

// The blocks the column's dashboards are built from.
// A text in the system font at a pixel size, colour and weight.
QLabel *dashText(const QString &value, int px, const QString &color, QWidget *parent,
                 QFont::Weight weight = QFont::Normal);
// A symbol drawn in a colour, px across.
QLabel *dashSymbol(const QString &name, int px, const QString &color, QWidget *parent);
QLabel *dashSectionLabel(const QString &title, QWidget *parent);
QWidget *dashSeparator(QWidget *parent);
// A label/value row: a 62-pt muted label and the value on one line, cut in the middle.
QWidget *dashInfoRow(const QString &label, const QString &value, QWidget *parent);
// "rgba(r,g,b,a)" of a hexadecimal colour at an opacity, for style sheets.
QString dashRgba(const QString &hex, double opacity);
// A hexadecimal colour at an opacity.
QColor dashColor(const QString &hex, double opacity);

// A filled circle `diameter` points across, centred in its box.
class DashCircle : public QWidget {
public:
    DashCircle(const QColor &color, int diameter, QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    int diameter() const { return m_diameter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    int m_diameter;
};

// A row or card whose whole rectangle is one click target, drawn without button chrome: the
// pointing hand while the pointer is over it, and the "hovered" property for its style sheet.
class DashClickable : public QFrame {
    Q_OBJECT
public:
    explicit DashClickable(QWidget *parent = nullptr);
    bool isHovered() const { return m_hovered; }
    void click() { emit clicked(); }

signals:
    void clicked();
    void hoveredChanged(bool hovered);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);
    bool m_hovered = false;
};

// The "chevron.right" at the end of a clickable row: in the colour while the row is hovered,
// fully transparent otherwise, so that it keeps its place.
QLabel *dashHoverChevron(DashClickable *row, int px, const QColor &hoveredColor);
// Gives a label of the row one text colour while the row is hovered and another otherwise.
void dashHoverColor(DashClickable *row, QLabel *label, const QString &color, const QString &hoveredColor);

// A label that gives up width to its column instead of widening it: its one line is shortened
// with an ellipsis, and the full text is its tooltip.
QLabel *dashShrinking(QLabel *label, Qt::TextElideMode mode = Qt::ElideRight);

// A state pill: a 5-point dot and, 4 points to its right, the text at 9 points semibold, both
// in the colour, inset 6 left and right and 3 above and below, on the colour at 10 % in a
// capsule with a 0.8-point border inside it at 30 %.
class DashStatusPill : public QWidget {
    Q_OBJECT
public:
    DashStatusPill(const QString &text, const QString &colorHex, QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    QString m_text;
    QColor m_color;
};

// What a dashboard panel's body is built on: rebuilt whole at every redraw.
struct DashPanelFrame {
    QWidget *body = nullptr;
    QVBoxLayout *frame = nullptr; // the bands top to bottom
};
// Replaces the previous body (deleted) with an empty one in `root`.
DashPanelFrame dashNewBody(QWidget *previous, QVBoxLayout *root, QWidget *owner);
// The thin line under a panel's header.
// A dashboard's header band: a strip of a colour, 1.5 pt high, lies over its top edge.
class DashStripHeader : public QWidget {
    Q_OBJECT
public:
    explicit DashStripHeader(const QColor &strip, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_strip;
};

QWidget *dashDivider(QWidget *parent);
// A borderless vertical scroll area over a dark column; `column` receives the column's layout.
QScrollArea *dashScrollColumn(QWidget *parent, bool showsIndicators, QVBoxLayout **column);
// Scrolls a freshly built column to `value` as soon as its content is tall enough, unless the
// reader scrolls first.
void dashRestoreScroll(QScrollArea *scroll, int value);

// A small bordered button of a panel's header: a symbol and a word 3 pt apart, inset 6 pt left
// and right and 3 pt top and bottom, on a rounded fill outlined by a 0.5 pt line inside its edge.
class DashOutlinedButton : public QPushButton {
public:
    DashOutlinedButton(const QIcon &icon, const QString &text, const QColor &textColor, const QColor &fill,
                       const QColor &stroke, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_textColor;
    QColor m_fill;
    QColor m_stroke;
};

// The sub-tabs of a dashboard panel, in the order of its tab bar.
enum class DashboardViewTab { overview, linked, runbooks };
inline constexpr EnumTable dashboardViewTabs{std::array{
    EnumEntry{DashboardViewTab::overview, "Overview"},
    EnumEntry{DashboardViewTab::linked, "Linked"},
    EnumEntry{DashboardViewTab::runbooks, "Runbooks"},
}};

// "Overview", "Linked", "Runbooks" under a panel's header; the panel keeps the selection.
class DashboardTabBar : public QWidget {
    Q_OBJECT
public:
    explicit DashboardTabBar(DashboardViewTab selection, QWidget *parent = nullptr);
    DashboardViewTab selection() const { return m_selection; }
    void select(DashboardViewTab tab);

signals:
    void selected(DashboardViewTab tab);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    DashboardViewTab m_selection;
    QButtonGroup *m_buttons;
};

// A centred symbol, title and explanation on the column's background: the column when it has
// no dashboard to show.
class DashboardPlaceholder : public QWidget {
    Q_OBJECT
public:
    DashboardPlaceholder(const QString &symbol, int symbolSize, const QString &title, const QString &text,
                         QWidget *parent = nullptr);
    QString title() const { return m_title; }
    QString text() const { return m_text; }

private:
    QString m_title;
    QString m_text;
};

// "No session selected" / "Select an SSH session\nto view its dashboard."
DashboardPlaceholder *dashboardNoSessionView(QWidget *parent);
// "Dashboard unavailable" with the reason under it.
DashboardPlaceholder *dashboardUnavailableView(const QString &reason, QWidget *parent);

} // namespace obre
