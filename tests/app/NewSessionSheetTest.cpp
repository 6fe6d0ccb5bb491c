/*
 * Drives the session form and its Kubernetes import pane through real widgets, with simulated
 * clicks and keys, then reads the outcome back from the app state, the inventory file on disk or a
 * rendered picture. Most cases build a ContentView, raise the sheet through the navigation state
 * and look widgets up by object name, while the smaller ones construct the sheet or the import
 * pane alone with stub callbacks. The form replaces its widgets when it is built again, so lookups
 * are repeated after a change, and results that arrive on a later turn of the event loop are
 * polled. The confirmation answers and the Kubernetes store are shared by the whole process, and
 * the case that uses them sets them up and puts the store back.
 */
#include "newsession/ui/NewSessionSheet.h"
#include "newsession/ui/InlineKubernetesImport.h"
#include "AppTestSupport.h"
#include "ClippedWidgets.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "activity/HistoryStore.h"
#include "app/ui/ContentView.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/store/KubernetesStore.h"
#include "model/StorageManager.h"
#include "model/TunnelsStore.h"
#include "model/ui/TypedConfirmationDialog.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Symbols.h"
#include "terminal/TerminalLaunch.h"

#include <QApplication>
#include <QCoroTask>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace obre;

// The new-session form inside the window: what it saves reaches the inventory file.
class NewSessionSheetTest : public QObject {
    Q_OBJECT

    static std::unique_ptr<ContentView> makeView()
    {
        // The window is really shown, because focus, visibility and layout are checked on it. The
        // caller owns the view and reaches the state through view->appState(), so a guard that
        // touches that state has to be declared after the view: locals are destroyed in reverse
        // order, and the guard then runs first.
        auto view = std::make_unique<ContentView>(apptest::makeAppState(), nullptr, ContentView::Options{});
        view->resize(1200, 800);
        view->show();
        return view;
    }

    // Null while no sheet is open. A closed sheet stays findable until its deferred deletion runs,
    // so several tests send the DeferredDelete events before they open a second one.
    static NewSessionSheet *sheet(ContentView &view) { return view.findChild<NewSessionSheet *>(); }

    // The visible widget of that name now, without waiting for one.
    template<typename T>
    static T *shownPart(ContentView &view, const QString &name)
    {
        // Visibility is judged relative to the sheet, not to the screen, so widgets hidden by the
        // form itself are left out. Without a sheet the loop runs over an empty list and the
        // result is null; if several widgets match, the last one found wins.
        NewSessionSheet *s = sheet(view);
        T *visible = nullptr;
        for (T *found : s ? s->findChildren<T *>(name) : QList<T *>())
            if (found->isVisibleTo(s))
                visible = found;
        return visible;
    }

    // Returns at once, without running the event loop, if a match already shows; otherwise it
    // polls for up to 60 seconds and gives null in the end. The pointer is good until the form is
    // next built, so a caller that keeps one across a change looks it up again.
    template<typename T>
    static T *part(ContentView &view, const QString &name)
    {
        // A rebuilt form leaves its old widgets hidden until the event loop deletes them, and
        // shows its new ones on the loop's next turn: wait for the visible one.
        T *visible = nullptr;
        (void)QTest::qWaitFor([&] { return (visible = shownPart<T>(view, name)) != nullptr; }, 60000);
        return visible;
    }

    // Reads the inventory from disk on each call, so it shows what has been written and not what
    // is in memory. A file that is missing or does not parse gives an empty array, which a polling
    // caller takes as "not saved yet".
    static QJsonArray savedSessions()
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/OBRE/"
            + StorageManager::defaultFileName;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("sessions").toArray();
    }

    // Gives the first entry of that name, or an empty object. A field of an empty object reads as
    // an empty string or 0, so a polling check can compare a field directly before the entry has
    // reached the file.
    static QJsonObject savedSession(const QString &name)
    {
        for (const QJsonValue &value : savedSessions())
            if (value.toObject().value("name").toString() == name)
                return value.toObject();
        return {};
    }

    // Pictures are taken when OBRE_SHOTS_DIR names a folder. The QVERIFY returns from this helper
    // alone: a picture that cannot be saved marks the test as failed, yet the calling test runs
    // on.
    static void grab(ContentView &view, const QString &file)
    {
        const QString folder = qEnvironmentVariable("OBRE_SHOTS_DIR");
        if (folder.isEmpty())
            return;
        QCoreApplication::processEvents();
        QVERIFY(sheet(view)->grab().save(QDir(folder).filePath(file)));
    }

    // Returned by reference so that a test can assign to the call, as in allowPlugIn() = true. The
    // value lives as long as the process and starts as a refusal, so a test sets it before the
    // import it is meant for.
    static bool &allowPlugIn()
    {
        static bool allow = false;
        return allow;
    }
    // The command lines put to answerPlugIn since the last clear(). The list is shared by the
    // process, so a test that compares it as a whole has to clear it first.
    static QStringList &pluginsAsked()
    {
        static QStringList asked;
        return asked;
    }
    // Plays the user who is asked about a credential plug-in. The question is recorded before the
    // answer is given, so a refusal leaves a trace too: the command aws with the arguments eks and
    // get-token is kept as "aws eks get-token". With no co_await inside, the coroutine finishes
    // without suspending.
    static QCoro::Task<bool> answerPlugIn(QString command, QStringList args)
    {
        pluginsAsked() << (QStringList{command} + args).join(' ');
        const bool allow = allowPlugIn();
        co_return allow;
    }

