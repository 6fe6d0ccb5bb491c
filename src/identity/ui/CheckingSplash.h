#pragma once

#include <QWidget>

namespace obre {

// Shown while the stored session is restored at start: the application icon and a spinner.
class CheckingSplash : public QWidget {
    Q_OBJECT
public:
    explicit CheckingSplash(QWidget *parent = nullptr);
    bool showsIcon() const { return m_showsIcon; }

private:
    bool m_showsIcon = false;
};

} // namespace obre
