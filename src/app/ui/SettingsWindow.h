#pragma once

#include "modules/ui/SettingsPages.h"

#include <QTabWidget>

namespace obre {

// The Settings window: one tab per page the areas' modules register ("Security", "Terminal").
class SettingsWindow : public QTabWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(const SettingsPages &pages, QWidget *parent = nullptr);
};

// Opens the one Settings window, or raises it when it is open.
void openSettingsWindow(const SettingsPages &pages);

} // namespace obre
