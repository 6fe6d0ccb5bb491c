/*
 * Checks a constexpr table that ties enumeration values to a stored text and a display text. Rows
 * of data go from value to texts and back, and the other tests cover texts that must be refused
 * and the order of the values.
 */
#include "core/EnumTable.h"
#include "TestRegistry.h"

#include <QTest>

using namespace obre;

enum class Shade { light, dark, system };
Q_DECLARE_METATYPE(Shade)

namespace {

// The third entry gives one text, which serves for both storing and display.
constexpr EnumTable shades{std::array{
    EnumEntry{Shade::light, "light", "Light"},
    EnumEntry{Shade::dark, "dark", "Dark"},
    EnumEntry{Shade::system, "System"},
}};

} // namespace

class EnumTableTest : public QObject {
    Q_OBJECT

private slots:
    void textsRoundTrip_data()
    {
        QTest::addColumn<Shade>("value");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("display");
        QTest::newRow("light") << Shade::light << "light"
                               << "Light";
        QTest::newRow("dark") << Shade::dark << "dark"
                              << "Dark";
        QTest::newRow("display defaults to the stored text") << Shade::system << "System"
                                                             << "System";
    }

    void textsRoundTrip()
    {
        QFETCH(Shade, value);
        QFETCH(QString, raw);
        QFETCH(QString, display);
        QCOMPARE(shades.toRaw(value), raw);
        QCOMPARE(shades.displayName(value), display);
        QCOMPARE(shades.fromRaw(raw), value);
    }

    void fromRawIsExact()
    {
        // Near misses: a display text, a leading space, the wrong case and a null string.
        for (const QString &text :
             {QStringLiteral("Light"), QStringLiteral(" light"), QStringLiteral("system"), QString()})
            QVERIFY2(!shades.fromRaw(text), qPrintable(text));
    }

    void valuesKeepDeclarationOrder()
    {
        // Evaluated at compile time, so the table has to stay usable in constant expressions.
        static_assert(shades.size() == 3);
        QCOMPARE(shades.values(), (std::array{Shade::light, Shade::dark, Shade::system}));
    }
};

OBRE_TEST(EnumTableTest)
#include "EnumTableTest.moc"
