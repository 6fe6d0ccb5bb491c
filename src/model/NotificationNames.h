#pragma once

#include <QString>

// Names of the notifications through which menu commands and a few views reach the main
// window (posted through NotificationCenter).
namespace obre::NotificationNames {

inline const QString newSessionRequested = QStringLiteral("com.ferrun.obre.newSessionRequested");
inline const QString k8sDrawerOpenRequested = QStringLiteral("com.ferrun.obre.k8sDrawerOpenRequested");
inline const QString k8sDrawerCloseRequested = QStringLiteral("com.ferrun.obre.k8sDrawerCloseRequested");
inline const QString consoleOpenRequested = QStringLiteral("com.ferrun.obre.consoleOpenRequested");
inline const QString consoleCloseRequested = QStringLiteral("com.ferrun.obre.consoleCloseRequested");
inline const QString closeActiveTabRequested = QStringLiteral("com.ferrun.obre.closeActiveTabRequested");
inline const QString toggleBookmarksBarRequested = QStringLiteral("com.ferrun.obre.toggleBookmarksBarRequested");
// User info: "tabId" holds the YAML tab's id.
inline const QString k8sYAMLTabRefreshRequested = QStringLiteral("com.ferrun.obre.k8sYAMLTabRefreshRequested");
inline const QString runbookNewRunbookRequested = QStringLiteral("com.ferrun.obre.runbookNewRunbookRequested");

inline const QString tabIdKey = QStringLiteral("tabId");

} // namespace obre::NotificationNames
