#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("OBRE");
    QLabel window("OBRE");
    window.setWindowTitle("OBRE");
    window.resize(900, 500);
    window.show();
    return app.exec();
}
