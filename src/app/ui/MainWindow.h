#pragma once

#include "app/ui/TerminalStackView.h"

#include <QMainWindow>

#include <functional>
#include <memory>

namespace obre {

class AppState;
class AuthenticatedRoot;
class OBREIdentityState;

// The application's one window: the menu bar and the account root, which shows the main
// window's content only while the user is signed in, a splash while the stored session is
// restored, and the welcome screen otherwise.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        TerminalStackView::PaneFactory paneFactory;              // none: placeholder panes
        std::function<std::unique_ptr<AppState>()> makeAppState; // none: the program's model
    };

    explicit MainWindow(OBREIdentityState &identity, Options options = {}, QWidget *parent = nullptr);

    AuthenticatedRoot &root() const { return *m_root; }

    static constexpr int minimumWindowWidth = 900;
    static constexpr int minimumWindowHeight = 500;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void configureMainWindow();

    AuthenticatedRoot *m_root;
};

} // namespace obre