private slots:
    // What the sheet offers by mode: a new session the four remote kinds and Kubernetes, an
    // edited one its four kinds only, a Local one no kind at all. Only a new sheet takes the
    // environment proposed for it; an edited one leaves the proposal waiting.
    void kindsAndProposalByMode()
    {
        auto state = apptest::makeAppState();
        // Names come in the order findChildren gives them, so the comparisons below fix the order
        // of the cards as well as their set. The sheets here are not shown on screen, which
        // isVisibleTo allows for.
        const auto cards = [](NewSessionSheet &sheet) {
            QStringList names;
            for (QPushButton *card : sheet.findChildren<QPushButton *>())
                if ((card->objectName().startsWith("kind.") || card->objectName() == "kubernetes")
                    && card->isVisibleTo(&sheet))
                    names << card->objectName();
            return names;
        };
        const QStringList remote{"kind.ssh", "kind.web", "kind.telnet", "kind.rdp"};
        Session edited = apptest::sshSession("api", "api.example", 22, "ops");
        // Staging and #123456 differ from the proposed PROD and its colour, so a sheet that took
        // the proposal for an edited session would fail both comparisons below.
        edited.environment = EnvironmentID::staging;
        edited.colorHex = "#123456";
        state->navigation().request(NewSessionInEnvironment{EnvironmentID::prod});
        {
            NewSessionSheet sheet(*state, edited, [] {});
            QCOMPARE(cards(sheet), remote);
            QCOMPARE(sheet.form().environment, EnvironmentID::staging);
            QCOMPARE(sheet.form().colorHex, QString("#123456"));
        }
        QVERIFY(state->navigation().isWaiting<NewSessionInEnvironment>());
        {
            NewSessionSheet sheet(*state, std::nullopt, [] {});
            QCOMPARE(cards(sheet), remote + QStringList{"kubernetes"});
            QCOMPARE(sheet.form().environment, EnvironmentID::prod);
            // Taking the proposed environment brings its colour along, where the edited session
            // above kept the colour it was stored with.
            QCOMPARE(sheet.form().colorHex, QString("#E74C3C"));
        }
        QVERIFY(!state->navigation().isWaiting<NewSessionInEnvironment>());
        Session local = edited;
        local.type = SessionType::local;
        NewSessionSheet sheet(*state, local, [] {});
        QVERIFY(cards(sheet).isEmpty());
        // The local session was copied from the staging one, environment included, so the badge
        // reading LOCAL shows that the session type takes precedence over the environment here.
        QCOMPARE(sheet.findChild<QLabel *>("badge")->text(), QString("LOCAL"));
    }

    // A sheet shown by a presenter that gives no close action closes itself.
    void withoutOnCloseTheSheetClosesItself()
    {
        auto state = apptest::makeAppState();
        // A default-constructed std::function tests as false, unlike the empty lambda the other
        // cases pass, which is callable and merely does nothing.
        NewSessionSheet sheet(*state, std::nullopt, std::function<void()>());
        sheet.show();
        // The window has to be on screen before the click; otherwise the check for an invisible
        // sheet would pass without the close button having done anything.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        sheet.findChild<QToolButton *>("close")->click();
        QTRY_VERIFY(!sheet.isVisible());
    }

    // A kind card sets the kind's port, even over a port typed for it; the header follows the
    // kind, and an environment card clears the subgroup choice, keeping the colour when it is
    // the selected one.
    void kindAndEnvironmentCards()
    {
        auto state = apptest::makeAppState();
        NewSessionSheet sheet(*state, std::nullopt, [] {});
        // The first parameter is a typed null pointer that lets the compiler deduce the widget
        // type, since a lambda's template argument cannot be written in a plain call. Gives null
        // if no match shows, so the text and click helpers expect the named widget to be on show.
        const auto live = [&sheet]<typename T>(T *, const QString &name) -> T * {
            for (T *child : sheet.findChildren<T *>(name))
                if (child->isVisibleTo(&sheet))
                    return child;
            return nullptr;
        };
        const auto text = [&](const QString &name) { return live((QLabel *)nullptr, name)->text(); };
        const auto click = [&](const QString &name) { live((QPushButton *)nullptr, name)->click(); };
        QCOMPARE(text("headerTitle"), QString("New Session"));
        QCOMPARE(text("headerSubtitle"), QString("SSH Connection"));
        QCOMPARE(text("badge"), QString("DEV"));
        {
            // A capsule around its text, not a box as tall as the header's tile.
            NewSessionSheet shown(*state, std::nullopt, [] {});
            shown.resize(520, 720);
            shown.show();
            QLabel *badge = shown.findChild<QLabel *>("badge");
            QTRY_VERIFY(badge->isVisible());
            const int height = badge->height();
            // The lower bound is what the text needs, the upper one keeps the badge from
            // stretching with the header row. The real height depends on the font, so it goes into
            // the failure message.
            QVERIFY2(height >= badge->minimumSizeHint().height() && height < 32, qPrintable(QString::number(height)));
            // A radius of half the height gives fully round ends: a badge 20 pixels high must
            // carry "border-radius: 10px", one of 21 pixels "border-radius: 10.5px".
            QVERIFY(badge->styleSheet().contains(QStringLiteral("border-radius: %1px").arg(height / 2.0)));
        }
        QCOMPARE(sheet.form().port, QString("22"));
        // The cards are clicked one after the other on the same sheet, so each port has to replace
        // the one before it: 22, then 443, 23 and 3389. A form that filled the port in just when
        // it was empty would stay at 22.
        const QList<std::tuple<QString, QString, QString>> kinds{
            {"kind.web", "Web Browser", "443"}, {"kind.telnet", "Telnet Connection", "23"}, {"kind.rdp", "RDP Connection", "3389"}};
        for (const auto &[card, subtitle, port] : kinds) {
            click(card);
            QCOMPARE(text("headerSubtitle"), subtitle);
            QCOMPARE(sheet.form().port, port);
        }
        // The list above ends with RDP on purpose, as its port field takes typing. The key lands
        // behind 3389 and makes 33890; clicking the card that is already selected must still put
        // 3389 back.
        QTest::keyClicks(live((QLineEdit *)nullptr, "port"), "0");
        QCOMPARE(sheet.form().port, QString("33890"));
        click("kind.rdp");
        QCOMPARE(sheet.form().port, QString("3389"));

        click("environment.staging");
        QCOMPARE(text("badge"), QString("STAGING"));
        QCOMPARE(sheet.form().colorHex, QString("#4A90D9"));
        // Compared without regard to case, since a colour's hex digits may be written either way
        // in a style sheet.
        QVERIFY(live((QLabel *)nullptr, "badge")->styleSheet().contains("#4A90D9", Qt::CaseInsensitive));
    }

    // The connection rows of each kind, and the texts of the rows a kind hides kept for when it
    // comes back: only the port follows the kind.
    void connectionRowsOfEachKind()
    {
        auto state = apptest::makeAppState();
        NewSessionSheet sheet(*state, std::nullopt, [] {});
        const auto live = [&sheet]<typename T>(T *, const QString &name) -> T * {
            for (T *child : sheet.findChildren<T *>(name))
                if (child->isVisibleTo(&sheet))
                    return child;
            return nullptr;
        };
        const auto edit = [&](const QString &name) { return live((QLineEdit *)nullptr, name); };
        // Lists what shows in the fixed order of this code, not in layout order, so the expected
        // lists below have to name their rows the same way, with "tunnel" and "note" last. "note"
        // stands for a visible label that reads "Authentication".
        const auto rows = [&] {
            QStringList shown;
            for (const char *name : {"name", "host", "port", "username", "domain", "secretRef"})
                if (edit(name))
                    shown << name;
            if (live((QComboBox *)nullptr, "tunnel"))
                shown << "tunnel";
            for (QLabel *label : sheet.findChildren<QLabel *>())
                if (label->isVisibleTo(&sheet) && label->text() == "Authentication")
                    shown << "note";
            return shown;
        };
        // What one kind's form must look like. An empty userPlaceholder marks a kind without user
        // name and port rows, for which portReadOnly is not looked at.
        struct Kind {
            const char *card;
            QStringList rows;
            QString userPlaceholder;
            bool portReadOnly;
        };
        const QList<Kind> kinds{
            {"kind.ssh", {"name", "host", "port", "username", "secretRef", "note"}, "Username", true},
            {"kind.telnet", {"name", "host", "port", "username"}, "Username (optional)", true},
            {"kind.rdp", {"name", "host", "port", "username", "domain", "secretRef", "tunnel", "note"}, "Username", false},
            {"kind.web", {"name", "host"}, {}, false},
        };
        for (const Kind &kind : kinds) {
            live((QPushButton *)nullptr, kind.card)->click();
            QCOMPARE(rows(), kind.rows);
            // The Web form has no user name or port field, so edit() would give null for them; the
            // loop goes on before they are used.
            if (kind.userPlaceholder.isEmpty())
                continue;
            QCOMPARE(edit("host")->placeholderText(), QString("Hostname / IP"));
            QCOMPARE(edit("username")->placeholderText(), kind.userPlaceholder);
            QCOMPARE(edit("port")->isReadOnly(), kind.portReadOnly);
        }

        // The loop ended on Web, so this click really changes the kind. The detour through SSH
        // then hides the domain row but not the secret one, and sets the port to 22: both texts
        // must come back while the port returns to 3389.
        live((QPushButton *)nullptr, "kind.rdp")->click();
        QTest::keyClicks(edit("domain"), "CORP");
        QTest::keyClicks(edit("secretRef"), "prod/win-admin#password");
        live((QPushButton *)nullptr, "kind.ssh")->click();
        live((QPushButton *)nullptr, "kind.rdp")->click();
        QCOMPARE(edit("domain")->text(), QString("CORP"));
        QCOMPARE(edit("secretRef")->text(), QString("prod/win-admin#password"));
        QCOMPARE(sheet.form().port, QString("3389"));
    }

    // Follows one session from the keyboard to the file, and from there into the completion
    // offered by the next form. It uses the button that saves without connecting, so no tab has to
    // be closed at the end.
    void fillSaveAndFindInTheFile()
    {
        auto view = makeView();
        AppState &state = view->appState();
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        grab(*view, "ssh.png");
        for (const char *name : {"host", "username"})
            QCOMPARE(part<QLineEdit>(*view, name)->palette().color(QPalette::Text), QColor(230, 230, 230));
        // The blanks around the name are trimmed on saving, which is why the file is searched for
        // "Billing DB" further down.
        QTest::keyClicks(part<QLineEdit>(*view, "name"), "  Billing DB ");
        QTest::keyClicks(part<QLineEdit>(*view, "host"), "db1.example.org");
        // The SSH port cannot be edited, yet Return walks from the host through it to the user name.
        auto *port = part<QLineEdit>(*view, "port");
        // The typed digit must leave 22 as it is. The pointer to the field is kept through the
        // walk below, which relies on typing and Return not building the form again.
        QTest::keyClicks(port, "9");
        QCOMPARE(port->text(), QString("22"));
        // Keyboard focus belongs to the active window, so hasFocus() can be relied on once the
        // window has been activated.
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTest::keyClick(part<QLineEdit>(*view, "host"), Qt::Key_Return);
        QTRY_VERIFY(port->hasFocus());
        QTest::keyClick(port, Qt::Key_Return);
        QTRY_VERIFY(part<QLineEdit>(*view, "username")->hasFocus());
        QTest::keyClicks(part<QLineEdit>(*view, "username"), "postgres");
        QVERIFY(part<QPushButton>(*view, "environment.staging"));
        part<QPushButton>(*view, "environment.staging")->click();
        QVERIFY(part<QPushButton>(*view, "saveOnly"));
        part<QPushButton>(*view, "saveOnly")->click();

        // The form must be closed by the time the click returns, so this is checked without
        // waiting. The file is polled, because writing it may take longer.
        QVERIFY(!state.navigation().isAddingSession());
        QTRY_VERIFY(!savedSession("Billing DB").isEmpty());
        const QJsonObject saved = savedSession("Billing DB");
        QCOMPARE(saved.value("host").toString(), QString("db1.example.org"));
        QCOMPARE(saved.value("username").toString(), QString("postgres"));
        QCOMPARE(saved.value("port").toInt(), 22);
        // Group and colour were not entered by hand: both follow from the click on the staging
        // card.
        QCOMPARE(saved.value("group").toString(), QString("STAGING"));
        QCOMPARE(saved.value("colorHex").toString(), QString("#4A90D9"));

        // The saved host and user name are the most recent values offered next time: typing the
        // start of the host and Tab completes it.
        QCOMPARE(state.services().recentValues->hosts().value(0), QString("db1.example.org"));
        QCOMPARE(state.services().recentValues->usernames().value(0), QString("postgres"));
        QCOMPARE(UserDefaults::standard().stringListValue("history.hosts")->value(0), QString("db1.example.org"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed sheet goes
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        // Waits for an empty field as well as for its presence: a host field that still reads
        // "db1.example.org" would belong to the sheet that was just closed.
        QTRY_VERIFY(part<QLineEdit>(*view, "host") && part<QLineEdit>(*view, "host")->text().isEmpty());
        auto *host = part<QLineEdit>(*view, "host");
        host->setFocus();
        QTRY_VERIFY(host->hasFocus());
        // Typed in capitals, so the match must ignore case, and Tab has to replace the text with
        // the stored spelling instead of appending to it. The focus stays in the field, where Tab
        // would otherwise move it on.
        QTest::keyClicks(host, "DB1");
        QTest::keyClick(host, Qt::Key_Tab);
        QCOMPARE(host->text(), QString("db1.example.org"));
        QVERIFY(host->hasFocus());
        state.navigation().setAddingSession(false);
    }

    // A field being typed in keeps the focus, and its cursor, when the form is built again
    // around it (its eye clicked); so does a pressed card.
    void rebuildKeepsTheFieldInFocus()
    {
        auto view = makeView();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        AppState &state = view->appState();
        // The Qt Test macros leave the function by returning when a check fails, so closing the
        // sheet is put in a guard that runs on that path too.
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(part<QLineEdit>(*view, "secretRef"));
        auto *secret = part<QLineEdit>(*view, "secretRef");
        secret->setFocus();
        QTRY_VERIFY(secret->hasFocus());
        QTest::keyClicks(secret, "kv#pw");
        // Five characters put the cursor at 5 and Left moves it to 4. A new field would place its
        // cursor at the end of its text, so finding 4 after the rebuild proves that the position
        // was carried over.
        QTest::keyClick(secret, Qt::Key_Left);
        // Pressed with the pointer, as a click gives the focus to what takes it on a click.
        QTest::mouseClick(part<QToolButton>(*view, "revealSecret"), Qt::LeftButton);
        // The old pointer serves as an address to compare with and is not dereferenced again. Once
        // the lookup gives another object the form has been built anew, and the checks below apply
        // to the new field.
        QTRY_VERIFY(part<QLineEdit>(*view, "secretRef") != secret);
        QTRY_VERIFY(part<QLineEdit>(*view, "secretRef")->hasFocus());
        QCOMPARE(part<QLineEdit>(*view, "secretRef")->cursorPosition(), 4);
        QCOMPARE(part<QLineEdit>(*view, "secretRef")->echoMode(), QLineEdit::Normal);
        // A card pressed with the pointer keeps the focus in the form built again.
        QTest::mouseClick(part<QPushButton>(*view, "environment.staging"), Qt::LeftButton);
        QTRY_VERIFY(part<QPushButton>(*view, "environment.staging")->hasFocus());
    }

    // The form opens with no field in focus, also in the active window.
    void opensWithNoFieldInFocus()
    {
        auto view = makeView();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        QVERIFY(part<QLineEdit>(*view, "name"));
        // There is nothing to poll for when something must not happen, so a fixed pause gives a
        // late focus change the time to show itself.
        QTest::qWait(200);
        QWidget *focused = QApplication::focusWidget();
        // Passes when nothing has the focus, when the focused widget is no line edit, or when it
        // lies outside the sheet; qobject_cast gives null for a null pointer, so the first case
        // needs no check of its own.
        QVERIFY2(!qobject_cast<QLineEdit *>(focused) || !sheet(*view)->isAncestorOf(focused),
                 qPrintable(focused ? focused->objectName() : QString("none")));
    }

    // A chosen tunnel that is deleted afterwards matches no entry of the picker, and its hint
    // stays: the picker must not claim a direct connection the session will not make.
    void rdpTunnelNoLongerSaved()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        TunnelConfig jump;
        jump.label = "jump";
        jump.localPort = "13389";
        TunnelConfig other;
        other.label = "other";
        other.localPort = "8080";
        state.services().tunnelsStore->setTunnels({jump, other});
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        part<QPushButton>(*view, "kind.rdp")->click();
        auto *picker = part<QComboBox>(*view, "tunnel");
        QVERIFY(picker);
        // Setting the index in code does not emit activated(), which QComboBox keeps for a choice
        // made by the user, so the signal is emitted by hand. Entry 0 is the direct connection,
        // which makes entry 1 the first tunnel, "jump".
        picker->setCurrentIndex(1);
        emit picker->activated(1);

        // The tunnel goes while the form still refers to it. Switching to SSH and back then has
        // the picker filled from the shorter list.
        state.services().tunnelsStore->setTunnels({other});
        part<QPushButton>(*view, "kind.ssh")->click();
        // Once the SSH rows show, none of them is a tunnel picker.
        QTRY_VERIFY(shownPart<QLineEdit>(*view, "host") && !shownPart<QComboBox>(*view, "tunnel"));
        part<QPushButton>(*view, "kind.rdp")->click();
        QTRY_VERIFY(part<QComboBox>(*view, "tunnel"));
        picker = part<QComboBox>(*view, "tunnel");
        // The two entries are the direct connection and "other". Index -1 is how QComboBox says
        // that nothing is selected; 0 would read as a direct connection.
        QCOMPARE(picker->count(), 2);
        QCOMPARE(picker->currentIndex(), -1);
        bool hintShown = false;
        for (QLabel *label : sheet(*view)->findChildren<QLabel *>())
            hintShown = hintShown || (label->isVisibleTo(sheet(*view)) && label->text().startsWith("RDP connects through"));
        QVERIFY(hintShown);
    }

    // The RDP rows: the tunnel picker lists every saved tunnel and its hint shows while one is
    // chosen; the eye unmasks the Vault reference; Return in the user name stays put while
    // Return in the domain saves.
    void rdpConnectionRows()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        // One tunnel has a label and forwards from the remote side, the other has a port alone.
        // Together they show that the type does not filter the list, and that a missing label is
        // replaced by "Tunnel", giving "Tunnel  ·  :8080".
        TunnelConfig named;
        named.label = "jump";
        named.localPort = "13389";
        named.type = TunnelForwardingType::remote;
        TunnelConfig unnamed;
        unnamed.localPort = "8080";
        state.services().tunnelsStore->setTunnels({named, unnamed});
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        part<QPushButton>(*view, "kind.rdp")->click();

        auto *picker = part<QComboBox>(*view, "tunnel");
        QVERIFY(picker);
        QStringList entries;
        for (int i = 0; i < picker->count(); ++i)
            entries << picker->itemText(i);
        QCOMPARE(entries, QStringList({"Direct — no tunnel", "jump  ·  :13389", "Tunnel  ·  :8080"}));
        const QString hint = "RDP connects through this tunnel (127.0.0.1:localPort). Start the tunnel before connecting.";
        // Runs the pending events first, so that each call judges the form as it stands after the
        // last change, then compares the whole text of the visible labels.
        const auto hintShown = [&] {
            QCoreApplication::processEvents();
            for (QLabel *label : sheet(*view)->findChildren<QLabel *>())
                if (label->isVisibleTo(sheet(*view)) && label->text() == hint)
                    return true;
            return false;
        };
        QVERIFY(!hintShown());
        // Entry 2 is the unnamed tunnel, after the direct connection and "jump". As in a real
        // choice, the index changes first and the signal follows.
        picker->setCurrentIndex(2);
        emit picker->activated(2);
        QTRY_VERIFY(hintShown());
        // A choice in the picker has the rows built again, so the old pointer is dropped and the
        // new picker must show the same choice.
        picker = part<QComboBox>(*view, "tunnel");
        QCOMPARE(picker->currentText(), QString("Tunnel  ·  :8080"));
        picker->setCurrentIndex(0);
        emit picker->activated(0);
        QTRY_VERIFY(!hintShown());

        // The lock symbol sits in the middle of the Vault caption's row, not on its first line.
        auto *vaultCaption = part<QWidget>(*view, "vaultCaption");
        QVERIFY(vaultCaption && vaultCaption->layout());
        QCOMPARE(vaultCaption->layout()->itemAt(0)->alignment(), Qt::AlignVCenter);

        auto *secret = part<QLineEdit>(*view, "secretRef");
        QCOMPARE(secret->echoMode(), QLineEdit::Password);
        QCOMPARE(part<QToolButton>(*view, "revealSecret")->toolTip(), QString("Reveal secret"));
        QCOMPARE(part<QToolButton>(*view, "revealSecret")->iconSize(), QSize(12, 12)); // the eye at the 12 px text size
        test::saveShot(*part<QLineEdit>(*view, "secretRef")->parentWidget()->parentWidget(), "new-session-vault-reference");
        part<QToolButton>(*view, "revealSecret")->click();
        // Polled because the field with the other echo mode appears on a later turn of the event
        // loop. The button's hint belongs to the same rebuild, so it can be read right afterwards.
        QTRY_COMPARE(part<QLineEdit>(*view, "secretRef")->echoMode(), QLineEdit::Normal);
        QCOMPARE(part<QToolButton>(*view, "revealSecret")->toolTip(), QString("Hide secret"));
        part<QToolButton>(*view, "revealSecret")->click();
        QTRY_COMPARE(part<QLineEdit>(*view, "secretRef")->echoMode(), QLineEdit::Password);

        QTest::keyClicks(part<QLineEdit>(*view, "name"), "rdp-keys");
        // The loopback address keeps whatever this save opens on the local machine. The key typed
        // next is added to the port already in the field.
        QTest::keyClicks(part<QLineEdit>(*view, "host"), "127.0.0.1");
        QTest::keyClicks(part<QLineEdit>(*view, "port"), "1");
        auto *user = part<QLineEdit>(*view, "username");
        QTest::keyClicks(user, "admin");
        const qsizetype before = state.inventory().sessions().size();
        // This Return must do nothing. Running the events before the comparison gives an unwanted
        // save the chance to happen, so the unchanged count means something.
        QTest::keyClick(user, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(state.navigation().isAddingSession());
        QCOMPARE(state.inventory().sessions().size(), before);
        QTest::keyClick(part<QLineEdit>(*view, "domain"), Qt::Key_Return);
        QTRY_VERIFY(!state.navigation().isAddingSession());
        QCOMPARE(state.inventory().sessions().size(), before + 1);
        QCOMPARE(state.inventory().sessions().last().name, QString("rdp-keys"));
        state.closeTab(state.inventory().sessions().last().id, true);
    }

    // Return walks from the name to the next field and, in the kind's last field, saves and
    // connects: the Telnet user name, the Web address.
    void returnWalksAndSavesByKind_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("walk"); // the fields Return passes through, the last one saves
        // The Telnet port cannot be edited, yet it is a stop on the walk like the other fields.
        QTest::newRow("telnet") << "kind.telnet" << QStringList{"name", "host", "port", "username"};
        QTest::newRow("web") << "kind.web" << QStringList{"name", "host"};
    }
    void returnWalksAndSavesByKind()
    {
        QFETCH(QString, card);
        QFETCH(QStringList, walk);
        auto view = makeView();
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        part<QPushButton>(*view, card)->click();
        // The card is part of the name, as in "return kind.web", so that each data row looks for
        // its own session in the file and cannot be satisfied by one saved before.
        const QString name = "return " + card;
        QTest::keyClicks(part<QLineEdit>(*view, "name"), name);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        const qsizetype before = state.inventory().sessions().size();
        // Presses Return in each field but the last; the focus must move one field on and nothing
        // may be stored yet. For Web that is one round, name to host, for Telnet three.
        for (qsizetype i = 0; i + 1 < walk.size(); ++i) {
            QTest::keyClick(part<QLineEdit>(*view, walk.at(i)), Qt::Key_Return);
            QTRY_VERIFY2(part<QLineEdit>(*view, walk.at(i + 1))->hasFocus(), qPrintable(walk.at(i + 1)));
            QCOMPARE(state.inventory().sessions().size(), before);
        }
        QTest::keyClick(part<QLineEdit>(*view, walk.last()), Qt::Key_Return);
        QTRY_VERIFY(!state.navigation().isAddingSession());
        QTRY_VERIFY(!savedSession(name).isEmpty());
        const Session saved = state.inventory().sessions().last();
        QCOMPARE(saved.name, name);
        // A tab has an id of its own and carries its session, so it is found through the session's
        // id. Finding it proves that Return connected and did not just save; it is closed again so
        // that it does not stay open behind the test.
        const auto opened = std::find_if(state.tabs().activeTabs().cbegin(), state.tabs().activeTabs().cend(),
                                         [&](const WorkspaceTab &tab) { return tab.session.id == saved.id; });
        QVERIFY(opened != state.tabs().activeTabs().cend());
        state.closeTab(opened->id, true);
    }

    // The eye and the tunnel picker change the rows in place: the form stays where it was
    // scrolled to, so the box just pressed stays under the pointer.
    void revealAndTunnelKeepTheScroll()
    {
        auto view = makeView();
        // Smaller than the usual window, so that the RDP form is taller than its scroll area and
        // there is a position to keep.
        view->resize(1000, 650);
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        TunnelConfig jump;
        jump.label = "jump";
        jump.localPort = "13389";
        state.services().tunnelsStore->setTunnels({jump});
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        part<QPushButton>(*view, "kind.rdp")->click();
        QVERIFY(part<QLineEdit>(*view, "secretRef"));
        // Looked up on each use, so the checks hold even if the scroll area is replaced along with
        // the rows.
        const auto scrollBar = [&] { return part<QScrollArea>(*view, "formScroll")->verticalScrollBar(); };
        QTRY_VERIFY(scrollBar()->maximum() > 0);
        // The range is known once the layout has run, which is why a maximum above 0 is awaited
        // before this. The far end is the hardest position to keep: any moment with shorter
        // content would pull the value down.
        scrollBar()->setValue(scrollBar()->maximum());
        const int scrolled = scrollBar()->value();

        part<QToolButton>(*view, "revealSecret")->click();
        QTRY_COMPARE(part<QLineEdit>(*view, "secretRef")->echoMode(), QLineEdit::Normal);
        QTRY_COMPARE(scrollBar()->value(), scrolled);
        grab(*view, "new-session-eye-keeps-scroll.png");
        auto *picker = part<QComboBox>(*view, "tunnel");
        picker->setCurrentIndex(1);
        emit picker->activated(1);
        QTRY_VERIFY(part<QComboBox>(*view, "tunnel") != picker);
        // Choosing a tunnel adds its hint and makes the form taller, so the position may move
        // further down but must not fall back. The eye adds no row, hence the exact comparison
        // above.
        QTRY_VERIFY(scrollBar()->value() >= scrolled);
    }

    // Return in the SSH user name saves and connects as the footer button does, also while the
    // host is still empty: the session is stored with an empty host and its tab opens.
    void returnInTheSshUserNameSavesWithAnEmptyHost()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        QTest::keyClicks(part<QLineEdit>(*view, "name"), "host later");
        const qsizetype tabs = state.tabs().activeTabs().size();
        // The host is left out on purpose; the name is the one text entered before Return is
        // pressed here.
        QTest::keyClick(part<QLineEdit>(*view, "username"), Qt::Key_Return);
        QTRY_VERIFY(!state.navigation().isAddingSession());
        QTRY_VERIFY(!savedSession("host later").isEmpty());
        // An entry that is not there would read as an empty host as well, so this comes after the
        // wait for the entry itself.
        QCOMPARE(savedSession("host later").value("host").toString(), QString());
        const Session saved = state.inventory().sessions().last();
        QCOMPARE(saved.name, QString("host later"));
        QTRY_COMPARE(state.tabs().activeTabs().size(), tabs + 1);
        const auto opened = std::find_if(state.tabs().activeTabs().cbegin(), state.tabs().activeTabs().cend(),
                                         [&](const WorkspaceTab &tab) { return tab.session.id == saved.id; });
        QVERIFY(opened != state.tabs().activeTabs().cend());
        state.closeTab(opened->id, true);
    }

    // Editing the local session shows its card, naming the shell a local terminal runs: $SHELL
    // when it names a program, else the login shell.
    void localCardNamesTheLoginShell_data()
    {
        QTest::addColumn<QByteArray>("inherited");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no such program") << QByteArray("/bin/inherited-shell") << TerminalLaunch::loginShell();
        QTest::newRow("a program") << QByteArray("/bin/sh") << QStringLiteral("/bin/sh");
    }

    void localCardNamesTheLoginShell()
    {
        QFETCH(QByteArray, inherited);
        QFETCH(QString, shown);
        // The variable belongs to the whole process: it is set before the view is made, so that
        // the form sees it, and the guard puts the earlier value back for the cases that follow.
        const QByteArray shellBefore = qgetenv("SHELL");
        qputenv("SHELL", inherited);
        auto view = makeView();
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] {
            state.navigation().setEditingSession(std::nullopt);
            qputenv("SHELL", shellBefore);
        });
        // The inventory is expected to hold a local session from the start. It is copied, so it
        // does not depend on the list once the loop is over.
        std::optional<Session> local;
        for (const Session &session : state.inventory().sessions())
            if (session.type == SessionType::local)
                local = session;
        QVERIFY(local);
        state.navigation().setEditingSession(*local);
        QTRY_VERIFY(sheet(*view));
        const QString line = "Local terminal on this device · " + shown;
        QTRY_VERIFY(std::ranges::any_of(sheet(*view)->findChildren<QLabel *>(),
                                        [&](QLabel *label) { return label->text() == line; }));
        // The card carries the local system's logo, as the LOCAL folder does elsewhere.
        const QImage logo = Symbols::icon("applelogo", QColor("#6E6E6E")).pixmap(14, 14).toImage();
        // The label has no name to look for, so its picture is compared. QImage equality needs the
        // same size and the same pixels, which is why the symbol is rendered here in the size and
        // colour expected on the card.
        QVERIFY(std::ranges::any_of(sheet(*view)->findChildren<QLabel *>(), [&](QLabel *label) {
            return !label->pixmap().isNull() && label->pixmap().toImage() == logo;
        }));
        // Holds whether the form leaves the name field out or keeps it hidden.
        for (QLineEdit *field : sheet(*view)->findChildren<QLineEdit *>(QStringLiteral("name")))
            QVERIFY(!field->isVisibleTo(sheet(*view)));
    }

    // A Local session is stored without a host, yet the host and user name its form was seeded
    // with still become recent values.
    void localSaveRecordsTheFormsTexts()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setEditingSession(std::nullopt); });
        std::optional<Session> local;
        for (const Session &session : state.inventory().sessions())
            if (session.type == SessionType::local)
                local = session;
        QVERIFY(local);
        // The texts are set on the copy handed to the form, not in the inventory. The blanks
        // around the host show that the recent value is trimmed: " ws-seeded " must be remembered
        // as "ws-seeded".
        local->host = QStringLiteral(" ws-seeded ");
        local->username = QStringLiteral("me-seeded");
        state.navigation().setEditingSession(*local);
        QTRY_VERIFY(sheet(*view));
        QVERIFY(part<QPushButton>(*view, "saveOnly"));
        part<QPushButton>(*view, "saveOnly")->click();
        QTRY_VERIFY(!state.navigation().editingSession());
        // Found by id, as the edit must change the existing session; the empty host is then read
        // from the inventory while the typed one is found in the recent values.
        const auto saved = std::ranges::find(state.inventory().sessions(), local->id, &Session::id);
        QVERIFY(saved != state.inventory().sessions().end());
        QCOMPARE(saved->host, QString());
        QCOMPARE(state.services().recentValues->hosts().value(0), QString("ws-seeded"));
        QCOMPARE(state.services().recentValues->usernames().value(0), QString("me-seeded"));
    }

    // The subgroup box: a picker while the group has subgroups, a name field while one is being
    // added or the group has none; an environment click ends the adding.
    void subgroupBoxSwitchesBetweenPickerAndName()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] {
            state.navigation().setAddingSession(false);
            state.navigation().setEditingSession(std::nullopt);
            state.inventory().setCustomSubgroups({});
        });
        // The names are given unsorted, and the picker lists "None", "api", "web". The entry under
        // "LOCAL" is there to be absent from the local session's picker at the end.
        state.inventory().setCustomSubgroups({{"DEV", {"web", "api"}}, {"LOCAL", {"shell"}}});
        // Unlike part(), this does not wait: it runs the pending deletions and events once and
        // answers, so it can also tell that a widget is not on show. It expects a sheet to be
        // open.
        const auto shown = [&](const QString &name) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            NewSessionSheet *s = sheet(*view);
            return std::ranges::any_of(s->findChildren<QWidget *>(name), [&](QWidget *w) { return w->isVisibleTo(s); });
        };
        const auto entries = [](QComboBox *picker) {
            QStringList texts;
            for (int i = 0; i < picker->count(); ++i)
                texts << picker->itemText(i);
            return texts;
        };
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        auto *picker = part<QComboBox>(*view, "subgroup");
        QVERIFY(picker);
        QCOMPARE(entries(picker), (QStringList{"None", "api", "web"}));
        // Entry 2 is "web". It is chosen now so that leaving the name field further down can be
        // seen to bring this choice back.
        picker->setCurrentIndex(2);
        emit picker->activated(2);

        // Both buttons of the box are drawn in the buttons' grey, not the icons' darker one.
        const auto ink = [&](const char *name) {
            const QImage image = part<QToolButton>(*view, name)
                                     ->icon()
                                     .pixmap(QSize(16, 16), 1.0)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32);
            // Starts fully transparent, so the first pixel with some opacity replaces it. The most
            // opaque pixel carries the drawing colour with the least blending from the smoothed
            // edges; an empty icon would give 0, far from 0xA0.
            QRgb strongest = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > qAlpha(strongest))
                        strongest = image.pixel(x, y);
            return qRed(strongest); // grey: one channel tells it, within the edges' rounding
        };
        QVERIFY(std::abs(ink("addSubgroup") - 0xA0) <= 2);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        part<QToolButton>(*view, "addSubgroup")->click();
        QTRY_VERIFY(shown("newSubgroup"));
        QVERIFY(part<QLineEdit>(*view, "newSubgroup")->text().isEmpty());
        QTRY_VERIFY(part<QLineEdit>(*view, "newSubgroup")->hasFocus()); // the name is typed next
        QVERIFY2(std::abs(ink("leaveNewSubgroup") - 0xA0) <= 2, qPrintable(QString::number(ink("leaveNewSubgroup"), 16)));
        // As long as the field holds a name the button does not leave it, so a typed text is not
        // lost to a stray click.
        QTest::keyClicks(part<QLineEdit>(*view, "newSubgroup"), " ops ");
        part<QToolButton>(*view, "leaveNewSubgroup")->click();
        QVERIFY(shown("newSubgroup")); // a typed name keeps the field
        part<QLineEdit>(*view, "newSubgroup")->selectAll();
        // Typing over the selection replaces " ops " with a no-break space. QString::trimmed()
        // would strip that character, so a blank check built on it would let the field go; here it
        // has to stay.
        QTest::keyClicks(part<QLineEdit>(*view, "newSubgroup"), QString(QChar(0x00A0)));
        part<QToolButton>(*view, "leaveNewSubgroup")->click();
        QVERIFY(shown("newSubgroup")); // only spaces and tabs count as blank here
        QCOMPARE(part<QLineEdit>(*view, "newSubgroup")->font().pixelSize(), 13);
        part<QLineEdit>(*view, "newSubgroup")->selectAll();
        // A plain space counts as blank, so now the button does leave, and the picker returns with
        // "web", the choice made before the adding began.
        QTest::keyClick(part<QLineEdit>(*view, "newSubgroup"), Qt::Key_Space);
        part<QToolButton>(*view, "leaveNewSubgroup")->click();
        QTRY_VERIFY(shown("subgroup"));
        QCOMPARE(part<QComboBox>(*view, "subgroup")->currentText(), QString("web"));

        part<QToolButton>(*view, "addSubgroup")->click();
        QTRY_VERIFY(shown("newSubgroup"));
        QTest::keyClicks(part<QLineEdit>(*view, "newSubgroup"), "typed");
        // Clicking the card that is already selected still counts as an environment choice: it
        // drops the typed name and the earlier "web", and the picker starts again at "None".
        part<QPushButton>(*view, "environment.dev")->click(); // the selected card
        QTRY_VERIFY(shown("subgroup"));
        QCOMPARE(part<QComboBox>(*view, "subgroup")->currentText(), QString("None"));

        // A group without subgroups: the field at once, with no way back, saved trimmed.
        part<QPushButton>(*view, "environment.staging")->click();
        QTRY_VERIFY(shown("newSubgroup"));
        QVERIFY(!shown("leaveNewSubgroup"));
        QTest::keyClicks(part<QLineEdit>(*view, "name"), "Subgrouped");
        QTest::keyClicks(part<QLineEdit>(*view, "host"), "sub.example.org");
        QTest::keyClicks(part<QLineEdit>(*view, "newSubgroup"), "  first  ");
        part<QPushButton>(*view, "saveOnly")->click();
        QTRY_COMPARE(savedSession("Subgrouped").value("subgroup").toString(), QString("first"));

        // The local session offers the subgroups of its environment's group, not of "LOCAL".
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The local session belongs to DEV here, so the expected entries are those of DEV, and
        // "shell" must be missing.
        state.navigation().setEditingSession(state.inventory().localSession());
        QTRY_VERIFY(sheet(*view));
        QVERIFY(part<QComboBox>(*view, "subgroup"));
        QCOMPARE(entries(part<QComboBox>(*view, "subgroup")), (QStringList{"None", "api", "web"}));
    }

    // The footer: "Save & Connect" in the sheet's accent at 0.85 over the sheet, following the
    // environment; notes saved with their line breaks; "Cancel" closes with nothing saved.
    void footerAccentNotesAndCancel()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        // The button's fill is translucent, so its final colour exists in the painted sheet alone,
        // and the sheet is grabbed instead of reading a style. The point lies 4 pixels inside the
        // left edge, beside the label. The picture is in device pixels, so at a ratio of 2 the
        // point (100, 40) is read at (200, 80).
        const auto fill = [&] {
            QCoreApplication::processEvents();
            NewSessionSheet *s = sheet(*view);
            auto *button = part<QPushButton>(*view, "saveAndConnect");
            const QPoint inside = button->mapTo(s, QPoint(4, button->height() / 2));
            return s->grab().toImage().pixelColor(inside * s->devicePixelRatioF());
        };
        // Allows 2 steps in each channel for the rounding done when the colours are blended.
        const auto near = [](const QColor &shown, const QColor &expected) {
            return std::abs(shown.red() - expected.red()) <= 2 && std::abs(shown.green() - expected.green()) <= 2
                && std::abs(shown.blue() - expected.blue()) <= 2;
        };
        // 0.85 of the accent over the sheet's #191A1B.
        QTRY_VERIFY2(near(fill(), QColor(65, 163, 106)), qPrintable(fill().name()));
        part<QPushButton>(*view, "environment.prod")->click();
        // PROD is #E74C3C, or 231, 76, 60, and the sheet 25, 26, 27. In red, 0.85 × 231 + 0.15 ×
        // 25 is about 200; green comes to about 69 and blue to 55.
        QTRY_VERIFY2(near(fill(), QColor(200, 69, 55)), qPrintable(fill().name()));
        // In a button's text a single & marks a shortcut key, so the doubled one is what shows as
        // one ampersand.
        QCOMPARE(part<QPushButton>(*view, "saveAndConnect")->text(), QString("Save && Connect \u21B5"));

        const qsizetype before = savedSessions().size();
        QTest::keyClicks(part<QLineEdit>(*view, "name"), "abandoned");
        part<QPushButton>(*view, "cancel")->click();
        QTRY_VERIFY(!state.navigation().isAddingSession());
        // A form with text in it closes without a question: no dialog may be open after the
        // cancel, and the number of saved sessions stays the same.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(savedSessions().size(), before);

        // Lets the cancelled sheet be deleted, so that the lookups below find the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        QTest::keyClicks(part<QLineEdit>(*view, "name"), "Noted");
        QTest::keyClicks(part<QLineEdit>(*view, "host"), "noted.example.org");
        auto *notes = part<QPlainTextEdit>(*view, "notes");
        QTest::keyClicks(notes, "first line");
        // In the notes Return starts a new line; it neither moves on nor saves, as it does in the
        // one-line fields.
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, "second line");
        part<QPushButton>(*view, "saveOnly")->click();
        QTRY_COMPARE(savedSession("Noted").value("notes").toString(), QString("first line\nsecond line"));
    }

    // A host the argument validator refuses is shown under its field and nothing is saved.
    void refusedHostIsNotSaved()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        part<QPushButton>(*view, "kind.rdp")->click();
        QTest::keyClicks(part<QLineEdit>(*view, "name"), "sneaky");
        // The leading dash would make a command line take this host for an option. The user name
        // below is refused for another reason, its space, so the test also shows that both
        // messages appear together and the first refusal does not hide the second.
        QTest::keyClicks(part<QLineEdit>(*view, "host"), "-oProxyCommand=touch");
        QTest::keyClicks(part<QLineEdit>(*view, "username"), "ad min");
        grab(*view, "rdp.png");
        const qsizetype before = state.inventory().sessions().size();
        part<QPushButton>(*view, "saveAndConnect")->click();
        // Checked straight after the click: a refused save leaves the form open and the number of
        // sessions unchanged.
        QVERIFY(state.navigation().isAddingSession());
        QCOMPARE(state.inventory().sessions().size(), before);
        QTRY_VERIFY(part<QLabel>(*view, "error.host"));
        QCOMPARE(part<QLabel>(*view, "error.host")->text(), QString("The host must not start with \"-\"."));
        QCOMPARE(part<QLabel>(*view, "error.username")->text(), QString("The user must not contain spaces."));
        // What was typed stays for the user to mend.
        QCOMPARE(part<QLineEdit>(*view, "host")->text(), QString("-oProxyCommand=touch"));
        QVERIFY(savedSession("sneaky").isEmpty());
        // A refused host must not turn up as a suggestion later, so the recent values are left
        // alone as well.
        QVERIFY(!state.services().recentValues->hosts().contains("-oProxyCommand=touch"));
    }

    // The environment descriptions lost lines and "Kubernetes" read "ubernete" at both sizes.
    void formShowsItsTextsWholeAtBothSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("environment");
        // Crosses two window sizes with two environments, giving four rows with names such as
        // "staging 900x500".
        for (const QSize size : {QSize(900, 500), QSize(1280, 800)})
            for (const QString environment : {"staging", "prod"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3").arg(environment).arg(size.width()).arg(size.height())))
                    << size << environment;
    }
    void formShowsItsTextsWholeAtBothSizes()
    {
        QFETCH(QSize, size);
        QFETCH(QString, environment);
        auto view = makeView();
        view->resize(size);
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        part<QPushButton>(*view, "environment." + environment)->click();
        QVERIFY(part<QPushButton>(*view, "kind.ssh"));
        // Takes the picture when the test ends, also after a failed check, so that it shows what
        // was cut off. It is declared after the other guard and therefore runs before it, while
        // the sheet is still open.
        const auto shot = qScopeGuard([&] {
            grab(*view, QStringLiteral("sheet-%1-%2x%3.png").arg(environment).arg(size.width()).arg(size.height()));
        });
        // Polled because the layout settles over several turns of the event loop; on failure the
        // names of the widgets still cut off are put in the message.
        QTRY_VERIFY2(test::clippedWidgets(*sheet(*view)).isEmpty(),
                     qPrintable(test::clippedWidgets(*sheet(*view)).join(QStringLiteral(", "))));
    }

    // A kind card brightens while the pointer is over it, moving there rather than jumping;
    // the Kubernetes import fades in over the form and out again, and starts at DEV whatever
    // the form chose.
    void cardsHoverAndTheImportFades()
    {
        auto view = makeView();
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        auto *web = part<QPushButton>(*view, "kind.web");
        auto *label = web->findChild<QLabel *>("cardLabel");
        const auto labelColor = [label] { return label->palette().color(QPalette::WindowText).name(); };
        QCOMPARE(labelColor(), QString("#6e6e6e"));
        // The events are sent straight to the card, so the result does not depend on where the
        // real pointer is. The colour read right after the event must still be the old one, which
        // tells a gradual change from a jump; the end colour is then awaited.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(web, &enter);
        QCOMPARE(labelColor(), QString("#6e6e6e"));
        QTRY_COMPARE(labelColor(), QString("#e8e8e8"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(web, &leave);
        QTRY_COMPARE(labelColor(), QString("#6e6e6e"));

        const auto fading = [&] {
            // A picture of what left, fading above what came instead.
            const QObjectList stacked = sheet(*view)->children();
            for (auto it = stacked.rbegin(); it != stacked.rend(); ++it)
                if (auto *widget = qobject_cast<QWidget *>(*it); widget && widget->isVisible())
                    return widget->objectName() == "motionFadeOut";
            return false;
        };
        // PROD is chosen first so that the import's own start at DEV can be told from a choice
        // taken over from the form.
        part<QPushButton>(*view, "environment.prod")->click();
        part<QPushButton>(*view, "kubernetes")->click();
        QVERIFY(part<QPlainTextEdit>(*view, "yamlText"));
        // Read as soon as the pane is there, while the fade still runs; the line after it waits
        // for the fade to end, so that the later check on the way back sees a new one.
        QVERIFY(fading());
        QTRY_VERIFY(!fading());
        part<QPlainTextEdit>(*view, "yamlText")->setPlainText("kind: Config\n");
        // The selected environment is told by its text colour, the brighter #e8e8e8 against
        // #a0a0a0 for the others.
        const auto segmentColor = [&](const QString &name) {
            return part<QPushButton>(*view, name)->palette().color(QPalette::ButtonText).name();
        };
        QCOMPARE(segmentColor("environment.dev"), QString("#e8e8e8"));
        QCOMPARE(segmentColor("environment.prod"), QString("#a0a0a0"));
        part<QPushButton>(*view, "kubernetesBack")->click();
        QTRY_VERIFY(part<QLineEdit>(*view, "name"));
        QVERIFY(fading());
    }

    // "Cancel" in the footer leaves the import exactly like "Back" in the header.
    void backAndCancelLeaveTheImport()
    {
        // Each button gets a pane and a counter of its own, so neither click can count for the
        // other. The pane is not shown; click() works on a hidden button as long as it is enabled.
        for (const char *name : {"kubernetesBack", "kubernetesCancel"}) {
            int left = 0;
            InlineKubernetesImport pane([](const QString &, const QString &, const QString &, EnvironmentID,
                                           InlineKubernetesImport::Done) {},
                                        [&] { ++left; }, [] {});
            pane.findChild<QPushButton *>(name)->click();
            // Exactly one call is expected: none would leave the user in the import, and two would
            // leave it twice. The button's name is the message on failure.
            QVERIFY2(left == 1, name);
        }
    }

    // The logo and title are centred in the room right of "Back", not across the whole bar.
    void headerCentresItsTitleBesideBack()
    {
        InlineKubernetesImport pane([](const QString &, const QString &, const QString &, EnvironmentID, InlineKubernetesImport::Done) {},
                                    [] {}, [] {});
        pane.resize(1000, 650);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        test::saveShot(pane, "kubernetes-import-header");
        auto *header = pane.findChild<QWidget *>("importHeader");
        // Gives a widget's right edge in the header's coordinates, so that widgets with different
        // parents can be compared.
        const auto right = [header](const QWidget *w) { return w->mapTo(header, QPoint(w->width(), 0)).x(); };
        const int backRight = right(pane.findChild<QWidget *>("kubernetesBack"));
        auto *logo = pane.findChild<QWidget *>("kubernetesLogo");
        const int groupLeft = logo->mapTo(header, QPoint(0, 0)).x();
        const int groupRight = right(pane.findChild<QWidget *>("importTitle"));
        // The room ends where the header's right margin begins, not at its outer edge.
        const int roomRight = header->width() - header->layout()->contentsMargins().right();
        // The distance between two middles, the title group's and the room's. With "Back" ending
        // at 100 and the room at 980, the middle is 540: a group from 440 to 640 gives 0, while
        // one centred on a bar of 1000 gives -40 and fails.
        const int off = (groupLeft + groupRight) / 2 - (backRight + roomRight) / 2;
        QVERIFY2(std::abs(off) <= 6, qPrintable(QString::number(off)));
    }

    // While an import runs its button is off and turns a spinner before "Importing…"; a
    // failure brings the button back with the error under the details.
    void importShowsItsProgress()
    {
        // Keeps the completion callback instead of calling it, so the import stays under way until
        // the test ends it and the state in between can be looked at.
        InlineKubernetesImport::Done finish;
        QString context;
        InlineKubernetesImport pane([&](const QString &, const QString &, const QString &chosen, EnvironmentID,
                                        InlineKubernetesImport::Done done) {
                                        context = chosen;
                                        finish = std::move(done);
                                    },
                                    [] {}, [] {});
        pane.resize(520, 720);
        pane.show();
        auto *button = pane.findChild<QPushButton *>("kubernetesImport");
        auto *spinner = pane.findChild<QWidget *>("importSpinner");
        pane.setYAMLText("kind: Config\ncontexts:\n- name: a\n");
        QVERIFY(button->isEnabled());
        QVERIFY(!spinner->isVisible());
        // The leading space is deliberate: the name has to reach the import callback unchanged, as
        // a trimmed one could miss the context in the kubeconfig.
        pane.selectContext(" a");
        button->click();
        // Set during the click itself, so the import callback has been called by now and the pane
        // must already show its progress.
        QVERIFY(finish);
        QCOMPARE(context, QString(" a")); // as the kubeconfig spells it
        QCOMPARE(button->text(), QString("Importing…"));
        QVERIFY(!button->isEnabled());
        QVERIFY(spinner->isVisible());
        // Ends the import with an error, in the way a real failure would be reported; the button
        // and the spinner must be back in place when the call returns.
        finish(QString("Invalid kubeconfig: Context 'a' not found"));
        QCOMPARE(button->text(), QString("Import Cluster"));
        QVERIFY(button->isEnabled());
        QVERIFY(!spinner->isVisible());
        QCOMPARE(pane.errorMessage(), std::optional<QString>("Invalid kubeconfig: Context 'a' not found"));
    }

    // "From File": the file picked in the dialog fills the YAML editor, and its folder goes with
    // the import (relative certificate paths are read from there).
    void aChosenFileFillsTheEditor()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("config");
        const QString yaml = "kind: Config\ncontexts:\n- name: picked\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(yaml.toUtf8());
        // Closing writes out the buffered text, so the pane reads the whole file when it is
        // picked.
        file.close();
        // An optional, so that an import callback that was not called can be told from one called
        // with an empty folder.
        std::optional<QString> folder;
        InlineKubernetesImport pane([&](const QString &, const QString &from, const QString &, EnvironmentID,
                                        InlineKubernetesImport::Done) { folder = from; },
                                    [] {}, [] {});
        pane.resize(520, 720);
        pane.show();
        pane.findChild<QPushButton *>("source.file")->click();
        QPushButton *choose = nullptr;
        // The inner parentheses keep the assignment together inside the macro; the pointer is set
        // by the attempt that succeeds, once the button has been created.
        QTRY_VERIFY((choose = pane.findChild<QPushButton *>("chooseFile")));
        choose->click();
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = pane.findChild<QFileDialog *>()));
        dialog->selectFile(path);
        // QFileDialog makes accept() protected, so it is invoked by name through the meta-object
        // system. The returned flag says whether the slot was found and called.
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QTRY_COMPARE(pane.findChild<QPlainTextEdit *>("yamlText")->toPlainText(), yaml);
        // Starts the import without the button. The callback stores the folder during this call,
        // so it can be compared at once, as an absolute path without the file name.
        pane.runImport();
        QCOMPARE(folder, std::optional(QDir(dir.path()).absolutePath()));
    }

    // In the smallest window the refused save used to leave its message below the fold.
    void refusedSaveShowsItsMessageInTheSmallestWindow()
    {
        auto view = makeView();
        view->resize(900, 500);
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        QTest::keyClicks(part<QLineEdit>(*view, "name"), "dashed host");
        // A short host with a leading dash is enough to be refused, and the message then has to
        // come into view by itself: nothing here scrolls the form.
        QTest::keyClicks(part<QLineEdit>(*view, "host"), "-x");
        part<QPushButton>(*view, "saveAndConnect")->click();
        QTRY_VERIFY(part<QLabel>(*view, "error.host"));
        // The visible region is empty while the label is scrolled out of sight. Once it is not,
        // its bounding box must be as large as the label itself, so a message showing just a strip
        // of its text does not pass.
        QTRY_VERIFY(!part<QLabel>(*view, "error.host")->visibleRegion().isEmpty());
        QCOMPARE(part<QLabel>(*view, "error.host")->visibleRegion().boundingRect().size(),
                 part<QLabel>(*view, "error.host")->size());
        grab(*view, "refused-900x500.png");
    }

    // Moving an edited session into PROD asks for "PROD" typed, as a sidebar move does;
    // cancelling keeps the session where it was and the form open.
    void environmentChangeToProdAsksTypedConfirmation()
    {
        auto view = makeView();
        AppState &state = view->appState();
        // Port 2222 instead of the usual 22, so that an edit which put the kind's own port back
        // would be noticed at the end.
        Session session = apptest::sshSession("api-1", "10.0.0.7", 2222, "deploy");
        state.addSession(session);
        const auto cleanup = qScopeGuard([&] { state.navigation().setEditingSession(std::nullopt); });

        QStringList typed;
        // Answers the next typed confirmation from inside its own event loop.
        const auto answer = [&](const QString &text) {
            // A modal dialog runs its own event loop, so the answer has to be armed before the
            // click that opens it. The timer looks every 20 ms and ignores its ticks until a typed
            // confirmation is the active modal widget. An empty text presses Cancel; any other
            // text is typed and confirmed.
            auto *poll = new QTimer(view.get());
            poll->setInterval(20);
            connect(poll, &QTimer::timeout, poll, [poll, &typed, text] {
                auto *dialog = qobject_cast<TypedConfirmationDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                // Stopped before the dialog is answered, because typing and clicking can run
                // events and fire the timer again. One call of answer() therefore deals with one
                // dialog.
                poll->stop();
                poll->deleteLater();
                typed << dialog->windowTitle();
                if (text.isEmpty()) {
                    dialog->cancelButton()->click();
                    return;
                }
                QTest::keyClicks(dialog->field(), text);
                dialog->confirmButton()->click();
            });
            poll->start();
        };

        state.navigation().setEditingSession(session);
        QTRY_VERIFY(sheet(*view));
        QCOMPARE(part<QLineEdit>(*view, "port")->text(), QString("2222"));
        part<QPushButton>(*view, "environment.prod")->click();
        answer({});
        part<QPushButton>(*view, "saveOnly")->click();
        // The title is recorded when the dialog is met, so a count of 1 proves that the
        // confirmation appeared and not merely that nothing was saved.
        QTRY_COMPARE(typed.size(), 1);
        QCoreApplication::processEvents();
        QVERIFY(state.navigation().editingSession().has_value());
        // The form already shows PROD, but the inventory must still hold the environment the
        // session had.
        QCOMPARE(state.inventory().sessions().last().environment, EnvironmentID::dev);

        answer("PROD");
        part<QPushButton>(*view, "saveOnly")->click();
        QTRY_VERIFY(!state.navigation().editingSession().has_value());
        const Session saved = state.inventory().sessions().last();
        // The same id shows that the edit changed the existing session and did not add a second
        // one.
        QCOMPARE(saved.id, session.id);
        QCOMPARE(saved.environment, EnvironmentID::prod);
        QCOMPARE(saved.group, QString("PROD"));
        QCOMPARE(saved.port, 2222); // untouched, so kept
        QTRY_COMPARE(savedSession("api-1").value("group").toString(), QString("PROD"));
    }

    // The Kubernetes pane: contexts detected from pasted text, the credential plug-in shown and
    // confirmed before the import, a snapshot holding the chosen context only, a repeat refused.
    void kubernetesImportConfirmsThePlugInAndKeepsOnlyItsContext()
    {
        // Two separate chains, so that a leak from one into the other can be seen: "dev" leads to
        // c1 on port 6443 and a plain token, "staging" to c2 on port 7443 and the aws plug-in. The
        // current context is "staging", the one the pane must offer first.
        const QString kubeconfig = QStringLiteral("kind: Config\ncurrent-context: staging\nclusters:\n"
                                                  "- name: c1\n  cluster:\n    server: https://127.0.0.1:6443\n"
                                                  "- name: c2\n  cluster:\n    server: https://127.0.0.1:7443\n"
                                                  "contexts:\n- name: dev\n  context:\n    cluster: c1\n    user: u1\n"
                                                  "- name: staging\n  context:\n    cluster: c2\n    user: eks\n"
                                                  "users:\n- name: u1\n  user:\n    token: abc\n"
                                                  "- name: eks\n  user:\n    exec:\n      command: aws\n"
                                                  "      args: [eks, get-token]\n");
        KubernetesStore &store = apptest::root().kubernetesStore();
        // The store belongs to the application root and outlives the view, so the test has to
        // clean up after itself. The list of clusters is copied when the guard is made; at the end
        // each cluster not in that copy is deleted and the confirmation hook is reset.
        const auto restore = qScopeGuard([&, before = store.clusters()] {
            for (const KubernetesClusterRecord &cluster : store.clusters())
                if (!before.contains(cluster))
                    store.deleteCluster(cluster.id);
            store.setEnvironment({});
        });
        KubernetesStore::Environment environment;
        // Puts the recorded, scripted answer where the store would ask about running a plug-in, so
        // no dialog opens and aws is not started for the question.
        environment.confirmExecPlugin = answerPlugIn;
        store.setEnvironment(environment);
        auto view = makeView();
        AppState &state = view->appState();
        const auto cleanup = qScopeGuard([&] { state.navigation().setAddingSession(false); });
        pluginsAsked().clear();

        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        // Typed before the pane is opened. The form is left by a successful import here; the
        // second round uses the same name to see that Back brings it back.
        QTest::keyClicks(part<QLineEdit>(*view, "name"), "kept");
        part<QPushButton>(*view, "kubernetes")->click();
        part<QPlainTextEdit>(*view, "yamlText")->setPlainText(kubeconfig);
        QVERIFY(part<QPushButton>(*view, "context:dev"));
        // The pane follows current-context, although "dev" comes first in the list of contexts.
        QCOMPARE(part<QLabel>(*view, "contextField")->text(), QString("staging"));
        QCOMPARE(part<QLabel>(*view, "execCommand")->text(), QString("aws eks get-token"));
        part<QPushButton>(*view, "environment.prod")->click();
        grab(*view, "kubernetes.png");

        const qsizetype before = store.clusters().size();
        // The refusal comes first: the pane shows an error, the question was put once with the
        // full command line, and the store has not grown.
        allowPlugIn() = false;
        part<QPushButton>(*view, "kubernetesImport")->click();
        QTRY_VERIFY(part<QLabel>(*view, "importError"));
        QCOMPARE(pluginsAsked(), QStringList{"aws eks get-token"});
        QCOMPARE(store.clusters().size(), before);

        // The same pane is used again without entering anything anew, so a refusal must leave the
        // text, the context and the environment in place.
        allowPlugIn() = true;
        part<QPushButton>(*view, "kubernetesImport")->click();
        QTRY_VERIFY(!state.navigation().isAddingSession());
        QCOMPARE(store.clusters().size(), before + 1);
        const KubernetesClusterRecord added = store.clusters().last();
        QCOMPARE(added.contextName, QString("staging"));
        QCOMPARE(added.environmentId, EnvironmentID::prod);
        // The snapshot's path is derived from the new record's id. The permissions are masked with
        // 0x0FFF below, which keeps the user, group and other digits and drops Qt's separate owner
        // bits, so that read and write for the user is the exact value left.
        QFile snapshot(KubeconfigSnapshot::filePath(added.id));
        QVERIFY(snapshot.open(QIODevice::ReadOnly));
        // Read and write for the owner, nothing for group and others.
        QCOMPARE(int(snapshot.permissions() & 0x0FFF), int(QFileDevice::ReadUser | QFileDevice::WriteUser));
        const QByteArray kept = snapshot.readAll();
        // 7443 is the server of the chosen context. The other port and the token belong to "dev",
        // so their absence shows that the unused cluster and user were cut out too, not just the
        // context's name.
        QVERIFY(kept.contains("7443"));
        QVERIFY(!kept.contains("6443"));
        QVERIFY(!kept.contains("abc"));

        // The same context again is refused in the pane, which keeps what was typed; Back
        // returns to the form.
        state.navigation().setAddingSession(true);
        QTRY_VERIFY(sheet(*view));
        QTest::keyClicks(part<QLineEdit>(*view, "name"), "kept");
        part<QPushButton>(*view, "kubernetes")->click();
        part<QPlainTextEdit>(*view, "yamlText")->setPlainText(kubeconfig);
        // Switches to the other context and back, so the import that follows names "staging" by an
        // explicit choice and not by the default.
        part<QPushButton>(*view, "context:dev")->click();
        part<QPushButton>(*view, "context:staging")->click();
        part<QPushButton>(*view, "kubernetesImport")->click();
        QTRY_COMPARE(part<QLabel>(*view, "importError")->text(),
                 QString("Invalid kubeconfig: Cluster with this server + context already exists"));
        // The repeat must leave the store as it was after the first import, with one cluster more
        // than at the start.
        QCOMPARE(store.clusters().size(), before + 1);
        part<QPushButton>(*view, "kubernetesBack")->click();
        // The form was not thrown away when the pane opened over it, so the name typed earlier is
        // still there.
        QCOMPARE(part<QLineEdit>(*view, "name")->text(), QString("kept"));
    }
};

// The class is declared in a source file, so the code that moc generates for its Q_OBJECT macro
// has to be included here, after the class; without it the slots could not be found or linked.
OBRE_TEST(NewSessionSheetTest)
#include "NewSessionSheetTest.moc"
