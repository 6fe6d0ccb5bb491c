#pragma once

#include <QWidget>

namespace obre {

// The About window ("obre-about"): product mark, name, version and build, developer credit.
class OBREAboutView : public QWidget {
    Q_OBJECT
public:
    explicit OBREAboutView(const QString &appVersion, QWidget *parent = nullptr);

    // The window's width, its padding included.
    static constexpr int aboutWidth = 300;
};

// Opens the one About window, or raises it when it is open.
void openAboutWindow();

} // namespace obre
