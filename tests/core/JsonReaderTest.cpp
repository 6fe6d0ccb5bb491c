/*
 * Tests reading JSON into records, writing them back, and sharing equal values on the way. A
 * Document comes from bytes or from Qt values, decode turns its root into a record, and the result
 * is either that record or an error with a path and a description. The records declared first
 * cover two styles: a static list of fields, or read and toJson written by hand. Later tests pass
 * one pool or one parser from document to document. They compare addresses and sharing as well as
 * contents, so which objects are still alive at a check is part of the test.
 */
#include "core/JsonReader.h"
#include "TestRegistry.h"
#include "core/EnumTable.h"
#include "core/JsonObjectWriter.h"
#include "core/RecordSharing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace obre;
using namespace obre::json;

namespace {

// Declared by its field list; the others read and write by hand.
struct PortSpec {
    std::optional<qint64> containerPort;
    std::optional<QString> protocol;

    // The one list serves both directions: decode and the free toJson take their keys and members
    // from it, so a field added here is read and written without further code.
    static constexpr auto fields()
    {
        return std::tuple{field("containerPort", &PortSpec::containerPort), field("protocol", &PortSpec::protocol)};
    }
};

struct Container {
    QString name;
    // Empty for an absent key and for a null one alike, so the difference is lost when the record
    // is written back.
    std::optional<bool> ready;
    // An empty list is not the same as no list: the first is written back as [], the second leaves
    // the key out. The map below follows the same rule with {}.
    std::optional<QStringList> args;
    std::optional<QMap<QString, QString>> labels;
    std::optional<QList<PortSpec>> ports;

    // Nothing is checked between the calls, because the return type has no room for an error; a
    // failed read comes out of decode, which gives back the error in place of the record.
    static Container read(ObjectReader &r)
    {
        Container c;
        c.name = r.requiredText("name");
        c.ready = r.boolean("ready");
        c.args = r.textList("args");
        c.labels = r.textMap("labels");
        c.ports = r.recordList<PortSpec>("ports");
        return c;
    }
    QJsonObject toJson() const
    {
        // The order of the calls does not show in the result, since QJsonObject sorts its keys:
        // args comes out ahead of name although it is added later.
        return ObjectWriter()
            .add("name", name)
            .add("ready", ready)
            .add("args", args)
            .add("labels", labels)
            .add("ports", ports)
            .take();
    }
};

struct Spec {
    std::optional<QList<Container>> containers;
    static Spec read(ObjectReader &r)
    {
        Spec s;
        s.containers = r.recordList<Container>("containers");
        return s;
    }
    QJsonObject toJson() const { return ObjectWriter().add("containers", containers).take(); }
};

// Spec and Object add depth around the containers, so that error paths such as
// spec.containers[2].ports[0] have several levels to run through.
struct Object {
    std::optional<Spec> spec;
    static Object read(ObjectReader &r)
    {
        Object o;
        o.spec = r.record<Spec>("spec");
        return o;
    }
    QJsonObject toJson() const { return ObjectWriter().add("spec", spec).take(); }
};

// Fields most objects leave out, kept behind one pointer.
struct Seldom {
    std::optional<QString> hostname;
    std::optional<QStringList> args;
    static constexpr auto fields()
    {
        return std::tuple{field("hostname", &Seldom::hostname), field("args", &Seldom::args)};
    }
};
struct Node {
    std::optional<QString> name;
    SharedRecord<Seldom> seldom;
    // sideFields takes no key of its own: hostname and args stand in the node's own object beside
    // name, not in an object nested under it.
    static constexpr auto fields() { return std::tuple{field("name", &Node::name), sideFields(&Node::seldom)}; }
};

// For fixtures that have to parse. A broken one ends the whole run through qFatal, so callers use
// the returned document without checking it.
Document parsed(const QByteArray &json)
{
    auto document = Document::parse(json);
    if (!document)
        qFatal("fixture is not JSON: %s", json.constData());
    return std::move(*document);
}

enum class Colour { red, green };
constexpr EnumTable colours{std::array{EnumEntry{Colour::red, "red"}, EnumEntry{Colour::green, "green"}}};

// Required numbers and flags, and a text read through an enumeration's table.
struct Setting {
    qint64 count = 0;
    bool on = false;
    std::optional<Colour> colour;

    // A missing count or a null on fails the whole record, while a null colour only leaves that
    // field empty.
    static Setting read(ObjectReader &r)
    {
        Setting s;
        s.count = r.requiredInteger("count");
        s.on = r.requiredBoolean("on");
        s.colour = r.enumeration("colour", colours);
        return s;
    }
};

// Brackets and an escaped quote inside a text must not end an element early.
const char bracketsInStrings[] =
    " {\"kind\":\"L\", \"items\" : [ {\"a\":\"]}\\\"{[\"}, [1,{}], \"x\", 7 ,null], \"m\":{\"n\":[1]}} ";
// What the stream should report for the text above: five elements, each with its index and in
// compact form, then the remaining members, then the flag. The rest holds both kind and m,
// although one stands before the array and the other after it.
const char bracketsInStringsSeen[] =
    "0:{\"a\":\"]}\\\"{[\"} 1:[1,{}] 2:\"x\" 3:7 4:null rest:{\"kind\":\"L\",\"m\":{\"n\":[1]}} found";

// Keys come out sorted and without spaces, so objects with equal members give equal bytes and can
// be compared with a literal.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A record that keeps some of its object's members: the time is left out.
struct Condition {
    std::optional<QString> type;
    std::optional<QString> message;

    static constexpr auto fields()
    {
        // A key not listed here is skipped in reading and plays no part in telling two lists
        // apart, which lets lists that differ only in their times share one copy.
        return std::tuple{field("type", &Condition::type), field("message", &Condition::message)};
    }
};
struct Waiting {
    std::optional<QString> reason;
    static constexpr auto fields() { return std::tuple{field("reason", &Waiting::reason)}; }
};
struct Status {
    std::optional<QString> name;
    SharedRecord<Waiting> waiting;
    std::optional<QList<Condition>> conditions;

