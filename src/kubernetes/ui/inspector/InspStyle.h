#pragma once

#include <QColor>
#include <QFont>

// The look of the inspector panels, shared by the kit's widgets and by panels that draw rows
// of the same look themselves.
namespace obre::InspStyle {

inline constexpr int labelWidth = 110;
inline constexpr QFont::Weight sectionTitleWeight = QFont::Bold;
inline constexpr double labelFontSize = 11;
inline constexpr double valueFontSize = 11;
inline constexpr int sectionTopPadding = 18;
inline constexpr int sectionBottomPadding = 8;
inline constexpr int sectionLeadingPadding = 14;
inline constexpr int rowMinHeight = 30;
inline const QColor rowDivider{255, 255, 255, int(255 * 0.18)};
inline const QColor sectionDivider{255, 255, 255, int(255 * 0.22)};
inline const QColor subtleDivider{255, 255, 255, int(255 * 0.14)};
inline const QColor sectionBackground{255, 255, 255, int(255 * 0.025)};
inline const QColor labelColor{0x9C, 0xA9, 0xBD};
// The label of a row whose value links to another object (InspNavRow, and InspRow with a link).
inline const QColor linkLabelColor{0x5E, 0x6B, 0x7A};
inline const QColor valueColor{0xC4, 0xCA, 0xD4};
inline const QColor keyColor{0x82, 0x90, 0xA4};

// The palette the inspectors draw with.
inline const QColor panel{0x19, 0x1A, 0x1B};
inline const QColor border{0x34, 0x37, 0x3F};
inline const QColor primary{0xE8, 0xE8, 0xE8};
inline const QColor secondary{0xA0, 0xA0, 0xA0};
inline const QColor tertiary{0x6E, 0x6E, 0x6E};
inline const QColor accent{0x3B, 0x82, 0xF6};
inline const QColor healthy{0x34, 0xC7, 0x59};
inline const QColor warning{0xF5, 0x9E, 0x0B};
inline const QColor error{0xF8, 0x71, 0x71};
// The gravest state (a role equal to cluster-admin).
inline const QColor critical{0xE1, 0x1D, 0x48};
// Secondary facts (address types, topology hints, cluster-role references).
inline const QColor secondaryInfo{0xA8, 0x55, 0xF7};
// The verdict chips of the policy inspectors: a passing verdict, and a limit exceeded.
inline const QColor passing{0x22, 0xC5, 0x5E};
inline const QColor exceeded = critical;

} // namespace obre::InspStyle
