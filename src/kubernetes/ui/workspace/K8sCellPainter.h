#pragma once

#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKindTable.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QStaticText>

#include <algorithm>
#include <cmath>
#include <optional>

class QPainter;

namespace obre {

// Draws the content of one resource-table cell: a styled text, a row of texts and chips, or
// a usage bar. Keeps the few fonts the rows use.
class K8sCellPainter {
public:
    explicit K8sCellPainter(QFont base);

    void drawText(QPainter &painter, const QRect &rect, const QString &text, const K8sCellStyle &style,
                  Qt::Alignment alignment) const;
    // Runs start at the leading edge, or are centred as a group when `alignment` says so.
    void drawRuns(QPainter &painter, const QRect &rect, const QList<K8sCellRun> &runs, const K8sCellStyle &style,
                  Qt::Alignment alignment = Qt::AlignLeft) const;
    // Which of the runs drawRuns draws in `rect` covers the horizontal position `x`; -1 for none.
    int runAt(const QRect &rect, const QList<K8sCellRun> &runs, const K8sCellStyle &style, Qt::Alignment alignment,
              qreal x) const;
    // A bar of the fraction of capacity and its percentage, in the bar's colour; the bar may be
    // drawn at another fraction while it moves to this one.
    void drawUsageBar(QPainter &painter, const QRect &rect, double fraction,
                      std::optional<double> barFraction = std::nullopt) const;
    // A 6-point state dot at the leading edge of the cell.
    void drawDot(QPainter &painter, const QRectF &rect, const QColor &color) const;

    struct Type {
        QFont font;
        QFontMetrics metrics;
    };
    const Type &type(int sizeTenths, K8sCellStyle::Weight weight) const;
    const QFont &font(int sizeTenths, K8sCellStyle::Weight weight) const { return type(sizeTenths, weight).font; }

    // Loads the fonts and the glyphs of the types the rows mostly use, once in the process:
    // done while a table waits for its rows, their first paint does not load them itself.
    static void loadRowTypes(const QFont &base);

    // How many laid-out cell texts are kept; past it the cache starts over.
    static constexpr qsizetype shapedLimit = 4096;
    qsizetype shapedCount() const { return m_shaped.size(); }

private:
    // A cell text laid out once for its font, cell size and alignment: what a paint draws
    // is then a few glyph runs, not a measure, an elide and a fresh layout per cell.
    struct ShapedKey {
        QString text;
        QSize size;
        int type;
        int alignment;
        bool elideMiddle;
        bool operator==(const ShapedKey &) const = default;
        friend size_t qHash(const ShapedKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.size.width(), key.size.height(), key.type, key.alignment,
                              key.elideMiddle);
        }
    };
    struct Shaped {
        QStaticText text;
        // Where its top-left sits from the cell's.
        QPointF offset;
        // Whether it reaches past the cell, which then clips it.
        bool clipped = false;
    };
    const Shaped &shaped(const QString &text, const QSize &size, int typeKey, const Type &used,
                         Qt::Alignment alignment, bool elideMiddle) const;

    // A text of a wrapping cell wider than the cell, on as many lines as the cell's height holds.
    void drawWrapped(QPainter &painter, const QRect &rect, const QString &text, const Type &used,
                     Qt::Alignment alignment) const;

    qreal layoutRuns(QPainter *painter, const QRect &rect, const QList<K8sCellRun> &runs, const K8sCellStyle &style,
                     qreal start, QList<QPair<qreal, qreal>> *spans) const;
    qreal runsStart(const QRect &rect, const QList<K8sCellRun> &runs, const K8sCellStyle &style,
                    Qt::Alignment alignment) const;

    QFont m_base;
    mutable QHash<int, Type> m_types;
    mutable QHash<ShapedKey, Shaped> m_shaped;
};

// The metrics and colours every row shares.
struct K8sRowStyle {
    static constexpr int rowHeight = 36;
    // The column-header band above the rows.
    static constexpr int headerHeight = 26;
    static constexpr int cellInset = 6;
    // Before the first column and after the last one, in the header and every row.
    static constexpr int cellHorizontalPadding = int(K8sColumnLayout::rowPadding);
    // The stripes behind the rows (even rows counted from 0, odd rows), the row under the
    // pointer and the selected row, which keeps its colour while hovered.
    static constexpr QRgb rowBackground = 0xFF252525;
    static constexpr QRgb alternateRowBackground = 0xFF1E1E1E;
    static constexpr QRgb hoverBackground = 0xFF2E2E2E;
    static constexpr QRgb selectedBackground = 0xFF444444;
    static QColor background(int row, bool hovered, bool selected)
    {
        if (selected)
            return QColor::fromRgb(selectedBackground);
        if (hovered)
            return QColor::fromRgb(hoverBackground);
        return QColor::fromRgb(row % 2 == 0 ? rowBackground : alternateRowBackground);
    }
    // The same while the hover and selection fills come and go: each laid over the stripe by
    // how much of it shows (0 to 1), the selection on top.
    static QColor background(int row, double hovered, double selected)
    {
        const auto over = [](QRgb under, QRgb top, double amount) {
            const auto mix = [amount](int a, int b) { return int(std::lround(a + (b - a) * amount)); };
            return qRgb(mix(qRed(under), qRed(top)), mix(qGreen(under), qGreen(top)), mix(qBlue(under), qBlue(top)));
        };
        QRgb fill = row % 2 == 0 ? rowBackground : alternateRowBackground;
        fill = over(fill, hoverBackground, std::clamp(hovered, 0.0, 1.0));
        fill = over(fill, selectedBackground, std::clamp(selected, 0.0, 1.0));
        return QColor::fromRgb(fill);
    }
};

} // namespace obre
