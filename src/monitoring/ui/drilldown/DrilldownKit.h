#pragma once

#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/drilldown/CpuMemoryParsers.h"
#include "monitoring/drilldown/DiskGpuThermalParsers.h"
#include "monitoring/ui/MonitoringPainting.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;
class QVBoxLayout;

namespace obre {

// The drill-down pages' palette.
namespace DDColors {
inline const QString &card = MonitoringColors::panel;
inline const QString &track = MonitoringColors::hairline;
inline const QString &primary = MonitoringColors::primaryText;
inline const QString &secondary = MonitoringColors::secondaryText;
inline const QString &tertiary = MonitoringColors::mutedText;
inline const QString &amber = MonitoringColors::amber;
inline const QString &red = systemRedHex;
inline const QString &blue = MonitoringColors::systemBlue;
inline const QString &teal = MonitoringColors::systemTeal;
inline const QString &purple = MonitoringColors::systemPurple;
inline const QString &indigo = MonitoringColors::indigo;
inline const QString cyan = QStringLiteral("#4ECDC4");
inline const QString green = QStringLiteral("#34D399");
inline const QString sky = QStringLiteral("#60A5FA");
inline const QString orange = QStringLiteral("#FB923C");
} // namespace DDColors

// The values the kit's views are built from; the pages compute every field.
struct DDSummaryCard {
    QString icon;
    QString title;
    QString value;
    std::optional<QString> sub;
    std::optional<double> fraction;
    QString tint;
    bool na = false;
};

struct DDSectionHeader {
    QString title;
    std::optional<QString> source;
};

struct DDKVRow {
    QString label;
    QString value;
    double W = 100;
};

struct DDBarRow {
    QString label;
    QString value;
    double fraction = 0;
    QString tint;
};

struct DDProcessRow {
    ProcessUsageInfo proc;
    QString metricStr;
    double fraction = 0;
    QString tint;
};

struct DDUnavailable {
    QString message;
    std::optional<QString> reason;
    std::optional<QString> source;
};

struct DDBadge {
    QString text;
    QString color;
};

using DDRawPairs = QList<QPair<QString, QString>>;

// The raw output of a page's probe sections: (name, raw text), one per section. Whether it is
// open is the page's to keep.
struct DDRaw {
    DDRawPairs pairs;
};

// The process row's colour: red above 0.7, amber above 0.4, else the row's tint.
QString ddProcessColor(double fraction, const QString &tint);

QLabel *ddLabel(const QString &text, double points, QFont::Weight weight, const QColor &color,
                QWidget *parent = nullptr, double letterSpacing = 0);
// One line shortened in the middle when too narrow.
QLabel *ddElidedLabel(const QString &text, double points, QFont::Weight weight, const QColor &color,
                      Qt::TextElideMode mode = Qt::ElideMiddle);
// A label whose text the user can select and copy.
QLabel *ddSelectableLabel(const QString &text, double points, const QColor &color, QWidget *parent = nullptr);
QColor ddColor(const QString &hex, double opacity = 1);

QWidget *makeSummaryCard(const DDSummaryCard &card);
QWidget *makeSectionHeader(const DDSectionHeader &header);
QWidget *makeKVRow(const DDKVRow &row, const QString &toolTip = QString());
QWidget *makeBarRow(const DDBarRow &row);
QWidget *makeProcessRow(const DDProcessRow &row);
QWidget *makeUnavailable(const DDUnavailable &notice);
QWidget *makeBadge(const DDBadge &badge);
// The kit's divider: 18 % unless a thinner separator asks for less, inset 12.
QWidget *makeDivider(double opacity = 0.18, int above = 0, int below = 0);

// A horizontal bar: a track across the width and a fill from the leading edge.
class DDBar : public QWidget {
public:
    DDBar(double fraction, bool clamp, const QColor &fill, const QColor &track, int height, double radius,
          QWidget *parent = nullptr);
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    bool m_clamp;
    QColor m_fill;
    QColor m_track;
    double m_radius;
};

// One line of text shortened (in the middle unless told otherwise) when the row is too narrow.
class DDElidedLabel : public QLabel {
public:
    DDElidedLabel(const QString &text, QWidget *parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);
    QString fullText() const { return m_full; }
    void setFullText(const QString &text);
    // As wide as the whole text; it shortens when the layout gives it less.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    QString m_full;
    Qt::TextElideMode m_mode;
};

// A disclosure: a title that opens and closes the content under it. `onToggle` hears
// the new state, so a page that redraws can keep it.
class DDDisclosure : public QWidget {
public:
    DDDisclosure(QWidget *label, bool expanded, std::function<void(bool)> onToggle, QWidget *parent = nullptr);
    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    QWidget *content() const { return m_content; }
    bool isExpanded() const;
    void setExpanded(bool expanded);
    QToolButton *toggle() const { return m_toggle; }

private:
    QToolButton *m_toggle;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    std::function<void(bool)> m_onToggle;
};

// The raw output block, open as `expanded` says; a page passes false when it first shows it.
QWidget *makeRaw(const DDRaw &raw, bool expanded, std::function<void(bool)> onToggle);

} // namespace obre
