#pragma once

#include "model/WorkspacePlaces.h"
#include "monitoring/AppIssue.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/workspace/MonitoringTargetTexts.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QTimer;
class QVBoxLayout;

namespace obre {

class ElidedLabel;

// A vertical scroll area over the page colour, with thin scroll bars when needed.
QScrollArea *monitoringScroll(QWidget *content, QWidget *parent = nullptr);
// Cards side by side, equal and as tall as the tallest, while each gets at least `minWidth`
// and the width its content needs; the rest wrap onto further lines.
QWidget *monitoringCardGrid(const QList<QWidget *> &cards, int spacing, int minWidth, QWidget *parent = nullptr);
// A hairline divider in the border colour at the given opacity.
QWidget *monitoringDivider(double opacity, QWidget *parent = nullptr);
// The centred "questionmark.circle" and message of a target that cannot be shown.
QWidget *monitoringPlaceholder(const QString &message, QWidget *parent = nullptr);
// Label and value lines in a rounded card; values can be selected and copied. A value
// given a colour (by label) is drawn in it. A negative line spacing keeps the style's own.
QWidget *monitoringInfoCard(const MonitoringInfoRows &rows, int labelWidth,
                            const QHash<QString, QString> &valueColors = {}, QWidget *parent = nullptr,
                            int lineSpacing = -1);

// One section tab: its symbol and title side by side, 5 pt apart, inset 12 pt left and right
// and 6 pt top and bottom, on a rounded fill while it is the open one.
class MonitoringTabButton : public QPushButton {
public:
    MonitoringTabButton(const QString &title, QWidget *parent = nullptr);

    void setOpen(bool open, const QColor &foreground, const QColor &fill);
    QRect iconRect() const;
    QRect titleRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_foreground;
    QColor m_fill;
};

// The section tabs across a page: one per offered section, the shown one marked; a click
// reports its section. Scrolls sideways when narrow, never wraps; the open tab stays in sight
// and an edge with more tabs beyond it fades out.
class MonitoringTabBar : public QScrollArea {
    Q_OBJECT
public:
    MonitoringTabBar(const QList<MonitoringSection> &sections, MonitoringSection selected, QWidget *parent = nullptr);

    void setSelected(MonitoringSection section);
    MonitoringSection selected() const { return m_selected; }
    MonitoringTabButton *tab(MonitoringSection section) const;

signals:
    void sectionChosen(MonitoringSection section);

protected:
    // A mouse wheel turned over the tabs moves them sideways.
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    // Scrolls the open tab into sight.
    void revealSelected();
    // Fades the edges beyond which more tabs lie.
    void placeFade();

    QList<std::pair<MonitoringSection, MonitoringTabButton *>> m_tabs;
    MonitoringSection m_selected;
    QWidget *m_fade = nullptr;
};

class WindowModel;

// The tab bar of a page of the given kind of target, bound to the window's open section:
// it marks the stored section when the page offers it (else overview) and a click stores
// the clicked section.
MonitoringTabBar *monitoringSectionTabs(WindowModel &state, MonitoringTarget::Kind kind, QWidget *parent = nullptr);

// A page's column on the page colour, named for the view registry and tests.
QVBoxLayout *monitoringPageColumn(QWidget &page, const QString &name);
// Under a page's header: a divider, the section tabs of the kind, a lighter divider.
MonitoringTabBar *addMonitoringSectionTabs(QVBoxLayout &column, WindowModel &state, MonitoringTarget::Kind kind,
                                           QWidget *page);

// A page's header: a bar in the tint along the top, the icon, the title over the one-line
// subtitle.
class MonitoringPageHeader : public QWidget {
    Q_OBJECT
public:
    MonitoringPageHeader(const QString &title, const QString &subtitle, const QString &icon, const QString &tint,
                         QWidget *parent = nullptr);

    void setContent(const QString &title, const QString &subtitle, const QString &icon, const QString &tint);
    QString title() const;
    QString subtitle() const;
    QColor tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon;
    QLabel *m_title;
    ElidedLabel *m_subtitle;
    QColor m_tint;
};

// One detected issue as a bordered card line: severity symbol, title, message and, for an
// issue that points at a host section, a button that opens it.
class MonitoringIssueRow : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(const MonitoringTarget &, MonitoringSection)>;
    MonitoringIssueRow(const AppIssue &issue, Open open, QWidget *parent = nullptr);

    QPushButton *actionButton() const { return m_action; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_severity;
    QPushButton *m_action = nullptr;
};

// A whole-row plain button: selection fill over hover fill over nothing, in a rounded
// rectangle inset by 4 points; subclasses paint their content inside.
class MonitoringRowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit MonitoringRowButton(QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    // Where the session icon was last painted; empty for a row without one.
    const QRectF &iconRect() const { return m_iconRect; }
    // Where the health dot was last painted; empty for a row without one.
    const QRectF &dotRect() const { return m_dotRect; }

protected:
    bool event(QEvent *event) override;
    // Where the content painted a session icon and the icon's tooltip (a platform's name), shown
    // while the pointer rests on the icon; an empty text shows none.
    void setIconTooltip(const QRectF &icon, const QString &text);
    // Where the content painted a health dot and its tooltip (the state, and whether stale).
    void setDotTooltip(const QRectF &dot, const QString &text);
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The content rectangle, inside the background.
    virtual void paintContent(QPainter &painter, const QRectF &content) = 0;
    double m_horizontalInset = 4;
    double m_radius = 5;

private:
    bool m_selected = false;
    bool m_hovered = false;
    QRectF m_iconRect;
    QString m_iconTooltip;
    QRectF m_dotRect;
    QString m_dotTooltip;
};

} // namespace obre
