// Shows the editor page and a plain web page in one window, set up as the program sets up its
// web engine, and prints how the window is composed once both have drawn: "raster" or
// "opengl". Run on a real X display.
#include "files/editor/ui/EditorWebView.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    obre::EditorWebView::prepareEngine();
    QApplication app(argc, argv);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("terminal")));
    auto *editor = new obre::EditorWebView;
    layout->addWidget(editor);
    auto *plain = new QWebEngineView;
    layout->addWidget(plain);
    window.resize(800, 600);
    window.show();

    int loaded = 0;
    const auto pageLoaded = [&](bool) {
        if (++loaded < 2)
            return;
        // A frame or two after both pages drew.
        QTimer::singleShot(500, &app, [&] {
            const bool raster = window.windowHandle()->surfaceType() == QSurface::RasterSurface;
            std::printf("%s\n", raster ? "raster" : "opengl");
            std::fflush(stdout);
            app.exit(0);
        });
    };
    QObject::connect(editor->page(), &QWebEnginePage::loadFinished, &app, pageLoaded);
    QObject::connect(plain, &QWebEngineView::loadFinished, &app, pageLoaded);
    editor->loadEditorPage();
    plain->setHtml(QStringLiteral("<html><body><h1>page</h1></body></html>"));
    QTimer::singleShot(60000, &app, [&] {
        std::printf("pages did not load\n");
        app.exit(1);
    });
    return app.exec();
}
