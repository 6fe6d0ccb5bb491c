#pragma once

#include "core/ClusterConnectionVisualState.h"

#include <optional>

#include <QFont>
#include <QModelIndex>
#include <QRect>

class QPainter;

namespace obre {

// Paints the session list's cluster entries (the cluster's row and its workspace tree) and
// the Files row under a session with an open file browser.
namespace ClusterRowPainter {

int clusterRowHeight();
int treeRowHeight(const QModelIndex &index);
int filesRowHeight();

// `pulse` animates a connecting dot: 0 at rest, 1 at its largest; `change`, a change of its state.
void paintCluster(QPainter *painter, const QRect &rect, const QModelIndex &index, bool hovered,
                  ClusterConnectionVisualState status, double pulse,
                  const std::optional<ClusterDotChange> &change = std::nullopt);
// `chevronTurn`: how far an expander's chevron is turned towards pointing down, in degrees
// (0 … 90); without it, as the row's expansion says.
void paintTreeRow(QPainter *painter, const QRect &rect, const QModelIndex &index, bool hovered,
                  std::optional<double> chevronTurn = std::nullopt);
void paintFiles(QPainter *painter, const QRect &rect, const QModelIndex &index, bool hovered);
void paintConnectivity(QPainter *painter, const QRect &rect, const QModelIndex &index, bool hovered);

// `font` shrunk step by step from its pixel size as far as 82 % of it, until `text` fits in
// `width`; a text too long even then is cut where it is drawn.
QFont shrunkToFit(QFont font, const QString &text, int width);
// The font of a cluster's name in a row with `width` for it: 13 px, shrunk to fit.
QFont clusterNameFont(const QString &name, int width, bool selected);

// The close button of a Files row, in the row's coordinates.
QRect filesCloseButton(const QRect &rowRect);
// The favourite star and the status dot of a cluster row.
QRect clusterStar(const QRect &rowRect);
QRect clusterDot(const QRect &rowRect);

} // namespace ClusterRowPainter

} // namespace obre
