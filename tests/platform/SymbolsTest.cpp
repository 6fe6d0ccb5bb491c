#include "platform/ui/Symbols.h"
#include "DiagnosticCapture.h"
#include "TestRegistry.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace obre;

namespace {

// Pixels the icon actually paints, and whether they are painted in one colour. A fully covered
// pixel is the colour itself; an anti-aliased edge pixel is stored premultiplied, so its colour
// comes back only to within a rounding of the rasteriser (one unit of 255 in the premultiplied
// value, 255 / alpha after dividing it out).
struct Painted {
    int count = 0;   // alpha of at least half
    int covered = 0; // fully opaque
    int offColour = 0;
};

Painted paintedPixels(const QIcon &icon, QColor expected)
{
    const QImage image = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    Painted painted;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            painted.count += pixel.alpha() >= 128;
            painted.covered += pixel.alpha() == 255;
            const int tolerance = pixel.alpha() == 255 ? 0 : 255 / pixel.alpha() + 1;
            const int off = std::max({std::abs(pixel.red() - expected.red()), std::abs(pixel.green() - expected.green()),
                                      std::abs(pixel.blue() - expected.blue())});
            // Faint edge pixels carry almost no colour to compare.
            if (pixel.alpha() >= 32 && off > tolerance)
                ++painted.offColour;
        }
    }
    return painted;
}
} // namespace

class SymbolsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(Symbols::registerIconResource()); }

    void everySymbolInTheTableHasAnIconFile()
    {
        const QStringList names = Symbols::knownNames();
        QVERIFY(names.size() > 100);
        QStringList missing;
        for (const QString &name : names) {
            if (!QFile::exists(Symbols::resourcePath(name)))
                missing << name + " -> " + Symbols::resourcePath(name);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    void filledVariantsUseThePlainIcon_data()
    {
        QTest::addColumn<QString>("filled");
        QTest::addColumn<QString>("plain");
        QTest::newRow("lock") << "lock.fill"
                              << "lock";
        QTest::newRow("xmark circle") << "xmark.circle.fill"
                                      << "xmark.circle";
        QTest::newRow("warning") << "exclamationmark.triangle.fill"
                                 << "exclamationmark.triangle";
    }
    void filledVariantsUseThePlainIcon()
    {
        QFETCH(QString, filled);
        QFETCH(QString, plain);
        QVERIFY(!Symbols::resourcePath(plain).isEmpty());
        QCOMPARE(Symbols::resourcePath(filled), Symbols::resourcePath(plain));
    }

    void iconsArePaintedInTheirTint()
    {
        const QColor amber("#F59E0B");
        const Painted painted = paintedPixels(Symbols::icon("server.rack", amber), amber);
        QVERIFY(painted.covered > 20);
        QCOMPARE(painted.offColour, 0);
    }

    void anUnknownNameGivesAVisiblePlaceholderAndOneDebugLine()
    {
        QStringList symbolLines;
        QIcon first, second;
        {
            test::DiagnosticCapture capture;
            first = Symbols::icon("no.such.symbol", Qt::red);
            second = Symbols::icon("no.such.symbol", Qt::red);
            for (const DiagnosticLine &line : capture.lines())
                if (line.tag == u"Symbols")
                    symbolLines << line.line();
        }

        QCOMPARE(symbolLines, QStringList{"[Symbols] No icon for the symbol \"no.such.symbol\""});
        QVERIFY(paintedPixels(first, Qt::red).count > 20);
        QVERIFY(paintedPixels(second, Qt::red).count > 20);
    }
};

OBRE_TEST(SymbolsTest)
#include "SymbolsTest.moc"
