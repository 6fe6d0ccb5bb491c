#pragma once

#include "kubernetes/store/K8sKindTable.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>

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
    // A bar of the fraction of capacity and its percentage, in the bar's colour.
    void drawUsageBar(QPainter &painter, const QRect &rect, double fraction) const;
    void drawDot(QPainter &painter, const QRectF &rect, const QColor &color) const;

    struct Type {
        QFont font;
        QFontMetrics metrics;
    };
    const Type &type(int sizeTenths, K8sCellStyle::Weight weight) const;
    const QFont &font(int sizeTenths, K8sCellStyle::Weight weight) const { return type(sizeTenths, weight).font; }

private:
    QFont m_base;
    mutable QHash<int, Type> m_types;
};

// The look every row shares.
namespace k8srow {
inline constexpr int height = 36;
inline constexpr int cellInset = 6;
} // namespace k8srow

} // namespace obre
