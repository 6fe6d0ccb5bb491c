/*
 * Drives the address bar model from opening edit mode to typing, key selection, commit and cancel,
 * with lookups that stay pending until the test answers them. The fixture wires a fake completion
 * source and a navigation recorder into one model, so a test can count requests, see which were
 * cancelled and read where the bar went. Checks made straight after a call prove something
 * happened synchronously; answers and delayed requests need the event loop, so those are polled
 * for or waited out. Requests are addressed by their position since the fixture was built.
 */
#include "app/AddressBarModel.h"
#include "TestRegistry.h"

#include <QPromise>
#include <QTest>

#include <memory>

using namespace obre;

namespace {

// Upper bound for polled conditions. A passing check returns as soon as its condition holds, so
// the size of this value costs time only when something fails.
constexpr int hangDeadlineMs = 120000;

// A completion source the test answers by hand; it remembers every request and whether the
// bar gave it up.
struct FakeCompleter {
    // The promise sits behind a shared pointer because QPromise can only be moved, while the list
    // entry and the code that returns the future both need it.
    struct Request {
        QString directory;
        std::shared_ptr<QPromise<QList<RemotePathSuggestion>>> promise;
        // A future taken from the promise shares state with the one handed to the model, so a
        // cancel made there is visible here.
        bool cancelled() const { return promise->future().isCanceled(); }
    };
    QList<Request> requests;

    // The returned function captures this object by address, so the completer must stay in place
    // for as long as the model may call it.
    AddressBarModel::Completer function()
    {
        return [this](const QString &directory) {
            auto promise = std::make_shared<QPromise<QList<RemotePathSuggestion>>>();
            // Started but not finished: the lookup counts as running until answer() completes it.
            promise->start();
            requests.append({directory, promise});
            return promise->future();
        };
    }
    // Completes one request by its position in asking order. Each path is the requested directory,
    // the name and a slash, so "/var/log/" with "apt" gives "/var/log/apt/"; the directory must
    // already end in a slash. Use it once per request, since it finishes the promise.
    void answer(qsizetype index, const QStringList &names)
    {
        QList<RemotePathSuggestion> list;
        for (const QString &name : names)
            list.append({name, requests[index].directory + name + '/', true});
        requests[index].promise->addResult(list);
        requests[index].promise->finish();
    }
};

QStringList names(const AddressBarModel &bar)
{
    QStringList out;
    for (const RemotePathSuggestion &s : bar.suggestions())
        out << s.name;
    return out;
}

// The completer is declared before the model so that it is destroyed after it. Both callbacks hold
// addresses inside this object, so it must not be copied or moved.
struct Bar {
    FakeCompleter completer;
    AddressBarModel model;
    QStringList navigated;
    explicit Bar(std::optional<QString> path = QString("/var/log"))
    {
        model.setCompleter(completer.function());
        model.onNavigate = [this](const QString &p) { navigated << p; };
        model.setTarget(true, path);
    }
    // Waits for the total number of requests since construction, not for that many new ones.
    void settle(qsizetype requests) { QTRY_COMPARE_WITH_TIMEOUT(completer.requests.size(), requests, hangDeadlineMs); }
};

} // namespace