    static constexpr auto fields()
    {
        // contentSharedList goes by what the records keep rather than by their JSON: two lists
        // share a copy when the listed fields are equal record by record and in the same order.
        return std::tuple{field("name", &Status::name), field("waiting", &Status::waiting),
                          contentSharedList("conditions", &Status::conditions)};
    }
};

// Conditions whose times are kept beside them, in a status held behind a shared pointer.
struct TimedCondition {
    std::optional<QString> type;
    std::optional<QString> time;

    static constexpr auto fields()
    {
        return std::tuple{field("type", &TimedCondition::type), field("time", &TimedCondition::time)};
    }
};
struct TimedStatus {
    std::optional<QList<TimedCondition>> conditions;
    // Runs in step with the conditions: one entry for each record, in seconds since the epoch,
    // with noTime where a record carries no time.
    QList<qint64> times;

    static constexpr auto fields()
    {
        // Reading moves each time out of its condition into times and leaves the text field empty.
        // Conditions that differ only in time thereby become equal and can be shared, and writing
        // puts the time back under its key.
        return std::tuple{listTimesApart("conditions", &TimedStatus::conditions, &TimedCondition::time,
                                         &TimedStatus::times)};
    }
};
struct TimedHolder {
    SharedRecord<TimedStatus> status;
    static constexpr auto fields() { return std::tuple{field("status", &TimedHolder::status)}; }
};

struct Image {
    std::optional<DigestText> id;
    static constexpr auto fields() { return std::tuple{digestText("id", &Image::id)}; }
};

} // namespace

class JsonReaderTest : public QObject {
    Q_OBJECT

private slots:
    // Each row: a document, and either the failure's path and description or, when it reads,
    // the re-encoded form (only the keys that were present, nulls dropped).
    void records_data()
    {
        QTest::addColumn<QByteArray>("json");
        // A null string marks a row that should read. An empty literal would not do, because
        // records() asks isNull and not isEmpty.
        QTest::addColumn<QString>("errorPath");
        QTest::addColumn<QString>("result");

        // The null ready and the unknown key extra are both missing from the result, and neither
        // of them fails the read.
        QTest::newRow("present, null and missing")
            << QByteArray(R"({"spec":{"containers":[{"name":"web","ready":null,"args":["a","b"]}]},"extra":1})")
            << QString() << R"({"spec":{"containers":[{"args":["a","b"],"name":"web"}]}})";
        QTest::newRow("empty list and map stay present")
            << QByteArray(R"({"spec":{"containers":[{"name":"w","args":[],"labels":{}}]}})") << QString()
            << R"({"spec":{"containers":[{"args":[],"labels":{},"name":"w"}]}})";
        // Indexes in a path count from zero, so this names the first port of the third container.
        // The two good containers before it do not save the read: one bad field fails the whole
        // object.
        QTest::newRow("wrong type deep in a list") << QByteArray(
            R"({"spec":{"containers":[{"name":"a"},{"name":"b"},{"name":"c","ports":[{"containerPort":"80"}]}]}})")
                                                   << "spec.containers[2].ports[0].containerPort"
                                                   << "Type mismatch for Int64: Expected to decode Int64 but found a "
                                                      "string instead. @ "
                                                      "spec.containers[2].ports[0].containerPort";
        // A missing key is reported at the object that lacks it, so the path stops at the
        // container. The null of the next row is reported at the key itself, since there is a
        // value to point to.
        QTest::newRow("required key missing")
            << QByteArray(R"({"spec":{"containers":[{"ready":true}]}})") << "spec.containers[0]"
            << "Missing key 'name': No value associated with key \"name\". @ spec.containers[0]";
        QTest::newRow("required key null")
            << QByteArray(R"({"spec":{"containers":[{"name":null}]}})") << "spec.containers[0].name"
            << "Value not found for String: Expected String value but found null instead. @ spec.containers[0].name";
        // A key of a map joins the path just as a member name does, hence labels.app.
        QTest::newRow("label value not text")
            << QByteArray(R"({"spec":{"containers":[{"name":"a","labels":{"app":3}}]}})")
            << "spec.containers[0].labels.app"
            << "Type mismatch for String: Expected to decode String but found a number instead. @ "
               "spec.containers[0].labels.app";
        QTest::newRow("list given as text")
            << QByteArray(R"({"spec":{"containers":[{"name":"a","args":"x"}]}})") << "spec.containers[0].args"
            << "Type mismatch for Array: Expected to decode Array but found a string instead. @ "
               "spec.containers[0].args";
        QTest::newRow("object given as list")
            << QByteArray(R"({"spec":[]})") << "spec"
            << "Type mismatch for Dictionary: Expected to decode Dictionary but found an array instead. @ spec";
        QTest::newRow("fraction where an integer belongs")
            << QByteArray(R"({"spec":{"containers":[{"name":"a","ports":[{"containerPort":1.5}]}]}})")
            << "spec.containers[0].ports[0].containerPort"
            << "Data corrupted: Parsed JSON number <1.5> does not fit in Int64. @ "
               "spec.containers[0].ports[0].containerPort";
        // This is 2 to the power of 63, one above the largest qint64. The message shows the number
        // with six significant digits, so the exact text from the document is not in it.
        QTest::newRow("integer beyond 64 bits")
            << QByteArray(R"({"spec":{"containers":[{"name":"a","ports":[{"containerPort":9223372036854775808}]}]}})")
            << "spec.containers[0].ports[0].containerPort"
            << "Data corrupted: Parsed JSON number <9.22337e+18> does not fit in Int64. @ "
               "spec.containers[0].ports[0].containerPort";
    }

