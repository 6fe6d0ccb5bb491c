#include "platform/ui/SymbolTextButton.h"
#include "TestRegistry.h"

#include <QPixmap>
#include <QTest>

using namespace obre;

namespace {

// The columns of one row of the button's picture where the symbol (red) ends and the title
// (white) begins.
std::pair<int, int> symbolEndAndTitleStart(SymbolTextButton &button)
{
    const QImage image = button.grab().toImage();
    const int y = image.height() / 2;
    int lastRed = -1;
    int firstWhite = -1;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 60)
            lastRed = x;
        else if (lastRed >= 0 && firstWhite < 0 && c.green() > 128)
            firstWhite = x;
    }
    return {lastRed, firstWhite};
}

} // namespace

class SymbolTextButtonTest : public QObject {
    Q_OBJECT
private slots:
    // The title starts `spacing` pixels after the symbol, and the button is that much wider
    // than a push button with the same label.
    void symbolAndTitleKeepTheirSpacing()
    {
        QPixmap square(10, 10);
        square.fill(Qt::red);
        for (const int spacing : {5, 9}) {
            SymbolTextButton button(QStringLiteral("\u2588\u2588"), spacing);
            button.setIcon(QIcon(square));
            button.setIconSize(QSize(10, 10));
            QFont font = button.font();
            font.setPixelSize(11);
            button.setFont(font);
            button.setLabelColor(Qt::white);
            button.setStyleSheet(
                QStringLiteral("QPushButton { background: black; border: none; padding: 6px 12px; color: white; }"));
            QPushButton plain(button.text());
            plain.setIcon(button.icon());
            plain.setIconSize(button.iconSize());
            plain.setFont(font);
            plain.setStyleSheet(button.styleSheet());
            QCOMPARE(button.sizeHint().width(), plain.sizeHint().width() + spacing - 4);
            button.resize(button.sizeHint());
            const auto [symbolEnd, titleStart] = symbolEndAndTitleStart(button);
            QVERIFY2(symbolEnd >= 12, qPrintable(QString::number(symbolEnd)));
            QCOMPARE(titleStart - symbolEnd - 1, spacing);
        }
    }
};

OBRE_TEST(SymbolTextButtonTest)
#include "SymbolTextButtonTest.moc"