// The address bar's edit mode against a completion source answered by hand.
class AddressBarModelTest : public QObject {
    Q_OBJECT
private slots:
    void pathValidation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("absolute") << "/var/www/it's" << true;
        QTest::newRow("home") << "~/src" << true;
        QTest::newRow("relative dot") << "./x" << true;
        QTest::newRow("no leading slash") << "etc" << false;
        QTest::newRow("semicolon") << "/tmp;rm" << false;
        QTest::newRow("pipe") << "/a|b" << false;
        QTest::newRow("redirect") << "/a>b" << false;
        QTest::newRow("input") << "/a<b" << false;
        QTest::newRow("ampersand") << "/a&" << false;
        QTest::newRow("backtick") << "/a`id`" << false;
        QTest::newRow("command substitution") << "/a$(id)" << false;
        QTest::newRow("variable braces") << "/a${HOME}" << false;
        // A dollar sign alone is accepted; only the "$(" and "${" forms are refused.
        QTest::newRow("plain dollar") << "/a$HOME" << true;
        QTest::newRow("line feed") << "/a\nb" << false;
        QTest::newRow("carriage return") << "/a\rb" << false;
        QTest::newRow("escape") << "/a\x1b[2J" << false;
        QTest::newRow("tab") << "/a\tb" << false;
        QTest::newRow("delete") << "/a\x7f" << false;
        // Built from a QChar because a lone 0x9b byte in a narrow literal is not valid UTF-8 and
        // would not decode to this character.
        QTest::newRow("C1 control") << QString("/a") + QChar(0x9b) << false;
        QTest::newRow("bidi override") << QString("/a") + QChar(0x202e) << false;
        QTest::newRow("unicode name") << "/srv/données" << true;
    }

    void pathValidation()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // No error means valid. A failed comparison returns here, so the dereference below runs
        // only when an error is present.
        QCOMPARE(!AddressBarModel::pathValidationError(text).has_value(), valid);
        if (!valid)
            QCOMPARE(*AddressBarModel::pathValidationError(text), QString("Invalid path"));
    }

    void beginEditingListsTheCurrentDirectoryAtOnce()
    {
        Bar bar;
        bar.model.beginEditing();
        QVERIFY(bar.model.isEditing());
        // The slash added to "/var/log" makes the text name the directory's contents rather than
        // the entry "log" inside "/var".
        QCOMPARE(bar.model.editText(), QString("/var/log/"));
        QCOMPARE(bar.completer.requests.size(), 1); // no delay
        QCOMPARE(bar.completer.requests[0].directory, QString("/var/log/"));
        QVERIFY(bar.model.isFetching());
        bar.completer.answer(0, {"nginx", "apt"});
        QTRY_VERIFY_WITH_TIMEOUT(!bar.model.isFetching(), hangDeadlineMs);
        // Rows keep the order in which the completer delivered them; they are not sorted.
        QCOMPARE(names(bar.model), (QStringList{"nginx", "apt"}));

        Bar noPath{std::nullopt};
        noPath.model.beginEditing();
        QCOMPARE(noPath.model.editText(), QString("/"));

        Bar readOnly;
        // Replaces the target set by the constructor. With false as the first argument,
        // beginEditing() has no effect and asks for nothing.
        readOnly.model.setTarget(false, QString("/x"));
        readOnly.model.beginEditing();
        QVERIFY(!readOnly.model.isEditing());
        QVERIFY(readOnly.completer.requests.isEmpty());
    }

    // A burst of typing waits, then makes one request; each keystroke gives up the lookup
    // before it; narrowing within a listed directory asks nothing.
    void debounceCancellationAndCache()
    {
        Bar bar;
        bar.model.beginEditing();
        bar.model.setEditText("/u");
        QVERIFY(bar.completer.requests[0].cancelled());
        bar.model.setEditText("/us");
        bar.model.setEditText("/usr/");
        QCOMPARE(bar.completer.requests.size(), 1); // waiting for the typing pause
        bar.settle(2);
        QCOMPARE(bar.completer.requests[1].directory, QString("/usr/"));
        bar.completer.answer(1, {"local", "Lib", "bin", "lost"});
        QTRY_COMPARE_WITH_TIMEOUT(names(bar.model).size(), 4, hangDeadlineMs);

        bar.model.setEditText("/usr/lo");
        QVERIFY(!bar.model.isFetching());
        // The prefix "lo" keeps "local" and "lost" out of the four names. Below, "L" also brings
        // in "Lib", because matching ignores case.
        QCOMPARE(names(bar.model), (QStringList{"local", "lost"}));
        bar.model.setEditText("/usr/L");
        QCOMPARE(names(bar.model), (QStringList{"local", "Lib", "lost"}));
        bar.model.setEditText("/usr/");
        QCOMPARE(names(bar.model).size(), 4);
        // Waits well past the typing delay, so a request that was merely postponed would show up
        // in the count.
        QTest::qWait(AddressBarModel::typingDelayMs * 3);
        QCOMPARE(bar.completer.requests.size(), 2);

        // A late answer to a lookup given up is dropped.
        bar.model.setEditText("/opt/");
        // The "/opt/" lookup must have gone out before the next edit; otherwise the typing delay
        // would merge both edits and leave nothing to cancel.
        bar.settle(3);
        bar.model.setEditText("/srv/");
        bar.settle(4);
        QVERIFY(bar.completer.requests[2].cancelled());
        bar.completer.answer(2, {"stale"});
        bar.completer.answer(3, {"www"});
        QTRY_COMPARE_WITH_TIMEOUT(names(bar.model), QStringList{"www"}, hangDeadlineMs);

        // A single component is looked up in "/" with the whole text as the prefix.
        bar.model.setEditText("~");
        bar.settle(5);
        QCOMPARE(bar.completer.requests[4].directory, QString("/"));
    }

    void invalidTextShowsTheMessageAndAsksNothing()
    {
        Bar bar;
        bar.model.beginEditing();
        // A listing is loaded first, so the empty suggestions below result from the invalid text
        // and not from a bar that never had rows.
        bar.completer.answer(0, {"a"});
        QTRY_COMPARE_WITH_TIMEOUT(names(bar.model).size(), 1, hangDeadlineMs);
        for (const QString &text : {QString("etc"), QString("/tmp;ls"), QString("/x$(id)")}) {
            bar.model.setEditText(text);
            QCOMPARE(bar.model.invalidPathFeedback(), std::optional<QString>("Invalid path"));
            QVERIFY(bar.model.suggestions().isEmpty());
            QVERIFY(bar.model.showsDropdown());
        }
        QTest::qWait(AddressBarModel::typingDelayMs * 3);
        QCOMPARE(bar.completer.requests.size(), 1);
        // Commit is refused for invalid text: the bar stays in edit mode and navigates nowhere.
        bar.model.commitEditing();
        QVERIFY(bar.model.isEditing());
        QVERIFY(bar.navigated.isEmpty());

        // Empty text is valid, so the message goes away, and the dropdown closes with it.
        bar.model.setEditText("");
        QVERIFY(!bar.model.showsDropdown());
        QVERIFY(!bar.model.invalidPathFeedback());
    }

    void keyboardSelectionCompletionAndCommit()
    {
        Bar bar;
        bar.model.beginEditing();
        QVERIFY(!bar.model.moveDown()); // nothing listed yet: passed on
        bar.completer.answer(0, {"apt", "nginx"});
        QTRY_COMPARE_WITH_TIMEOUT(names(bar.model).size(), 2, hangDeadlineMs);
        QVERIFY(!bar.model.moveUp());
        // Three steps down over two rows go from none to 0, to 1, and stay at 1; the key still
        // counts as handled at the end. Two steps up then lead back through 0 to no selection.
        QVERIFY(bar.model.moveDown());
        QVERIFY(bar.model.moveDown());
        QVERIFY(bar.model.moveDown());
        QCOMPARE(bar.model.selectedIndex(), std::optional<qsizetype>(1));
        QVERIFY(bar.model.moveUp());
        QVERIFY(bar.model.moveUp());
        QCOMPARE(bar.model.selectedIndex(), std::nullopt);

        // Tab completes to the first row and lists it at once; Return goes there.
        bar.model.tab();
        QCOMPARE(bar.model.editText(), QString("/var/log/apt/"));
        QCOMPARE(bar.completer.requests.last().directory, QString("/var/log/apt/"));
        bar.model.commitEditing();
        QCOMPARE(bar.navigated, QStringList{"/var/log/apt/"});
        QVERIFY(!bar.model.isEditing());

        // Return with a row selected takes the row even when the text differs.
        bar.model.beginEditing();
        bar.completer.answer(bar.completer.requests.size() - 1, {"apt", "nginx"});
        QTRY_COMPARE_WITH_TIMEOUT(names(bar.model).size(), 2, hangDeadlineMs);
        // Narrows the list to one row. Selecting it makes commit go to "/var/log/nginx/" instead
        // of the typed "/var/log/n".
        bar.model.setEditText("/var/log/n");
        QCOMPARE(names(bar.model), QStringList{"nginx"});
        bar.model.moveDown();
        bar.model.commitEditing();
        QCOMPARE(bar.navigated.last(), QString("/var/log/nginx/"));

        // A clicked row completes without navigating; an empty Return leaves edit mode.
        bar.model.beginEditing();
        bar.model.selectSuggestion("/var/log/nginx/");
        QCOMPARE(bar.model.editText(), QString("/var/log/nginx/"));
        // Still the two earlier commits, so completing a row added no navigation.
        QCOMPARE(bar.navigated.size(), 2);
        // Blanks trim to nothing, which commit treats as empty.
        bar.model.setEditText("  ");
        bar.model.commitEditing();
        QVERIFY(!bar.model.isEditing());
        QCOMPARE(bar.navigated.size(), 2);
        // A typed path goes out trimmed, as typed.
        bar.model.beginEditing();
        bar.model.setEditText("  /srv/it's  ");
        bar.model.commitEditing();
        QCOMPARE(bar.navigated.last(), QString("/srv/it's"));
    }

    // Tab with nothing listed asks at once for the typed text's folder, without the typing delay.
    void tabWithNothingListedAsksAtOnce()
    {
        Bar bar;
        bar.model.beginEditing();
        bar.model.setEditText("/etc/ss");
        bar.model.tab();
        // Checked without waiting: one request from opening the bar and one from Tab.
        QCOMPARE(bar.completer.requests.size(), 2);
        QCOMPARE(bar.completer.requests.last().directory, QString("/etc/"));
    }

    void escapeDropsTheLookupAndKeepsTheText()
    {
        Bar bar;
        bar.model.beginEditing();
        bar.model.setEditText("/etc/");
        bar.model.cancelEditing();
        QVERIFY(!bar.model.isEditing());
        QVERIFY(!bar.model.isFetching());
        QVERIFY(bar.completer.requests[0].cancelled());
        QCOMPARE(bar.model.editText(), QString("/etc/"));
        // The edit to "/etc/" had a delayed lookup due. Waiting past the delay shows that
        // cancelling dropped it too, not just the one already running.
        QTest::qWait(AddressBarModel::typingDelayMs * 3);
        QCOMPARE(bar.completer.requests.size(), 1);
    }

    // The expected directory is the trimmed text up to and including its last slash, or "/" when
    // there is none: "/usr/lo" gives "/usr/", and "~" gives "/".
    void dropdownDirectory_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("directory");
        QTest::newRow("empty") << ""
                               << "/";
        QTest::newRow("directory") << "/usr/"
                                   << "/usr/";
        QTest::newRow("partial name") << "/usr/lo"
                                      << "/usr/";
        QTest::newRow("top level partial") << "/us"
                                           << "/";
        QTest::newRow("single component") << "~"
                                          << "/";
        QTest::newRow("white space and a line break around") << "  /usr/lo\n"
                                                              << "/usr/";
    }

    void dropdownDirectory()
    {
        QFETCH(QString, text);
        QFETCH(QString, directory);
        QCOMPARE(AddressBarModel::dropdownDirectory(text), directory);
    }
};

OBRE_TEST(AddressBarModelTest)
#include "AddressBarModelTest.moc"