    void records()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, errorPath);
        QFETCH(QString, result);

        const Document document = parsed(json);
        const auto object = decode<Object>(document.root());
        if (errorPath.isNull()) {
            // The message may be evaluated even when the check passes, and a result that holds a
            // record has no error to ask, hence the inner condition.
            QVERIFY2(object, qPrintable(object ? QString() : object.error().description()));
            QCOMPARE(QString::fromUtf8(compact(object->toJson())), result);
        } else {
            QVERIFY(!object);
            QCOMPARE(object.error().pathText(), errorPath);
            QCOMPARE(object.error().description(), result);
        }
    }

    void requiredAndEnumerated_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Either the three fields joined by spaces, with a dash for no colour, or the whole error
        // description. The test turns both outcomes into text, so one column is enough.
        QTest::addColumn<QString>("result");
        QTest::newRow("all there") << QByteArray(R"({"count":3,"on":true,"colour":"green"})") << "3 true green";
        QTest::newRow("no colour") << QByteArray(R"({"count":0,"on":false,"colour":null})") << "0 false -";
        QTest::newRow("count missing") << QByteArray(R"({"on":true})")
                                       << "Missing key 'count': No value associated with key \"count\". @ <root>";
        QTest::newRow("flag null") << QByteArray(R"({"count":1,"on":null})")
                                   << "Value not found for Bool: Expected Bool value but found null instead. @ on";
        // The table tells upper from lower case, so Green is not green, and a text it does not
        // know is an error rather than an empty colour.
        QTest::newRow("unknown colour") << QByteArray(R"({"count":1,"on":true,"colour":"Green"})")
                                        << "Data corrupted: Cannot initialize from invalid value Green @ colour";
    }

    void requiredAndEnumerated()
    {
        QFETCH(QByteArray, json);
        // The temporary document lasts until the end of this statement, long enough for decode.
        // The setting is used after that, so it must not depend on the document.
        const auto setting = decode<Setting>(parsed(json).root());
        const QString result = setting ? QStringLiteral("%1 %2 %3")
                                             .arg(setting->count)
                                             .arg(setting->on ? "true" : "false")
                                             .arg(setting->colour ? colours.toRaw(*setting->colour) : "-")
                                       : setting.error().description();
        QTEST(result, "result");
    }

    void integersAreExact()
    {
        // The number is 2 to the power of 53 plus 1, the first whole number a double cannot hold.
        // Passing through a double would turn the final 3 into a 2, so both checks below fail if
        // reading or writing takes that way.
        const Document document = parsed(R"({"containerPort":9007199254740993,"protocol":"TCP"} )");
        const auto port = decode<PortSpec>(document.root());
        QVERIFY(port);
        QCOMPARE(*port->containerPort, Q_INT64_C(9007199254740993));
        QCOMPARE(compact(toJson(*port)), QByteArray(R"({"containerPort":9007199254740993,"protocol":"TCP"})"));

        const Document extremes = parsed(R"([-9223372036854775808, 9223372036854775807, 80.0])");
        QList<qint64> numbers;
        // A number that does not read becomes -1, which is not among the expected values, so a
        // failure cannot slip through. The last element shows that 80.0 counts as an integer: the
        // value has to be whole, not the way it is written.
        extremes.root().forEachElement([&](qsizetype, const Value &v) { numbers << v.toInteger().value_or(-1); });
        QCOMPARE(numbers, (QList<qint64>{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 80}));
    }

    void presenceTellsAbsentNullAndPresent()
    {
        const Document document = parsed(R"({"a":null,"b":0})");
        ObjectReader reader(document.root());
        QCOMPARE(reader.presence("a"), Presence::null);
        // Zero is a value like others: only null and a missing key are set apart.
        QCOMPARE(reader.presence("b"), Presence::present);
        QCOMPARE(reader.presence("c"), Presence::absent);
    }

    void topLevelAndSyntaxErrors()
    {
        // With no step taken yet the path has nothing to name, and the description prints <root>
        // in its place.
        const auto notObject = decode<PortSpec>(parsed("[1]").root());
        QVERIFY(!notObject);
        QCOMPARE(notObject.error().description(),
                 "Type mismatch for Dictionary: Expected to decode Dictionary but found an array instead. @ <root>");

        const auto broken = Document::parse(R"({"a":)");
        QVERIFY(!broken);
        QCOMPARE(broken.error().kind, DecodeError::Kind::dataCorrupted);

        const auto list = decodeList<PortSpec>(parsed(R"([{"protocol":"TCP"},{"protocol":7}])").root());
        QVERIFY(!list);
        // The same position in its different forms: pathText gives [1].protocol, codingPath gives
        // the separate steps "Index 1" and "protocol", and codingPathDescription joins those steps
        // with a dot.
        QCOMPARE(list.error().pathText(), "[1].protocol");
        QCOMPARE(list.error().codingPath(), (QStringList{"Index 1", "protocol"}));
        QVERIFY(list.error().description().endsWith(" @ [1].protocol"));
        QVERIFY(list.error().codingPathDescription().endsWith(" @ Index 1.protocol"));
    }

    void valuesHeldInQtFormReadTheSameWay()
    {
        // The null x is unknown to the record, so decoding passes over it, yet toQt further down
        // has to give it back for the objects to compare equal.
        const QJsonObject object{{"containerPort", qint64(9007199254740993)}, {"protocol", "UDP"}, {"x", QJsonValue()}};
        const Document document = Document::fromQt(object);
        const auto port = decode<PortSpec>(document.root());
        QVERIFY(port);
        QCOMPARE(*port->containerPort, Q_INT64_C(9007199254740993));
        QCOMPARE(*port->protocol, "UDP");
        QCOMPARE(document.root().toQt().toObject(), object);
        QVERIFY(Document::fromQt(QJsonValue(QJsonValue::Null)).root().isNull());
    }

    // Each row: a text, and either what the stream saw (the elements, then the other members)
    // or the start of its error.
    void streamObject_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("seen");
        QTest::newRow("elements and the rest")
            << QByteArray(bracketsInStrings) << QString::fromLatin1(bracketsInStringsSeen);
        // An empty array counts as found although no element is handed over. With the key missing,
        // or null under it, the answer is missing, and the null stays among the remaining members
        // as the row after next shows.
        QTest::newRow("empty array") << QByteArray(R"({"items":[]})") << "rest:{} found";
        QTest::newRow("array missing") << QByteArray(R"({"kind":"L"})") << R"(rest:{"kind":"L"} missing)";
        QTest::newRow("no array under the key") << QByteArray(R"({"items":null})") << R"(rest:{"items":null} missing)";
        QTest::newRow("empty object") << QByteArray("{}") << "rest:{} missing";
        QTest::newRow("top level an array")
            << QByteArray("[1]") << "Type mismatch for Dictionary: Expected to decode Dictionary but found an array";
        QTest::newRow("cut short") << QByteArray(R"({"items":[{"a":1})") << "Data corrupted";
        QTest::newRow("bad element") << QByteArray(R"({"items":[{"a":tru}]})") << "Data corrupted";
        QTest::newRow("missing colon") << QByteArray(R"({"items" [1]})") << "Data corrupted";
        QTest::newRow("trailing text") << QByteArray(R"({"items":[]} x)") << "Data corrupted";
        QTest::newRow("empty text") << QByteArray("") << "Data corrupted";
        QTest::newRow("number beyond 64 bits in an element")
            << QByteArray(R"({"items":[18446744073709551616]})") << "0:1e+19 rest:{} found";
    }

    void streamObject()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, seen);
        QStringList parts;
        // QJsonDocument takes only an array or an object at the top, so the value is wrapped in an
        // array and the outer brackets are cut off again: 7 becomes [7] and then 7.
        auto compactText = [](const Value &v) {
            return QString::fromUtf8(
                QJsonDocument(QJsonArray{v.toQt()}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
        };
        // The qualifier is needed, since the plain name would find this test function. The rest is
        // expected after the elements, and parts keeps the order in which the two callbacks ran.
        const auto found = json::streamObject(
            std::move(json), "items", [&](const Value &rest) { parts << "rest:" + compactText(rest); },
            [&](qsizetype index, const Value &v) { parts << QString::number(index) + ":" + compactText(v); });
        if (!found) {
            // Only the start of the description is compared, and whatever the callbacks collected
            // before the failure is not looked at.
            QVERIFY2(found.error().description().startsWith(seen), qPrintable(found.error().description()));
            return;
        }
        // Two layers of answer: the outer one says whether the text could be read, the inner one
        // whether there was an array under the key.
        parts << (*found ? "found" : "missing");
        QCOMPARE(parts.join(u' '), seen);
    }

    // Documents read through one pool share their short texts, as the objects of one list do;
    // long ones stay their own. A pool fed a text nobody keeps, document after document, lets
    // those go instead of growing with every document, and keeps what is still held.
    void textPoolSharesShortTextsAndLetsUnheldOnesGo()
    {
        TextPool pool;
        const auto read = [&pool](const QByteArray &json, std::string_view key) {
            // The document ends with the lambda and only the string comes back, so its characters
            // have to outlive the document they were read from.
            auto document = Document::parseInPlace(QByteArray(json), pool);
            return document ? document->root().member(key)->toString().value_or(QString()) : QString();
        };
        const QString first = read(R"({"phase":"Running"})", "phase");
        const QString second = read(R"({"phase":"Running"})", "phase");
        QCOMPARE(second, QStringLiteral("Running"));
        // Equal addresses mean one shared buffer here: first is still alive, so its memory cannot
        // have been handed out again.
        QCOMPARE(second.constData(), first.constData());
        // The counterpart without the shared pool: equal text alone must not give equal addresses,
        // or the check above would prove nothing.
        const QString alone = [] {
            auto document = Document::parseInPlace(QByteArray(R"({"phase":"Running"})"));
            return document->root().member("phase")->toString().value_or(QString());
        }();
        QVERIFY(alone.constData() != first.constData());
        const QByteArray longText = R"({"uid":"6f1c2a9e-93b1-4c55-8d0e-2b7f1e4a9c31"})";
        // Both strings live until the end of the full expression, so different addresses really
        // mean two buffers and not one that was freed and used again.
        QVERIFY(read(longText, "uid").constData() != read(longText, "uid").constData());

        // Each text is dropped as soon as it is checked. Of 50,000 different ones fewer than
        // 10,000 may be left in the pool.
        for (int i = 0; i < 50'000; ++i)
            QVERIFY(!read(QStringLiteral(R"({"rv":"%1"})").arg(i).toUtf8(), "rv").isEmpty());
        QVERIFY2(pool.size() < 10'000, qPrintable(QString::number(pool.size())));
        // The variables first and second have held this text all along, so letting go of the
        // others must have spared it.
        QCOMPARE(read(R"({"phase":"Running"})", "phase").constData(), first.constData());
    }

    // A text each object holds alone (its version, its times) is shared with nothing: a pool
    // fed a new one with every document stays small while the objects holding them live, and
    // keeps what several of them share.
    void textPoolKeepsNoTextHeldByOneObject()
    {
        TextPool pool;
        const auto read = [&pool](const QByteArray &json, std::string_view key) {
            auto document = Document::parseInPlace(QByteArray(json), pool);
            return document ? document->root().member(key)->toString().value_or(QString()) : QString();
        };
        const QString first = read(R"({"phase":"Running"})", "phase");
        // Not compared with anything below, but needed: it gives the text a second holder, while
        // each version read in the loop has just one.
        const QString second = read(R"({"phase":"Running"})", "phase");
        QStringList held;
        // Unlike in the test before, every string stays alive in the list, so the pool can shrink
        // only by giving up texts that are still in use elsewhere.
        for (int i = 0; i < 50'000; ++i)
            held << read(QStringLiteral(R"({"rv":"%1"})").arg(i).toUtf8(), "rv");
        QCOMPARE(held.last(), QStringLiteral("49999"));
        QVERIFY2(pool.size() < 10'000, qPrintable(QString::number(pool.size())));
        QCOMPARE(read(R"({"phase":"Running"})", "phase").constData(), first.constData());
    }

    // Likewise for decoded values: objects read one a document, each holding lists and maps of
    // its own (its conditions, its containers' states), leave the pool small while they live,
    // whatever kind of value they hold; values several of them hold stay shared.
    void textPoolKeepsNoValueHeldByOneObject()
    {
        TextPool pool;
        const auto read = [&pool](const QByteArray &json) {
            auto document = Document::parseInPlace(QByteArray(json), pool);
            return decode<Container>(document->root()).value();
        };
        const QByteArray shared = R"({"name":"s","args":["-v"],"labels":{"app":"web"},"ports":[{"containerPort":80}]})";
        // Held twice, in first and second, so that the pool can tell these values from those with
        // a single holder.
        const Container first = read(shared);
        const Container second = read(shared);
        QList<Container> held;
        // One call of arg fills all three places of %1, so the arguments, the labels and the ports
        // are all new in each document. That sends 90,000 values of three kinds through the pool,
        // and held keeps every one of them alive.
        for (int i = 0; i < 30'000; ++i)
            held << read(QStringLiteral(R"({"name":"p","args":["%1"],"labels":{"n":"%1"},"ports":[{"containerPort":%1}]})")
                             .arg(i)
                             .toUtf8());
        QCOMPARE(held.last().ports->first().containerPort, 29'999);
        QVERIFY2(pool.valueCount() < 10'000, qPrintable(QString::number(pool.valueCount())));
        // Records held behind a shared pointer go the same way.
        const auto readStatus = [&pool](const QByteArray &json) {
            auto document = Document::parseInPlace(QByteArray(json), pool);
            return decode<Status>(document->root()).value();
        };
        QList<Status> statuses;
        // The reason changes with each document and the rest stays the same, so each round brings
        // one new waiting record with a single holder.
        for (int i = 0; i < 30'000; ++i)
            statuses << readStatus(QStringLiteral(R"({"name":"c","waiting":{"reason":"r%1"}})").arg(i).toUtf8());
        QCOMPARE(statuses.last().waiting->reason, QStringLiteral("r29999"));
        QVERIFY2(pool.valueCount() < 10'000, qPrintable(QString::number(pool.valueCount())));
        // Read after 60,000 other documents. It can share with first only if the pool has kept the
        // values of first and second through all that time.
        const Container third = read(shared);
        QVERIFY(third.args->isSharedWith(*first.args));
        QVERIFY(third.labels->isSharedWith(*first.labels));
        QVERIFY(third.ports->isSharedWith(*first.ports));
    }

    // Between two prunes the pool keeps the values of the objects read since the last one, even
    // those no object holds any more: however many values objects still share, what piles up
    // before the next prune stays a fixed number of them.
    void valuePoolPilesUpAFixedNumberBetweenPrunes()
    {
        TextPool pool;
        const auto read = [&pool](const QByteArray &json) {
            auto document = Document::parseInPlace(QByteArray(json), pool);
            return decode<Status>(document->root()).value();
        };
        const auto status = [](const QString &reason) {
            return QStringLiteral(R"({"name":"c","waiting":{"reason":"%1"}})").arg(reason).toUtf8();
        };
        QList<Status> held;
        // Each reason is read twice, so each of the 3,000 waiting records has two holders and
        // remains shared for the whole test.
        for (int i = 0; i < 3'000; ++i)
            held << read(status(QStringLiteral("held%1").arg(i))) << read(status(QStringLiteral("held%1").arg(i)));
        qsizetype least = std::numeric_limits<qsizetype>::max();
        qsizetype most = 0;
        for (int i = 0; i < 20'000; ++i) {
            // The status is dropped at the end of this statement, so nothing but the pool can
            // still hold its waiting record.
            QVERIFY(read(status(QStringLiteral("gone%1").arg(i))).waiting);
            // The first 5,000 rounds are left out, so that the count has settled before its range
            // is measured.
            if (i >= 5'000) {
                least = std::min(least, pool.valueCount());
                most = std::max(most, pool.valueCount());
            }
        }
        // Even the lowest count has to include the 3,000 records that are still shared.
        QVERIFY2(least >= 3'000, qPrintable(QString::number(least)));
        // The distance between the lowest and the highest count is what gathers between two
        // prunes. If it grew with the number of held values, 3,000 of them would push it beyond
        // this limit.
        QVERIFY2(most - least <= 1'100, qPrintable(QStringLiteral("%1 to %2").arg(least).arg(most)));
        // Each round of the first loop added two entries, so held7 stands at 14 and 15. The const
        // access picks the operator that cannot detach the list.
        QVERIFY(read(status(QStringLiteral("held7"))).waiting.sharesWith(std::as_const(held)[14].waiting));
    }

    // A text that two objects hold and no later document repeats (the time the pods restarted
    // in one second hold) does not pile up in the pool while those objects live; what later
    // documents keep repeating stays shared however long the pool runs.
    void textPoolLetsHeldOnesNoDocumentRepeatsGo()
    {
        TextPool pool;
        const auto read = [&pool](const QByteArray &json) {
            auto document = Document::parseInPlace(QByteArray(json), pool);
            return document ? document->root().member("at")->toString().value_or(QString()) : QString();
        };
        const QByteArray repeated = R"({"at":"Running"})";
        const QString first = read(repeated);
        const QString second = read(repeated);
        QStringList held;
        for (int i = 0; i < 15'000; ++i) {
            const QByteArray time = QStringLiteral(R"({"at":"t%1"})").arg(i).toUtf8();
            // Two holders for each time, so being held by one object cannot be the reason to let
            // it go. Only the lack of later repeats can bring the 15,000 times below the limit of
            // 10,000.
            held << read(time) << read(time);
            // One repeat for every 1,000 times read. Being held twice would not set this text
            // apart from the times, so the repeats are what should keep it in the pool.
            if (i % 500 == 0)
                read(repeated);
        }
        // The two strings of the last pair have one buffer, which shows that the times were shared
        // when they were read.
        QCOMPARE(held.last().constData(), held[held.size() - 2].constData());
        QVERIFY2(pool.size() < 10'000, qPrintable(QString::number(pool.size())));
        QCOMPARE(read(repeated).constData(), first.constData());
    }

    // One parser reads document after document in the same buffers: each reads as parsed on
    // its own, a text that does not parse leaves the next one unharmed, and what a large text
    // grew the buffers to goes with the next small one.
    void documentParserReadsEachDocumentInTheSameBuffers()
    {
        DocumentParser parser;
        TextPool pool;
        const auto field = [&](QByteArray json, std::string_view key) {
            // The member is turned into a Qt value before the lambda returns, because the next
            // call parses into the same buffers.
            auto document = parser.parseInPlace(std::move(json), pool);
            return document ? document->root().member(key)->toQt() : QJsonValue(QStringLiteral("<error>"));
        };
        QCOMPARE(field(R"({"a":{"b":[1,2]},"c":"one"})", "c"), QJsonValue(QStringLiteral("one")));
        QCOMPARE(field(R"({"c":"two","a":true})", "a"), QJsonValue(true));
        // Cut off inside a string, so the parser stops halfway through a value; the next line uses
        // it again without any reset.
        QCOMPARE(field("{\"c\":\"thr", "c"), QJsonValue(QStringLiteral("<error>")));
        QCOMPARE(field(R"({"c":[3]})", "c"), QJsonValue(QJsonArray{3}));
        // Beyond 64 bits: read as a document parsed on its own reads it.
        const QByteArray beyond = R"({"n":123456789012345678901234567890})";
        QCOMPARE(field(beyond, "n"), Document::parse(beyond)->root().member("n")->toQt());
        // Makes sure that a number came back, since the comparison above would also hold for two
        // equal values of another kind.
        QVERIFY(field(beyond, "n").isDouble());
        // Taken after small texts only, as the measure for the shrinking checked at the end.
        const qsizetype small = parser.capacity();

        QByteArray large = R"({"items":[)";
        // Goes past four times the capacity that may be kept, so the buffers have to grow. Each
        // round ends in a comma, which is why the text is closed with one more element.
        while (large.size() < 4 * DocumentParser::keptCapacity)
            large += R"({"name":"pod","phase":"Running"},)";
        large += R"({"name":"last"}],"c":"large"})";
        QCOMPARE(field(large, "c"), QJsonValue(QStringLiteral("large")));
        QVERIFY(parser.capacity() > DocumentParser::keptCapacity);
        QCOMPARE(field(R"({"c":"after"})", "c"), QJsonValue(QStringLiteral("after")));
        // The limit is the larger of the two, so a capacity that the small texts needed anyway
        // does not count as a failure to shrink.
        QVERIFY2(parser.capacity() <= std::max(small, DocumentParser::keptCapacity),
                 qPrintable(QString::number(parser.capacity())));
    }

    // Equal label sets, text lists and record lists of one document read as one shared copy;
    // a value that differs in anything (a text, a number, a key, an order) is its own; and a
    // value that fails still fails with its path each time it is met.
    void equalValuesOfADocumentShareOneCopy()
    {
        // The first two items agree in all their values. The third changes a text, a key and a
        // number, the fourth an order, the set of labels and an added protocol. The last two carry
        // the same bad port, so the second of them shows what happens when a value that has
        // already failed is met again.
        const QByteArray json = R"({"items":[
            {"name":"a","args":["-v","x"],"labels":{"app":"web","tier":"front"},"ports":[{"containerPort":80}]},
            {"name":"b","args":["-v","x"],"labels":{"app":"web","tier":"front"},"ports":[{"containerPort":80}]},
            {"name":"c","args":["-v","y"],"labels":{"app":"web","tierx":"front"},"ports":[{"containerPort":81}]},
            {"name":"d","args":["x","-v"],"labels":{"app":"web"},"ports":[{"containerPort":80,"protocol":"TCP"}]},
            {"name":"e","ports":[{"containerPort":"80"}]},
            {"name":"f","ports":[{"containerPort":"80"}]}]})";
        auto document = Document::parse(json);
        QVERIFY(document);
        QList<Container> read;
        QStringList errors;
        // Items are decoded one at a time, so a bad one ends up in errors and the others are still
        // read: four containers and two errors.
        document->root().member("items")->forEachElement([&](qsizetype, const Value &item) {
            auto container = decode<Container>(item);
            if (container)
                read << *container;
            else
                errors << container.error().description();
        });
        QCOMPARE(read.size(), 4);
        const Container &a = read[0], &b = read[1], &c = read[2], &d = read[3];
        QVERIFY(a.args->isSharedWith(*b.args));
        QVERIFY(a.labels->isSharedWith(*b.labels));
        QVERIFY(a.ports->isSharedWith(*b.ports));
        // The copies made for this list share their data with c and d, so checking them is as good
        // as checking the originals.
        for (const Container &other : {c, d}) {
            QVERIFY(!a.args->isSharedWith(*other.args));
            QVERIFY(!a.labels->isSharedWith(*other.labels));
            QVERIFY(!a.ports->isSharedWith(*other.ports));
        }
        QCOMPARE(*c.args, QStringList({"-v", "y"}));
        QCOMPARE(c.labels->keys(), QStringList({"app", "tierx"}));
        QCOMPARE(c.ports->first().containerPort, 81);
        QCOMPARE(*d.args, QStringList({"x", "-v"}));
        QCOMPARE(d.ports->first().protocol, QStringLiteral("TCP"));
        // A copy changed later leaves the others as they were.
        read[1].labels->insert("tier", "back");
        QCOMPARE(a.labels->value("tier"), QStringLiteral("front"));
        // The path starts at ports and names no item, because each item is decoded as a root of
        // its own.
        const QString mismatch =
            "Type mismatch for Int64: Expected to decode Int64 but found a string instead. @ ports[0].containerPort";
        QCOMPARE(errors, QStringList({mismatch, mismatch}));

        // Documents read through one pool share small values as they share short texts.
        TextPool pool;
        const auto labelsOf = [&pool](const QByteArray &text) {
            auto pooled = Document::parseInPlace(QByteArray(text), pool);
            return decode<Container>(pooled->root()).value().labels.value();
        };
        const QByteArray pod = R"({"name":"p","labels":{"app":"web","tier":"front"}})";
        // Two separate documents, so the map can be the same only through the pool that both were
        // read with.
        QVERIFY(labelsOf(pod).isSharedWith(labelsOf(pod)));
    }
    // A shared list whose records hold shared values of their own is shared whole, and each
    // value inside it is shared with its equals elsewhere, whatever it sits in.
    void nestedEqualValuesShareAtEveryLevel()
    {
        // The third container differs from the others in its name alone. That keeps its list from
        // being shared as a whole, while the arguments and labels inside it still can be.
        const Document document = parsed(R"({"items":[
            {"containers":[{"name":"a","args":["-v"],"labels":{"app":"web"}}]},
            {"containers":[{"name":"a","args":["-v"],"labels":{"app":"web"}}]},
            {"containers":[{"name":"b","args":["-v"],"labels":{"app":"web"}}]}]})");
        QList<Spec> specs;
        document.root().member("items")->forEachElement(
            [&](qsizetype, const Value &item) { specs << decode<Spec>(item).value(); });
        QCOMPARE(specs.size(), 3);
        QVERIFY(specs[0].containers->isSharedWith(*specs[1].containers));
        QVERIFY(!specs[0].containers->isSharedWith(*specs[2].containers));
        const Container &first = specs[0].containers->first(), &other = specs[2].containers->first();
        QCOMPARE(other.name, QStringLiteral("b"));
        QCOMPARE(*other.args, QStringList({"-v"}));
        QVERIFY(other.args->isSharedWith(*first.args));
        QVERIFY(other.labels->isSharedWith(*first.labels));
    }
    // A side record's fields are read from the object itself; it is made only when one of
    // them is there, fails the object where one does not read, and is written back in place.
    void sideFieldsReadFromTheObjectItself_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("side");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("none") << QByteArray(R"({"name":"n"})") << false << QString() << QByteArray(R"({"name":"n"})");
        // A null counts as not there: it makes no side record, and the key is not written back.
        QTest::newRow("null") << QByteArray(R"({"name":"n","hostname":null})") << false << QString()
                              << QByteArray(R"({"name":"n"})");
        QTest::newRow("one") << QByteArray(R"({"args":["-v"],"name":"n"})") << true << QString()
                             << QByteArray(R"({"args":["-v"],"name":"n"})");
        QTest::newRow("both") << QByteArray(R"({"hostname":"h","args":[],"name":"n"})") << true << QString()
                              << QByteArray(R"({"args":[],"hostname":"h","name":"n"})");
        // The path is args alone, with no step for the side record. The columns side and written
        // play no part in this row, since the test returns once the path matches.
        QTest::newRow("wrong type") << QByteArray(R"({"name":"n","args":"x"})") << false << QStringLiteral("args")
                                    << QByteArray();
    }
    void sideFieldsReadFromTheObjectItself()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, side);
        QFETCH(QString, failure);
        QFETCH(QByteArray, written);
        const Document document = parsed(json);
        const auto node = decode<Node>(document.root());
        if (!failure.isEmpty()) {
            QVERIFY(!node);
            QCOMPARE(node.error().pathText(), failure);
            return;
        }
        QVERIFY(node);
        QCOMPARE(node->name, QStringLiteral("n"));
        QCOMPARE(node->seldom.has_value(), side);
        QCOMPARE(compact(toJson(*node)), written);
    }

    // Nested records and lists of records kept behind one pointer: equal ones of a document
    // share it, lists equal in what their records keep share it though their objects differ
    // in members left out, anything kept that differs (a text, one absent, an order) is its
    // own, and writing through one copy leaves the others as they were.
    void recordsEqualInWhatTheyKeepShareOneCopy()
    {
        // The first two differ only in their times, which the records do not keep. After that the
        // waiting reason and a message change, the message moves to the other condition, the order
        // is swapped, and in the last one the type is Readym. That is Ready and m run together, so
        // a comparison that ignored where one text ends would take it for the first list.
        const QByteArray json = R"({"items":[
            {"name":"a","waiting":{"reason":"Back"},"conditions":[{"type":"Ready","message":"m","time":"1"},{"type":"Up"}]},
            {"name":"b","waiting":{"reason":"Back"},"conditions":[{"type":"Ready","message":"m","time":"2"},{"type":"Up"}]},
            {"name":"c","waiting":{"reason":"Pull"},"conditions":[{"type":"Ready","message":"n","time":"1"},{"type":"Up"}]},
            {"name":"d","waiting":{},"conditions":[{"type":"Ready","time":"1"},{"type":"Up","message":"m"}]},
            {"name":"e","conditions":[{"type":"Up"},{"type":"Ready","message":"m"}]},
            {"name":"f","conditions":[{"type":"Readym"},{"type":"Up"}]}]})";
        auto document = Document::parse(json);
        QVERIFY(document);
        QList<Status> read;
        document->root().member("items")->forEachElement(
            [&](qsizetype, const Value &item) { read << decode<Status>(item).value(); });
        QCOMPARE(read.size(), 6);
        const Status &a = read[0], &b = read[1];
        QVERIFY(a.waiting.sharesWith(b.waiting));
        QVERIFY(a.conditions->isSharedWith(*b.conditions));
        // From the third on nothing may be shared with the first. The last two have no waiting at
        // all, and an empty pointer must not count as sharing either.
        for (qsizetype i = 2; i < read.size(); ++i) {
            QVERIFY2(!a.conditions->isSharedWith(*read[i].conditions), qPrintable(*read[i].name));
            QVERIFY2(!a.waiting.sharesWith(read[i].waiting), qPrintable(*read[i].name));
        }
        QCOMPARE(read[2].waiting->reason, QStringLiteral("Pull"));
        QCOMPARE(read[2].conditions->first().message, QStringLiteral("n"));
        // An empty object still makes a record, only with no reason in it, unlike the absent key
        // checked a few lines below, which leaves the pointer empty.
        QVERIFY(read[3].waiting && !read[3].waiting->reason);
        QCOMPARE(read[3].conditions->first().message, std::nullopt);
        QCOMPARE(read[3].conditions->last().message, QStringLiteral("m"));
        QVERIFY(!read[4].waiting);
        QCOMPARE(read[4].conditions->first().type, QStringLiteral("Up"));
        QCOMPARE(read[5].conditions->first().type, QStringLiteral("Readym"));
        QCOMPARE(read[5].conditions->first().message, std::nullopt);

        // Both pointers lead to one record up to here, so writing has to give this status a copy
        // of its own first; otherwise the first status would change as well.
        read[1].waiting->reason = QStringLiteral("Changed");
        QCOMPARE(a.waiting->reason, QStringLiteral("Back"));
        QCOMPARE(read[1].waiting->reason, QStringLiteral("Changed"));
        // The times from the document are gone, because the condition record has no field for
        // them.
        QCOMPARE(compact(toJson(a)),
                 QByteArray(R"({"conditions":[{"message":"m","type":"Ready"},{"type":"Up"}],"name":"a","waiting":{"reason":"Back"}})"));
    }

    // A record decoded again whose conditions changed only in their times is not the one it
    // replaces: it keeps its own times and takes over the conditions they share.
    void timesKeptApartTellRecordsApart()
    {
        const auto read = [](const char *time) {
            QByteArray json = R"({"status":{"conditions":[{"type":"Ready","time":"TIME"},{"type":"Up"}]}})";
            // replace tells upper from lower case, so it fills in TIME and leaves the key time
            // alone.
            auto document = Document::parse(json.replace("TIME", time));
            return decode<TimedHolder>(document->root()).value();
        };
        const TimedHolder held = read("2026-01-01T08:00:00Z");
        TimedHolder fresh = read("2026-01-01T08:00:01Z");
        // The first entry is 08:00:00 UTC on the first day of 2026 in seconds since the epoch; the
        // second condition carries no time.
        QCOMPARE(held.status->times, QList<qint64>({1767254400, noTime}));
        QVERIFY(!held.status->conditions->first().time);
        // False because the times are one second apart. The call still has an effect: afterwards
        // fresh uses the conditions of held while keeping its own status and times.
        QVERIFY(!shareEqualParts(fresh, held));
        QVERIFY(!fresh.status.sharesWith(held.status));
        QVERIFY(fresh.status->conditions->isSharedWith(*held.status->conditions));
        // The condition no longer holds the time text, so it has to be written from the number
        // kept beside it, and in the form it came in.
        QCOMPARE(compact(toJson(fresh)),
                 QByteArray(R"({"status":{"conditions":[{"time":"2026-01-01T08:00:01Z","type":"Ready"},{"type":"Up"}]}})"));

        TimedHolder same = read("2026-01-01T08:00:00Z");
        // True means that nothing differs, and the status just decoded has been replaced by the
        // one held already holds.
        QVERIFY(shareEqualParts(same, held));
        QVERIFY(same.status.sharesWith(held.status));
    }

    // A text kept as its part before a digest and the digest's bytes reads back exactly as it
    // came, whether it ends in a digest or only nearly does; read from JSON or made from a
    // QString it is the same value, and it tells apart what differs in the digest alone.
    void digestTextsReadBackExactly_data()
    {
        // 16 digits repeated four times give 64, the length of a SHA-256 digest in hexadecimal.
        const QString hex = QStringLiteral("0123456789abcdef").repeated(4);
        QTest::addColumn<QString>("text");
        QTest::newRow("image with digest") << "registry.example.org/app@sha256:" + hex;
        QTest::newRow("bare digest") << "sha256:" + hex;
        // As bytes this is 16 times 0x00 followed by 16 times 0xff, so zero bytes must not end the
        // digest and high ones must not turn negative when it is read back.
        QTest::newRow("lowest and highest bytes") << "a@sha256:" + QString(32, u'0') + QString(32, u'f');
        QTest::newRow("non-ASCII before the digest") << QStringLiteral("régistry/ünïcode@sha256:") + hex;
        // Kept as bytes, these digits would come back in lower case. This row and those after it
        // only resemble a full digest, and each has to return unchanged.
        QTest::newRow("upper-case digits") << "x@sha256:" + hex.toUpper();
        QTest::newRow("one digit short") << "x@sha256:" + hex.left(63);
        QTest::newRow("one digit more") << "x@sha256:" + hex + u'0';
        QTest::newRow("other algorithm") << "x@sha512:" + hex;
        QTest::newRow("digits without algorithm") << "x@" + hex;
        QTest::newRow("short digest") << QStringLiteral("docker.io/library/nginx@sha256:ab");
        QTest::newRow("tag only") << QStringLiteral("nginx:1.25");
        QTest::newRow("empty") << QString();
    }
    void digestTextsReadBackExactly()
    {
        QFETCH(QString, text);
        const QJsonObject object{{"id", text}};
        const Document document = parsed(QJsonDocument(object).toJson(QJsonDocument::Compact));
        const auto image = decode<Image>(document.root());
        QVERIFY(image && image->id);
        QCOMPARE(image->id->toString(), text);
        QCOMPARE(compact(toJson(*image)), compact(object));
        // Compares a value read from JSON with one made from a QString, so both ways have to split
        // the text in the same manner.
        QVERIFY(*image->id == DigestText(text));
        QCOMPARE(DigestText(text).toString(), text);

        // Changes the last character only: a 1 becomes 2, anything else becomes 1. A digest ending
        // in ef then ends in e1, which is still well formed, so the two values differ in a single
        // byte of the digest.
        const QString otherDigest = text.left(text.size() - 1) + (text.endsWith(u'1') ? u'2' : u'1');
        QVERIFY(!(DigestText(otherDigest) == *image->id));
    }
    void digestTextOfAnotherTypeFailsWithItsPath()
    {
        const auto image = decode<Image>(parsed(R"({"id":7})").root());
        QVERIFY(!image);
        QCOMPARE(image.error().pathText(), QStringLiteral("id"));
        QCOMPARE(image.error().kind, DecodeError::Kind::typeMismatch);
        // Null is not a wrong type: the image reads, and its id is empty.
        QVERIFY(!decode<Image>(parsed(R"({"id":null})").root())->id);
    }
};

// The include below brings in what moc generates for the class, which is needed because a Q_OBJECT
// class is declared in a source file here and not in a header.
OBRE_TEST(JsonReaderTest)
#include "JsonReaderTest.moc"
