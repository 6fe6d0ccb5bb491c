#pragma once

#include <QTabWidget>

namespace obre {

// The Settings window: the tabs "Security" and "Terminal".
class SettingsWindow : public QTabWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget *parent = nullptr);
};

// Opens the one Settings window, or raises it when it is open.
void openSettingsWindow();

} // namespace obre
