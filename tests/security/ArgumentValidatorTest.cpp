/*
 * Checks which host, port and user values the validator accepts and which error it gives for the
 * rest. Host and port are table-driven: Qt Test calls the `_data` slot first, then runs the slot
 * of the same name once per row, which fetches its columns by name. An expected error travels
 * through the host table as an int, so one column can also say that the value is accepted. The
 * user rules are few and are called directly.
 */
#include "security/ArgumentValidator.h"
#include "TestRegistry.h"

#include <QTest>

using namespace obre;

class ArgumentValidatorTest : public QObject {
    Q_OBJECT
private slots:
    void host_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("error"); // -1: accepted
        QTest::newRow("name") << "db1.example.com" << -1;
        QTest::newRow("ipv4") << "10.0.0.5" << -1;
        QTest::newRow("ipv6") << "fe80::1" << -1;
        QTest::newRow("bracketed") << "[::1]" << -1;
        QTest::newRow("unicode name") << "bücher.example" << -1;
        QTest::newRow("inner dash") << "web-01" << -1;
        QTest::newRow("empty") << "" << int(ArgumentError::Empty);
        QTest::newRow("option") << "-oProxyCommand=sh" << int(ArgumentError::LeadingDash);
        QTest::newRow("lone dash") << "-" << int(ArgumentError::LeadingDash);
        QTest::newRow("space") << "host name" << int(ArgumentError::WhiteSpace);
        QTest::newRow("trailing space") << "host " << int(ArgumentError::WhiteSpace);
        // Tab and newline count as white space in Qt too, yet they must be reported as
        // ControlCharacter. The newline row also holds a plain space, and the control character
        // still decides the error.
        QTest::newRow("tab") << "host\tx" << int(ArgumentError::ControlCharacter);
        QTest::newRow("newline") << "host\nProxyCommand x" << int(ArgumentError::ControlCharacter);
        // The NUL goes in as a QChar because a literal "ho\0st" would be cut at the NUL when
        // converted, leaving the valid name "ho".
        QTest::newRow("nul") << QString("ho") + QChar(0) + "st" << int(ArgumentError::ControlCharacter);
        QTest::newRow("delete") << QString("host") + QChar(0x7f) << int(ArgumentError::ControlCharacter);
        QTest::newRow("no-break space") << QString("host") + QChar(0x00a0) + "x" << int(ArgumentError::WhiteSpace);
        QTest::newRow("bidi override") << QString("host") + QChar(0x202e) << int(ArgumentError::ControlCharacter);
        // Beyond the BMP: checked by code point, not by UTF-16 unit.
        QTest::newRow("tag space") << "host" + QString::fromUcs4(U"\U000E0020") + "x" << int(ArgumentError::ControlCharacter);
        // U+E0041 is stored as the two units DB40 DC41. Looked at singly they are just surrogates;
        // only the joined code point shows the invisible format character.
        QTest::newRow("tag letter") << "db" + QString::fromUcs4(U"\U000E0041") << int(ArgumentError::ControlCharacter);
        QTest::newRow("language tag") << QString::fromUcs4(U"\U000E0001") + "h" << int(ArgumentError::ControlCharacter);
        QTest::newRow("shorthand format control")
            << "h" + QString::fromUcs4(U"\U0001BCA0") << int(ArgumentError::ControlCharacter);
        // An unpaired surrogate is no character at all and is refused, while the emoji row below,
        // a proper pair (D83D DE80), has to pass.
        QTest::newRow("lone surrogate") << QString("ho") + QChar(0xd800) + "st" << int(ArgumentError::ControlCharacter);
        QTest::newRow("emoji beyond the BMP") << "web" + QString::fromUcs4(U"\U0001F680") << -1;
    }
    void host()
    {
        QFETCH(QString, value);
        QFETCH(int, error);
        const auto result = ArgumentValidator::host(value);
        if (error < 0) {
            QVERIFY(result.has_value());
            // The accepted text must come back unchanged: "[::1]" keeps its brackets and
            // "bücher.example" is not turned into its ASCII form.
            QCOMPARE(*result, value);
        } else {
            QVERIFY(!result.has_value());
            QCOMPARE(int(result.error().error), error);
            // Rows such as "" and "-" do not contain the word themselves, so it has to come from
            // the description naming the argument.
            QVERIFY(result.error().description().contains("host"));
        }
    }

    void port_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected"); // 0: refused
        QTest::newRow("22") << "22" << 22;
        QTest::newRow("max") << "65535" << 65535;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("too big") << "65536" << 0;
        QTest::newRow("negative") << "-22" << 0;
        // This row and the next two all spell 22 in ways a lenient number parser takes: a sign, a
        // leading space, and hex, where 0x16 is 16 + 6.
        QTest::newRow("plus") << "+22" << 0;
        QTest::newRow("space") << " 22" << 0;
        QTest::newRow("hex") << "0x16" << 0;
        QTest::newRow("empty") << "" << 0;
        // Its numeric value would be 22, but six characters are more than the longest port, 65535,
        // needs.
        QTest::newRow("long") << "000022" << 0;
    }
    void port()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        const auto result = ArgumentValidator::port(value);
        // A failed comparison leaves the slot, so the result below is dereferenced only when it
        // holds a value.
        QCOMPARE(result.has_value(), expected != 0);
        if (expected)
            QCOMPARE(*result, expected);
    }

    void userRefusesOptions()
    {
        QCOMPARE(ArgumentValidator::user("deploy" + QString::fromUcs4(U"\U000E0041")).error().error,
                 ArgumentError::ControlCharacter);
        QVERIFY(ArgumentValidator::user("deploy").has_value());
        QVERIFY(ArgumentValidator::user("first.last@corp").has_value());
        QCOMPARE(ArgumentValidator::user("-l").error().error, ArgumentError::LeadingDash);
        QCOMPARE(ArgumentValidator::user("-l").error().description(), "The user must not start with \"-\".");
    }
};

OBRE_TEST(ArgumentValidatorTest)
#include "ArgumentValidatorTest.moc"
