#include "platform/ui/Symbols.h"
#include "DiagnosticCapture.h"
#include "TestRegistry.h"

#include <QFile>
#include <QImage>
#include <QPainter>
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
// How many pixels of the image are close to the colour (opaque ones only).
int pixelsNear(const QImage &image, const QColor &colour, int tolerance = 40)
{
    int n = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QColor pixel = argb.pixelColor(x, y);
            if (pixel.alpha() == 255 && std::abs(pixel.red() - colour.red()) <= tolerance
                && std::abs(pixel.green() - colour.green()) <= tolerance
                && std::abs(pixel.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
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

    // Names the views draw (the change timeline, Helm's resources and catalog, the automation
    // catalog, the host overview, script files): each has an icon of the set, not the placeholder.
    void namesTheViewsDrawAreBundled()
    {
        QStringList missing;
        for (const char *name : {"circle.dashed", "square.stack", "circle.grid.3x3", "lock.doc", "gauge.with.needle",
                                 "arrow.2.circlepath", "list.bullet.clipboard", "list.bullet.rectangle",
                                 "text.book.closed.fill"})
            if (!QFile::exists(Symbols::resourcePath(QString::fromLatin1(name))))
                missing << QString::fromLatin1(name);
        QCOMPARE(missing, QStringList());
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

    // The right-hand sidebar has its panel on the right: the icon set draws the sidebar only
    // with the panel on the left, so the symbol is that one mirrored.
    void rightSidebarHasItsPanelOnTheRight()
    {
        const auto ink = [](const QString &name, bool rightHalf) {
            const QImage image =
                Symbols::icon(name, Qt::white).pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = rightHalf ? image.width() / 2 : 0; x < (rightHalf ? image.width() : image.width() / 2); ++x)
                    sum += qAlpha(image.pixel(x, y));
            return sum;
        };
        QVERIFY(ink("sidebar.right", true) > ink("sidebar.right", false));
        QVERIFY(ink("sidebar.left", false) > ink("sidebar.left", true));
    }

    // Every mark the views name is bundled and draws something; the build takes only those.
    void everyMarkInTheTableIsBundled()
    {
        const QStringList names = Symbols::knownMarks();
        for (const char *name : {"aws", "GoogleCloud", "azure", "openshift", "KubernetesLogo", "FileManager",
                                 "distro_ubuntu", "distro_fedora", "platform_proxmox", "rbfile_bash",
                                 "rbfile_powershell", "rbfile_docker", "rbfile_json", "rbfile_markdown", "rbfile_go",
                                 "rbfile_python", "rbfile_terraform"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
        QStringList missing;
        for (const QString &name : names) {
            const QPixmap mark = Symbols::markPixmap(name, 32, 1.0);
            if (Symbols::markPath(name).isEmpty() || mark.isNull() || paintedPixels(QIcon(mark), Qt::black).count < 40)
                missing << name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        QVERIFY(QFile::exists(QStringLiteral(":/marks/simple-icons/googlecloud.svg")));
        QVERIFY(!QFile::exists(QStringLiteral(":/marks/simple-icons/github.svg")));
    }

    // A brand's one-colour mark is drawn in the brand's colour, our drawings in their own, and
    // either in a template tint when one is given.
    void marksAreDrawnInTheirColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("one-colour mark") << "GoogleCloud" << QColor() << QColor("#4285F4");
        QTest::newRow("our drawing") << "aws" << QColor() << QColor("#FF9900");
        QTest::newRow("template") << "distro_ubuntu" << QColor("#E95420") << QColor("#E95420");
        QTest::newRow("our drawing as a template") << "distro_fedora" << QColor("#294172") << QColor("#294172");
    }
    void marksAreDrawnInTheirColours()
    {
        QFETCH(QString, name);
        QFETCH(QColor, tint);
        QFETCH(QColor, expected);
        const QImage image = Symbols::markPixmap(name, 48, 1.0, tint).toImage();
        const int opaque = pixelsNear(image, Qt::black, 255);
        QVERIFY(opaque > 60);
        const int inColour = pixelsNear(image, expected, 8);
        QVERIFY2(inColour > 40, qPrintable(QString::number(inColour)));
        if (tint.isValid())
            QCOMPARE(inColour, opaque);
    }

    // The Kubernetes logo's wheel shows white through the blue mark; outside the heptagon the
    // logo stays clear.
    void theKubernetesLogoHasItsWhiteWheel()
    {
        const QImage logo = Symbols::kubernetesLogo(64, 1.0).toImage();
        QVERIFY(pixelsNear(logo, QColor("#326CE5"), 8) > 400);
        QVERIFY(pixelsNear(logo, Qt::white, 8) > 40);
        QCOMPARE(logo.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(logo.pixelColor(62, 62).alpha(), 0);
    }

    void anUnknownMarkDrawsNothing()
    {
        QVERIFY(Symbols::markPath("no_such_mark").isEmpty());
        QVERIFY(Symbols::markPixmap("no_such_mark", 16, 1.0).isNull());
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QVERIFY(!Symbols::paintMark(painter, "no_such_mark", QRectF(0, 0, 16, 16)));
        painter.end();
        QCOMPARE(pixelsNear(image, Qt::black, 255), 0);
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
