#pragma once

#include <QString>

// The dark surface colours the sidebar and the session sheets share.
namespace obre::workspaceColors {

inline const QString surface = QStringLiteral("#191A1B");
inline const QString border = QStringLiteral("#34373F");
inline const QString primary = QStringLiteral("#E8E8E8");
inline const QString secondary = QStringLiteral("#A0A0A0");
inline const QString muted = QStringLiteral("#6E6E6E");

} // namespace obre::workspaceColors
