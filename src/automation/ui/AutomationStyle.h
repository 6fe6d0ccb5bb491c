#pragma once

#include "automation/OperationRecords.h"

#include <QColor>
#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace obre::automationui {

inline const QColor background{0x19, 0x1A, 0x1B};
inline const QColor primary{0xE8, 0xE8, 0xE8};
inline const QColor secondary{0xA0, 0xA0, 0xA0};
inline const QColor muted{0x6E, 0x6E, 0x6E};
inline const QColor hairline{0x34, 0x37, 0x3F};
inline const QColor green{0x34, 0xD3, 0x99};
inline const QColor amber{0xF5, 0x9E, 0x0B};
inline const QColor red{0xF8, 0x71, 0x71};
inline const QColor rowEven{0x25, 0x25, 0x25};
inline const QColor rowOdd{0x1E, 0x1E, 0x1E};

QColor withAlpha(QColor color, double opacity);
QString rgba(const QColor &color, double opacity = 1.0);

struct Look {
    QString symbol;
    QColor colour;
    QString word; // the run history's word, or a badge text
};
Look riskTierLook(EnvironmentRiskTier tier);        // colour and "DEV"/"STG"/"PROD"
Look resultLook(OperationRun::Result result);       // symbol, colour and history word
Look severityLook(OperationFinding::Severity severity);
QColor domainColour(OperationDomain domain);
QString domainLabel(OperationDomain domain);

// A label in the given colour, point size and weight; `wrap` lets it take several lines.
QLabel *text(const QString &content, const QColor &colour, int pointSize, int weight = 400, bool wrap = false);
// The symbol as a small picture in a fixed box.
QLabel *symbol(const QString &name, const QColor &colour, int size, int box = 0);
QLabel *dot(const QColor &colour, int size);
// A section header in capitals ("VERDICT"), letter-spaced.
QLabel *sectionLabel(const QString &title, int pointSize = 10, double letterSpacing = 0.7);
// A style sheet border of `width` points (a line under one point drawn one pixel wide, fainter).
QString edgeStyle(const QColor &edge, double opacity, double width);
// A widget filled with `fill`, rounded and edged; its layout is `layout`.
QWidget *card(QBoxLayout *layout, const QColor &fill, double fillOpacity, int radius, const QColor &edge = {},
              double edgeOpacity = 0, double edgeWidth = 0);
// A whole widget as one plain button: no bezel, the full rectangle reacts to a click.
QPushButton *plainButton(QWidget *content);
// Removes and deletes every item of a layout.
void clearLayout(QBoxLayout *layout);

} // namespace obre::automationui
