#include "TestRegistry.h"
#include "kubernetes/workspace/ConfigMapLanguage.h"

#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

// What a ConfigMap key's badge and preview language are guessed from.
class ConfigMapLanguageTest : public QObject {
    Q_OBJECT

private slots:
    void detection_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("badge");

        const QString pem = u"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n"_s;
        // By name: the last extension decides, whatever the value holds.
        QTest::newRow("upper-case extension") << u"config.YAML"_s << u"{}"_s << u"yaml"_s;
        QTest::newRow("last extension only") << u"archive.tar.json"_s << u"a: 1\nb: 2"_s << u"json"_s;
        QTest::newRow("shell holding json") << u"run.sh"_s << u"{\"a\": 1}"_s << u"sh"_s;
        QTest::newRow("terraform") << u"main.tf"_s << QString() << u"tf"_s;
        QTest::newRow("markdown") << u"README.md"_s << u"# Title"_s << u"md"_s;
        QTest::newRow("certificate by name") << u"tls.crt"_s << pem << u"text"_s;
        QTest::newRow("unknown extension goes on") << u"values.yaml.tmpl"_s << u"a: 1\nb: 2"_s << u"yaml"_s;
        QTest::newRow("key ending in a dot") << u"odd."_s << u"[1]"_s << u"json"_s;
        // By content.
        QTest::newRow("certificate block") << u"ca"_s << pem << u"text"_s;
        QTest::newRow("begin marker alone") << u"ca"_s << u"-----BEGIN X\na: 1\nb: 2"_s << u"yaml"_s;
        QTest::newRow("bracket") << u"payload"_s << u"[1,2"_s << u"json"_s;
        QTest::newRow("brace after blanks") << u"payload"_s << u"  \n\n {"_s << u"json"_s;
        QTest::newRow("document marker") << u"notes"_s << u"---\ntitle: x"_s << u"yaml"_s;
        QTest::newRow("document marker alone") << u"notes"_s << u"---"_s << u"yaml"_s;
        QTest::newRow("one line") << u"greeting"_s << u"hello: world"_s << u"text"_s;
        QTest::newRow("2 of 2") << u"app.conf"_s << u"a: 1\nb: 2"_s << u"yaml"_s;
        QTest::newRow("1 of 2") << u"app.conf"_s << u"a: 1\nb"_s << u"text"_s;
        QTest::newRow("2 of 3") << u"app.conf"_s << u"a: 1\nb: 2\nplain"_s << u"yaml"_s;
        QTest::newRow("2 of 4") << u"app.conf"_s << u"a: 1\nb: 2\nc\nd"_s << u"text"_s;
        QTest::newRow("indented children") << u"tree"_s << u"root:\n  child: 1\n  other: 2"_s << u"text"_s;
        QTest::newRow("list item and spaced colon") << u"list"_s << u"- name: web\nkey : v\nx: 1"_s << u"text"_s;
        QTest::newRow("first colon only, tab in name") << u"times"_s << u"time: 12:30\na\tb: 1"_s << u"yaml"_s;
        QTest::newRow("empty lines dropped") << u"cfg"_s << u"a: 1\n\n\nb: 2"_s << u"yaml"_s;
        QTest::newRow("blanks only") << u"cfg"_s << u"  \n  "_s << u"text"_s;
        QTest::newRow("empty") << u"cfg"_s << QString() << u"text"_s;
        QTest::newRow("properties") << u"app.properties"_s << u"a=1\nb=2"_s << u"text"_s;
        QTest::newRow("dotfile") << u".env"_s << u"a=1\nb=2"_s << u"text"_s;
    }

    void detection()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, badge);
        QCOMPARE(languageBadgeText(detectConfigMapLanguage(key, value)), badge);
    }

    void sizeText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << u"hello world!"_s << u"12 chars"_s;
        QTest::newRow("empty") << QString() << u"0 chars"_s;
        QTest::newRow("trailing line feed") << u"a\n"_s << u"2 chars · 2 lines"_s;
        QTest::newRow("two lines") << u"a\nb"_s << u"3 chars · 2 lines"_s;
        // A carriage return and line feed is one character, and splits no line.
        QTest::newRow("CRLF") << u"a\r\nb"_s << u"3 chars"_s;
        QTest::newRow("CRLF then LF") << u"a\r\nb\nc"_s << u"5 chars · 2 lines"_s;
        QTest::newRow("combining mark counts once") << u"e\u0301x"_s << u"2 chars"_s;
        QTest::newRow("emoji counts once") << u"\U0001F600"_s << u"1 chars"_s;
    }

    void sizeText()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(configMapValueSizeText(value), text);
    }
};

OBRE_TEST(ConfigMapLanguageTest)
#include "ConfigMapLanguageTest.moc"
