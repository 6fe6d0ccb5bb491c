// The tunnel wizard on screen: which rows each type shows, a refused save that keeps the
// wizard open, the service presets, presets of the whole form, deleting, and pictures.
#include "SaveShot.h"
#include "TestRegistry.h"

#include "activity/HistoryStore.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "model/TunnelsStore.h"
#include "platform/UserDefaults.h"
#include "tunnels/TunnelPresetStore.h"
#include "tunnels/ui/TunnelDiagramView.h"
#include "tunnels/ui/TunnelWizardView.h"
#include "tunnels/ui/WizardFormControls.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// A set of real stores on a temporary directory, plus lists in which the callbacks leave their
// traces. The callbacks from context() capture this object's address, so a fixture has to outlive
// its views and must not be moved; declaring it before the view in each test gives that order of
// destruction.
struct Fixture {
    // Members are initialised in the order of declaration. The directory comes first because the
    // settings and preset files take their paths from it, and the settings come before the audit
    // and recents stores that are built on them.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.conf"))};
    AuditLogStore audit{std::nullopt, defaults};
    HistoryStore recents{defaults};
    AppLogger log;
    TunnelsStore tunnels;
    TunnelPresetStore presets{dir.filePath(QStringLiteral("tunnel_presets.json"))};
    QList<Session> sessions;
    QList<QUuid> started;
    QList<QUuid> deleted;
    // The answer given to the wizard for whichever tunnel it asks about. It is read at the moment
    // of asking, so a test can change it while a view is open.
    bool running = false;

    Fixture()
    {
        Session s;
        s.name = QStringLiteral("bastion");
        s.host = QStringLiteral("127.0.0.1");
        s.type = SessionType::ssh;
        sessions << s;
    }

    TunnelWizardContext context()
    {
        // Filled by position, in the order of TunnelWizardContext's members. The sessions are
        // handed over as a function, so a view built after a test has changed the list sees the
        // new one.
        return {tunnels,
                presets,
                recents,
                audit,
                log,
                [this] { return sessions; },
                [this](const TunnelConfig &t, const Session &) { started << t.id; },
                [this](const QUuid &) { return running; },
                [this](const QUuid &id) {
                    // Records the request and also carries it out, so the store really lacks the
                    // tunnel afterwards. The list is changed as a copy and put back whole through
                    // setTunnels.
                    deleted << id;
                    QList<TunnelConfig> list = tunnels.tunnels();
                    list.removeIf([&](const TunnelConfig &t) { return t.id == id; });
                    tunnels.setTunnels(list);
                },
                [] {}};
    }
};

// What the next message box showed; it is answered with the button of `answer`.
struct AlertSeen {
    QString text;
    QString informative;
    QString defaultButton;
    QStringList buttons;
    bool warning = false;
};

// Has to be called before the action that opens the alert, because a modal box does not return
// until it is answered. The timer fires inside the box's own event loop. `seen` is kept by
// reference, so it must live until the box has been answered.
void answerNextAlert(const QString &answer, AlertSeen &seen)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer, &seen] {
        // The cast gives null both when nothing modal is open and when the modal widget is some
        // other dialog; in both cases the timer just tries again 10 ms later.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before a button is clicked, so this alert is not handled twice. Deletion is
        // deferred because the timer is still emitting the signal that runs this code.
        poll->stop();
        poll->deleteLater();
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.warning = box->icon() == QMessageBox::Warning;
        seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            seen.buttons << button->text();
            if (button->text() == answer)
                chosen = button;
        }
        // Sorted so that the expected lists do not depend on the order in which the box reports
        // its buttons, which can vary with the platform's button layout.
        seen.buttons.sort();
        // If no button has the wanted text, the box is dismissed anyway. The test then fails in
        // its comparisons instead of hanging in the modal loop.
        if (chosen)
            chosen->click();
        else
            box->reject();
    });
    poll->start();
}

// Finds a form control by its class and visible caption. findChildren also returns subclasses, so
// FormOutline reaches every control built on it, and FormComboBox also finds the service preset
// box. Without a match the result is null, and the callers use it unchecked, so a caption changed
// in the wizard has to be changed in these tests too.
template<typename T>
T *field(QWidget &view, const QString &caption)
{
    for (T *candidate : view.findChildren<T *>())
        if (candidate->caption() == caption)
            return candidate;
    return nullptr;
}

} // namespace

// Runs the real wizard widget on a Fixture. Where a dialog is not the subject, a test sets `ask`
// or `askPresetName` to a function that answers at once. The tests of the dialogs and menus
// themselves schedule a timer first, which reads and answers the popup from inside its blocking
// event loop. The smaller controls are also tested alone, without a wizard around them.
class TunnelWizardViewTest : public QObject {
    Q_OBJECT

private slots:
    void rowsFollowTheType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("localPort");
        QTest::addColumn<bool>("remoteHost");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("destination");
        QTest::addColumn<QString>("badge");
        QTest::newRow("local") << int(TunnelForwardingType::local) << true << false << true << true << QStringLiteral("L");
        // For a remote forward the session is still needed, but it is offered under "Remote host
        // *", so the intermediate session row and the local port row give way to it.
        QTest::newRow("remote") << int(TunnelForwardingType::remote) << false << true << false << true << QStringLiteral("R");
        QTest::newRow("dynamic") << int(TunnelForwardingType::dynamic) << true << false << true << false << QStringLiteral("D");
    }
    void rowsFollowTheType()
    {
        QFETCH(int, type);
        QFETCH(bool, localPort);
        QFETCH(bool, remoteHost);
        QFETCH(bool, session);
        QFETCH(bool, destination);
        QFETCH(QString, badge);
        Fixture f;
        TunnelWizardView view(f.context(), std::nullopt, std::nullopt);
        view.resize(700, 800);
        // isVisible() is true only once the ancestors are shown as well, so without this call
        // every row would count as hidden.
        view.show();
        view.setType(TunnelForwardingType(type));
        QCOMPARE(field<FormOutline>(view, QStringLiteral("Local port number *"))->isVisible(), localPort);
        QCOMPARE(field<FormOutline>(view, QStringLiteral("Remote host *"))->isVisible(), remoteHost);
        QCOMPARE(field<FormOutline>(view, QStringLiteral("Intermediate SSH Session *"))->isVisible(), session);
        QCOMPARE(field<FormOutline>(view, QStringLiteral("Destination port *"))->isVisible(), destination);
        QCOMPARE(view.findChild<TunnelDiagramView *>()->type(), TunnelForwardingType(type));
        // The label's badge names the type and stands level with the middle of the outline.
        const FormBadge *labelBadge = view.findChild<FormBadge *>();
        const FormOutline *label = field<FormOutline>(view, QStringLiteral("Label"));
        QCOMPARE(labelBadge->text(), badge);
        // Translates into the view's coordinates, because the badge and the outline may have
        // different parents. The outline starts captionRise below the top of its widget, so its
        // middle is measured from there and not from the widget's full height.
        const auto middle = [&](const QWidget *w, int top, int height) { return w->mapTo(&view, QPoint(0, top)).y() + height / 2; };
        // Retried, because the layout may settle only after the type change has gone through the
        // event loop.
        QTRY_COMPARE(middle(labelBadge, 0, labelBadge->height()),
                     middle(label, FormOutline::captionRise, FormOutline::outlineHeight));
    }

    // The type lights one link and brightens one end: the first link for local and dynamic,
    // the second for remote; the destination is hidden for dynamic and nothing else moves.
    void diagramLightsTheLinkOfTheType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("firstLit");
        QTest::addColumn<bool>("destinationShown");
        QTest::addColumn<bool>("laptopBright");
        QTest::addColumn<bool>("destinationBright");
        QTest::newRow("local") << int(TunnelForwardingType::local) << true << true << true << false;
        QTest::newRow("remote") << int(TunnelForwardingType::remote) << false << true << false << true;
        QTest::newRow("dynamic") << int(TunnelForwardingType::dynamic) << true << false << true << false;
    }
    void diagramLightsTheLinkOfTheType()
    {
        QFETCH(int, type);
        QFETCH(bool, firstLit);
        QFETCH(bool, destinationShown);
        QFETCH(bool, laptopBright);
        QFETCH(bool, destinationBright);
        const QColor accent(0x3B, 0x82, 0xF6);
        const QColor grey(0x8E, 0x8E, 0x93);
        TunnelDiagramView diagram(accent);
        // The pixel positions below belong to this exact size; changing it means measuring them
        // again.
        diagram.resize(300, 110);
        diagram.setType(TunnelForwardingType(type));
        QImage image(300, 110, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Drawing without the window background leaves untouched pixels fully transparent, which
        // is what lets the alpha checks below tell drawn from not drawn.
        diagram.render(&image, {}, {}, QWidget::DrawChildren); // the strokes alone, over nothing
        // The middle of each link falls on a dash.
        QCOMPARE(image.pixelColor(107, 57).rgb(), (firstLit ? accent : grey).rgb());
        // rgb() leaves the alpha out, so a link painted half transparent still matches its colour.
        QCOMPARE(image.pixelColor(192, 57).rgb(), (firstLit ? grey : accent).rgb());
        // The upper half of the destination's symbol, above where the second link ends.
        bool drawn = false;
        for (int y = 12; y < 24; ++y)
            for (int x = 207; x < 233; ++x)
                drawn = drawn || image.pixelColor(x, y).alpha() > 0;
        QCOMPARE(drawn, destinationShown);
        // A bright end is drawn in opaque white; a dimmed one in half-transparent grey.
        const auto white = [&image](QRect area) {
            // QRect's right() and bottom() are the last pixels inside, hence the "<=": a 24 wide
            // area from x = 68 ends at 91. The alpha limit of 240 is what rules out a dimmed end.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (const QColor c = image.pixelColor(x, y); c.alpha() > 240 && c.red() > 240 && c.blue() > 240)
                        return true;
            return false;
        };
        QCOMPARE(white(QRect(68, 13, 24, 24)), laptopBright);
        QCOMPARE(white(QRect(207, 12, 26, 26)), destinationBright);
        // The server below is bright whatever the type.
        QVERIFY(white(QRect(137, 77, 26, 26)));
        // The flame keeps its red box whatever the type.
        const QColor flameBox = image.pixelColor(145, 8);
        // The limits leave a little room around pure red, so slight blending at the edge of a
        // shape does not fail the test.
        QVERIFY(flameBox.red() > 240 && flameBox.green() < 16 && flameBox.blue() < 16);
    }

    // A port that is not a number is refused as typed, the alert says why, and nothing is saved.
    void aRefusedSaveKeepsTheWizardOpen()
    {
        Fixture f;
        TunnelWizardView view(f.context(), std::nullopt, std::nullopt);
        QStringList asked;
        // Stands in for the message box, which would otherwise block here until somebody answered
        // it. The titles are collected, so the test also sees how many alerts appeared.
        view.ask = [&](const QString &title, const QString &, const QStringList &) {
            asked << title;
            return QStringLiteral("OK");
        };
        QSignalSpy closed(&view, &TunnelWizardView::closed);
        auto *port = field<ServicePresetComboBox>(view, QStringLiteral("Local port number *"));
        // Typed as key events, not set as text, so an input filter on the field would have shown.
        // At the end the field still holds "80a80" for the user to correct.
        QTest::keyClicks(port->lineEdit(), QStringLiteral("80a80"));
        QVERIFY(!view.saveTunnel());
        QCOMPARE(asked, QStringList{QStringLiteral("Invalid Port")});
        QVERIFY(closed.isEmpty());
        QVERIFY(f.tunnels.tunnels().isEmpty());
        QCOMPARE(port->lineEdit()->text(), QStringLiteral("80a80"));
    }

    void savesThroughTheChosenSessionAndStarts()
    {
        Fixture f;
        TunnelWizardView view(f.context(), std::nullopt, std::nullopt);
        view.ask = [](const QString &, const QString &, const QStringList &) { return QStringLiteral("OK"); };
        QSignalSpy closed(&view, &TunnelWizardView::closed);
        auto *port = field<ServicePresetComboBox>(view, QStringLiteral("Local port number *"));
        port->choose(ServicePresetComboBox::services().at(3)); // PostgreSQL
        QCOMPARE(port->lineEdit()->text(), QStringLiteral("15432"));
        QCOMPARE(field<FormComboBox>(view, QStringLiteral("Destination port *"))->lineEdit()->text(),
                 QStringLiteral("5432"));
        auto *session = field<FormDropdownField>(view, QStringLiteral("Intermediate SSH Session *"));
        QCOMPARE(session->menuEntries(), QStringList{QStringLiteral("bastion")});
        // Emits the signal that a menu choice would send, which tests the wizard's reaction
        // without opening the popup.
        emit session->valueChosen(QStringLiteral("bastion"));
        QVERIFY(view.saveTunnel());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(f.tunnels.tunnels().size(), 1);
        QCOMPARE(f.tunnels.tunnels().first().targetSessionId, std::optional<QUuid>(f.sessions.first().id));
        // The start happens in a later turn of the event loop, after saveTunnel has returned, so
        // it has to be waited for.
        QTRY_COMPARE(f.started, QList<QUuid>{f.tunnels.tunnels().first().id});
        // The remembered address is the destination, here the form's default because the service
        // preset fills in ports only.
        QCOMPARE(f.recents.tunnelAddresses(), QStringList{QStringLiteral("127.0.0.1")});

        // No sessions: the drop-down offers nothing to choose.
        f.sessions.clear();
        TunnelWizardView empty(f.context(), std::nullopt, std::nullopt);
        // The form's name list would give a "none found" entry for this case; the drop-down must
        // not offer that text as something to choose.
        QVERIFY(field<FormDropdownField>(empty, QStringLiteral("Intermediate SSH Session *"))->menuEntries().isEmpty());
    }

    // Every service of the local-port menu, in order, with the two ports it fills in.
    void servicePresetsFillBothPorts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        const QString dash = QStringLiteral("  \u2014  local :"), arrow = QStringLiteral("  \u2192  remote :");
        const QList<std::tuple<const char *, const char *, const char *>> rows{
            {"HTTP", "8000", "80"},     {"HTTPS", "8443", "443"}, {"MySQL", "13306", "3306"},
            {"PostgreSQL", "15432", "5432"}, {"RDP", "13389", "3389"}, {"VNC", "15900", "5900"},
            {"Redis", "16379", "6379"}};
        int index = 0;
        for (const auto &[name, local, remote] : rows) {
            // The expected title is put together from the same three values as the ports, for
            // example "HTTP  —  local :8000  →  remote :80".
            QTest::newRow(name) << index++ << QString::fromLatin1(name) + dash + QString::fromLatin1(local) + arrow
                                                  + QString::fromLatin1(remote)
                                << QString::fromLatin1(local) << QString::fromLatin1(remote);
        }
    }
    void servicePresetsFillBothPorts()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, local);
        QFETCH(QString, remote);
        // Rows are matched to services by position, so a service added without a row is caught by
        // this count, and a changed order by the title below.
        QCOMPARE(ServicePresetComboBox::services().size(), 7);
        const ServicePresetComboBox::Service &service = ServicePresetComboBox::services().at(index);
        QCOMPARE(ServicePresetComboBox::entryTitle(service), title);
        Fixture f;
        TunnelWizardView view(f.context(), std::nullopt, std::nullopt);
        // Choosing a service on the local port box also has to fill the separate destination box,
        // so the test goes through a whole wizard and not the control alone.
        field<ServicePresetComboBox>(view, QStringLiteral("Local port number *"))->choose(service);
        QCOMPARE(field<ServicePresetComboBox>(view, QStringLiteral("Local port number *"))->lineEdit()->text(), local);
        QCOMPARE(field<FormComboBox>(view, QStringLiteral("Destination port *"))->lineEdit()->text(), remote);
    }

    // The menu buttons of the port fields are 30 points wide and as high as the outline.
    void chevronButtonsSpanTheOutline()
    {
        Fixture f;
        TunnelWizardView view(f.context(), std::nullopt, std::nullopt);
        view.resize(1000, 650);
        view.show();
        // Sizes mean something only once the window is on screen and laid out, so the buttons are
        // not measured before that.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (const QString &caption : {QStringLiteral("Local port number *"), QStringLiteral("Destination port *")}) {
            // The local port field is a ServicePresetComboBox but is found here through its base
            // class, so one loop covers both fields.
            auto *combo = field<FormComboBox>(view, caption);
            const QList<QToolButton *> buttons = combo->findChildren<QToolButton *>();
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(buttons.first()->width(), 30);
            QCOMPARE(buttons.first()->height(), FormOutline::outlineHeight);
        }
    }

    // A solid outline takes the accent while its field has the keyboard focus; a dashed one
    // stays grey, though its caption still follows the focus.
    void outlineFollowsTheFocusUnlessDashed_data()
    {
        QTest::addColumn<bool>("combo");
        QTest::addColumn<bool>("dashed");
        QTest::addColumn<bool>("outlineAccent");
        QTest::newRow("text field") << false << false << true;
        QTest::newRow("dashed text field") << false << true << false;
        QTest::newRow("combo box") << true << false << true;
    }
    void outlineFollowsTheFocusUnlessDashed()
    {
        QFETCH(bool, combo);
        QFETCH(bool, dashed);
        QFETCH(bool, outlineAccent);
        const QColor accent(0x34, 0xD3, 0x99);
        const QColor grey(0x8E, 0x8E, 0x93);
        QWidget window;
        // The layout belongs to the window, so widgets added to it become the window's children
        // and are deleted with it.
        auto *layout = new QVBoxLayout(&window);
        FormOutline *outline = nullptr;
        QLineEdit *edit = nullptr;
        if (combo) {
            auto *box = new FormComboBox(QStringLiteral("Port"), accent, {QStringLiteral("22")});
            edit = box->lineEdit();
            outline = box;
        } else {
            auto *text = new FormTextField(QStringLiteral("Host"), accent);
            edit = text->lineEdit();
            outline = text;
        }
        outline->setDashed(dashed);
        auto *other = new QLineEdit;
        layout->addWidget(outline);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // Qt gives keyboard focus only within an active window; without waiting for that, the
        // focus checks below would never see the field focused.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus goes to the other field first, so that the unfocused colours are checked before
        // the focused ones, whichever field the window focused when it opened.
        other->setFocus();
        QTRY_VERIFY(!outline->isFocused());
        // The alpha is compared with a tolerance because QColor stores it as a 16-bit integer, so
        // 0.4 does not come back exactly.
        const auto isGrey40 = [&](const QColor &c) { return c.rgb() == grey.rgb() && qAbs(c.alphaF() - 0.4) < 0.01; };
        QVERIFY(isGrey40(outline->outlineColor()));
        QCOMPARE(outline->captionColor().rgb(), grey.rgb());
        edit->setFocus();
        QTRY_VERIFY(outline->isFocused());
        if (outlineAccent)
            QCOMPARE(outline->outlineColor(), accent);
        else
            QVERIFY(isGrey40(outline->outlineColor()));
        // Checked for dashed fields too: being dashed keeps the outline from following the focus,
        // but not the caption.
        QCOMPARE(outline->captionColor(), accent);
        other->setFocus();
        QTRY_VERIFY(!outline->isFocused());
        QVERIFY(isGrey40(outline->outlineColor()));
    }

    // A drop-down's value reads as a prompt (grey) whenever it holds "Select" in that case,
    // anywhere in it.
    void dropdownPromptIsGrey_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("grey");
        QTest::newRow("placeholder") << "Select SSH Session..." << true;
        // A plain substring test is enough to match here, even though no real prompt reads like
        // this. A session whose name contains "Select" is therefore drawn grey as well.
        QTest::newRow("inside a word") << "PreSelected" << true;
        QTest::newRow("lower case only") << "select-box" << false;
        QTest::newRow("a session") << "bastion" << false;
    }
    void dropdownPromptIsGrey()
    {
        QFETCH(QString, value);
        QFETCH(bool, grey);
        FormDropdownField dropdown(QStringLiteral("Remote host *"));
        dropdown.setValue(value);
        QCOMPARE(dropdown.valueColor(), grey ? QColor(0x8E, 0x8E, 0x93) : QColor(Qt::white));
    }

    // The session dropdown lists each name as typed, an "&" no keyboard mnemonic, and
    // choosing one takes the name itself.
    void dropdownListsNamesAsTyped()
    {
        FormDropdownField dropdown(QStringLiteral("Intermediate SSH Session *"));
        dropdown.setOptions({QStringLiteral("R&D bastion"), QStringLiteral("ops")});
        dropdown.show();
        QSignalSpy chosen(&dropdown, &FormDropdownField::valueChosen);
        QStringList offered;
        // Queued before showMenu() because that call blocks while the menu is open; the zero timer
        // then fires inside the menu's own event loop. A QVERIFY that fails in the lambda leaves
        // the lambda only, and the comparison after the menu then fails on the empty list.
        QTimer::singleShot(0, [&offered] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions())
                offered << action->iconText();
            // Triggering an action from code does not close the popup, so it is closed explicitly
            // to let showMenu() return.
            menu->actions().at(0)->trigger();
            menu->close();
        });
        dropdown.showMenu();
        QCOMPARE(offered, (QStringList{"R&D bastion", "ops"}));
        // value() gives an empty default where at() would assert, so a missing signal is reported
        // as a failed comparison and not as a crash.
        QCOMPARE(chosen.value(0).value(0).toString(), QStringLiteral("R&D bastion"));
        QCOMPARE(dropdown.value(), QStringLiteral("R&D bastion"));
    }

    // Whatever was typed, a combo box's menu offers every option, and choosing one replaces
    // the whole text; an empty list gives an empty menu.
    void comboMenuOffersEveryOption()
    {
        FormComboBox box(QStringLiteral("Destination port *"), QColor(0xF5, 0x9E, 0x0B),
                         {QStringLiteral("22"), QStringLiteral("443"), QStringLiteral("5432")});
        box.show();
        // "44" is the beginning of "443" alone, so a menu that filtered by the typed text would
        // show one entry here instead of three.
        box.lineEdit()->setText(QStringLiteral("44"));
        QSignalSpy chosen(&box, &FormComboBox::optionChosen);
        QStringList offered;
        QTimer::singleShot(0, [&offered] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions())
                offered << action->text();
            menu->actions().at(2)->trigger();
            menu->close();
        });
        box.showMenu();
        QCOMPARE(offered, (QStringList{"22", "443", "5432"}));
        QCOMPARE(box.lineEdit()->text(), QStringLiteral("5432"));
        // Replacing the whole text must not announce the choice a second time.
        QCOMPARE(chosen.count(), 1);

        FormComboBox empty(QStringLiteral("SSH Port"), QColor(0xF5, 0x9E, 0x0B), {});
        empty.show();
        // -1 means that no menu opened and 0 that an empty one did; the test wants the second.
        int entries = -1;
        QTimer::singleShot(0, [&entries] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            entries = menu ? int(menu->actions().size()) : -1;
            if (menu)
                menu->close();
        });
        empty.showMenu();
        QCOMPARE(entries, 0);
        // Without options the box is still an ordinary text field.
        QTest::keyClicks(empty.lineEdit(), QStringLiteral("2222"));
        QCOMPARE(empty.lineEdit()->text(), QStringLiteral("2222"));
    }

    // The local-port chevron offers the seven services whatever was typed; choosing one hands
    // both ports over, each time, and leaves the text to the caller.
    void servicePresetMenuOffersEveryService()
    {
        ServicePresetComboBox box(QStringLiteral("Local port number *"), QColor(0xF5, 0x9E, 0x0B));
        box.show();
        box.lineEdit()->setText(QStringLiteral("8000"));
        QSignalSpy chosen(&box, &ServicePresetComboBox::presetSelected);
        QToolButton *chevron = box.findChild<QToolButton *>();
        QVERIFY(chevron);
        // The same service is chosen twice because a repeated choice must be announced again: the
        // caller may have other ports in the fields by then.
        for (int round = 0; round < 2; ++round) {
            QStringList offered;
            QTimer::singleShot(0, [&offered] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                // Titles separate their parts with two spaces, so the first section is the service
                // name: "HTTP  —  local :8000 ..." gives "HTTP".
                for (QAction *action : menu->actions())
                    offered << action->text().section(QStringLiteral("  "), 0, 0);
                menu->actions().at(3)->trigger();
                menu->close();
            });
            chevron->click();
            QCOMPARE(offered, (QStringList{"HTTP", "HTTPS", "MySQL", "PostgreSQL", "RDP", "VNC", "Redis"}));
            QCOMPARE(chosen.count(), round + 1);
            QCOMPARE(chosen.at(round), (QVariantList{QStringLiteral("15432"), QStringLiteral("5432")}));
            // Still "8000" and not the chosen 15432, because the wizard searches for a free port
            // before it fills in the text.
            QCOMPARE(box.lineEdit()->text(), QStringLiteral("8000"));
        }
    }

    // The presets button's menu: "-" for a divider, a submenu as "title: entries", "!" before a
    // destructive entry.
    static QStringList presetsMenu(const TunnelWizardView &view)
    {
        // Separators are recognised first because they have no title. The destructive mark is a
        // dynamic property set on the action; where it is missing, it reads as false.
        const auto entry = [](const QAction *action) {
            return action->isSeparator() ? QStringLiteral("-")
                                         : (action->property("destructive").toBool() ? QStringLiteral("!") : QString())
                    + action->text();
        };
        QStringList shown;
        for (const QPushButton *button : view.findChildren<QPushButton *>())
            if (button->text() == QLatin1StringView("Presets"))
                for (const QAction *action : button->menu()->actions()) {
                    if (!action->menu()) {
                        shown << entry(action);
                        continue;
                    }
                    QStringList sub;
                    for (const QAction *inner : action->menu()->actions())
                        sub << entry(inner);
                    shown << action->text() + QStringLiteral(": ") + sub.join(QStringLiteral(", "));
                }
        return shown;
    }

    void presetsOfTheWholeForm()
    {
        Fixture f;
        TunnelWizardView view(f.context(), std::nullopt, std::nullopt);
        // Returns the suggested name with blanks in front. That the stored name is "My Tunnel"
        // shows two things: the suggestion is the form's label, and the name is trimmed before
        // saving.
        view.askPresetName = [](const QString &initial) {
            return std::optional<QString>(QStringLiteral("  ") + initial);
        };
        view.setType(TunnelForwardingType::dynamic);
        QCOMPARE(presetsMenu(view), QStringList{QStringLiteral("Save Current as Preset\u2026")});
        view.saveCurrentAsPreset();
        QCOMPARE(f.presets.presets().size(), 1);
        QCOMPARE(f.presets.presets().first().name, QStringLiteral("My Tunnel"));
        // Each preset is a submenu: load it, or delete it (drawn as a deleting entry).
        QCOMPARE(presetsMenu(view), (QStringList{QStringLiteral("Save Current as Preset\u2026"), QStringLiteral("-"),
                                                 QStringLiteral("My Tunnel: Load, !Delete")}));
        view.askPresetName = [](const QString &) { return std::optional<QString>(QStringLiteral(" \t")); };
        view.saveCurrentAsPreset();
        QCOMPARE(f.presets.presets().size(), 1); // a blank name saves nothing
        // No session was picked: the file names none, not the drop-down's placeholder.
        QCOMPARE(TunnelPresetStore(f.dir.filePath(QStringLiteral("tunnel_presets.json"))).presets().first()
                     .targetSessionName,
                 QString());

        // A second view on the same stores, still with its own defaults, so the dynamic type seen
        // below can only have come from the preset.
        TunnelWizardView other(f.context(), std::nullopt, std::nullopt);
        other.loadPreset(f.presets.presets().first());
        QCOMPARE(other.form().type, TunnelForwardingType::dynamic);
        QCOMPARE(other.form().selectedSession, TunnelWizardForm::sessionPlaceholder());
        QCOMPARE(other.form().selectedSessionId, std::nullopt);
        other.deletePreset(f.presets.presets().first());
        QVERIFY(f.presets.presets().isEmpty());
        // Read back by a new store, which shows that the deletion reached the file and not just
        // the list in memory.
        TunnelPresetStore reread(f.dir.filePath(QStringLiteral("tunnel_presets.json")));
        QVERIFY(reread.presets().isEmpty());
    }

    // Unanswered by a test, the name prompt leads with its title, offers the label to keep, and
    // a name with "&" is listed as typed rather than read as a menu mnemonic.
    void presetNamePromptAndNamesAsTyped()
    {
        Fixture f;
        TunnelWizardView view(f.context(), std::nullopt, std::nullopt);
        view.show();
        QStringList seen;
        // askPresetName is left unset here, so the real prompt opens and blocks inside
        // saveCurrentAsPreset(). The timer is queued beforehand and does its work from within the
        // prompt's event loop.
        QTimer::singleShot(0, [&seen] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != u"presetNamePrompt"_s)
                return;
            QStringList texts;
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                texts << label->text() + (label->font().bold() ? u" (bold)"_s : QString());
            auto *name = dialog->findChild<QLineEdit *>(u"presetNameField"_s);
            // Read before the name is replaced, so that the prefilled label can be compared.
            seen << texts.join(u" | "_s) << name->text() << name->placeholderText();
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                seen << button->text() + (button->isDefault() ? u" (default)"_s : QString());
            name->setText(u"R&D db"_s);
            // The buttons are gone through a second time, so that both have been recorded before
            // Save closes the prompt.
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == u"Save"_s)
                    button->click();
        });
        view.saveCurrentAsPreset();
        QCOMPARE(seen, (QStringList{u"Save as Preset (bold) | Enter a name for this preset:"_s, u"My Tunnel"_s,
                                    u"Preset name"_s, u"Save (default)"_s, u"Cancel"_s}));
        QCOMPARE(f.presets.presets().size(), 1);
        QCOMPARE(f.presets.presets().first().name, u"R&D db"_s);
        QMenu *listed = nullptr;
        for (const QPushButton *button : view.findChildren<QPushButton *>())
            if (button->text() == u"Presets"_s)
                for (QAction *action : button->menu()->actions())
                    if (action->menu())
                        listed = action->menu();
        QVERIFY(listed);
        QCOMPARE(listed->menuAction()->iconText(), u"R&D db"_s); // the shown title, mnemonics taken out
    }

    // A preset list the file could not take is kept for the run, and the user is told so.
    void presetsTheFileRefusesAreReported()
    {
        Fixture f;
        const QString file = f.dir.filePath(QStringLiteral("tunnel_presets.json"));
        // Creates a directory under the name of the preset file, with another one inside it. A
        // file can then neither be opened for writing there nor be renamed over it, which makes
        // the save fail without relying on file permissions.
        QVERIFY(QDir().mkpath(file + QStringLiteral("/x")));
        TunnelWizardView view(f.context(), std::nullopt, std::nullopt);
        QStringList asked;
        view.ask = [&asked](const QString &title, const QString &message, const QStringList &buttons) {
            // The message holds a colon followed by details, then a blank line and a closing
            // sentence. Just the part before the colon and the closing sentence are kept, since
            // the details depend on the path and the system.
            asked << title + u" | "_s + message.section(u':', 0, 0) + u" | "_s + message.section(u"\n\n"_s, 1)
                         + u" | "_s + buttons.join(u',');
            return QStringLiteral("OK");
        };
        view.askPresetName = [](const QString &) { return std::optional<QString>(QStringLiteral("db")); };
        view.saveCurrentAsPreset();
        QCOMPARE(f.presets.presets().size(), 1);
        view.deletePreset(f.presets.presets().first());
        QVERIFY(f.presets.presets().isEmpty());
        const QString said = u"Presets Not Saved | Tunnel presets could not be saved | The change is kept until OBRE "
                             "quits. | OK"_s;
        // One alert for the save and one for the deletion: in memory both changes took effect, and
        // in both cases the file could not follow.
        QCOMPARE(asked, (QStringList{said, said}));
    }

    // Unanswered by a test, an alert is a warning whose title leads its body (a window manager
    // may draw a modal dialog without a title bar) with the message beneath.
    void alertsLeadWithTheirTitle()
    {
        Fixture f;
        TunnelWizardView view(f.context(), std::nullopt, std::nullopt);
        view.show();
        AlertSeen refused;
        // `ask` is left unset, so the view opens a real message box. The new form has an empty
        // port, which makes the port alert the first to appear.
        answerNextAlert(QStringLiteral("OK"), refused);
        QVERIFY(!view.saveTunnel());
        QCOMPARE(refused.text, QStringLiteral("Invalid Port"));
        QCOMPARE(refused.informative, QStringLiteral("Local port must be a number between 1 and 65535."));
        QVERIFY(refused.warning);
        QCOMPARE(refused.buttons, QStringList{QStringLiteral("OK")});

        TunnelConfig saved;
        saved.label = QStringLiteral("db");
        saved.localPort = QStringLiteral("15432");
        f.tunnels.setTunnels({saved});
        TunnelWizardView editing(f.context(), saved.id, std::nullopt);
        editing.show();
        AlertSeen deleting;
        answerNextAlert(QStringLiteral("Cancel"), deleting);
        editing.confirmDeleteTunnel();
        QCOMPARE(deleting.text, QStringLiteral("Delete \"db\"?"));
        QCOMPARE(deleting.informative,
                 QStringLiteral("This will permanently remove the tunnel configuration. This cannot be undone."));
        QCOMPARE(deleting.buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Delete")}));
        // Delete is the button that Enter would press, although the answer given here is Cancel,
        // after which nothing may be deleted.
        QCOMPARE(deleting.defaultButton, QStringLiteral("Delete"));
        QVERIFY(f.deleted.isEmpty());
    }

    void deletingAsksWithTheTunnelsState()
    {
        Fixture f;
        TunnelConfig saved;
        saved.label = QStringLiteral("db");
        saved.localPort = QStringLiteral("15432");
        f.tunnels.setTunnels({saved});
        f.running = true;
        TunnelWizardView view(f.context(), saved.id, std::nullopt);
        QStringList messages;
        QString answer = QStringLiteral("Cancel");
        // Captures `answer` by reference, so assigning to the variable later changes the reply
        // without installing a new function.
        view.ask = [&](const QString &title, const QString &message, const QStringList &) {
            messages << title + QLatin1Char('|') + message;
            return answer;
        };
        // The title names the saved label, not one typed and not saved yet.
        QLineEdit *label = nullptr;
        // The label field has no caption to search for here, so it is recognised by its content;
        // this has to happen before anything is typed into it.
        for (QLineEdit *edit : view.findChildren<QLineEdit *>())
            if (edit->text() == u"db")
                label = edit;
        QVERIFY(label);
        // The keys go in at the cursor, after the existing text, which gives "db-new" in the form
        // while the store still says "db".
        QTest::keyClicks(label, QStringLiteral("-new"));
        QCOMPARE(view.form().label, QStringLiteral("db-new"));
        view.confirmDeleteTunnel();
        QVERIFY(f.deleted.isEmpty());
        QCOMPARE(messages.first(),
                 QStringLiteral("Delete \"db\"?|The tunnel is currently running. It will be stopped "
                                "and then permanently removed."));
        // The view stays the same and still the next message changes, so the running state is
        // asked for at each confirmation and not remembered from when the wizard opened.
        f.running = false;
        view.confirmDeleteTunnel();
        QVERIFY(f.deleted.isEmpty());
        QCOMPARE(messages.last(),
                 QStringLiteral("Delete \"db\"?|This will permanently remove the tunnel configuration. This "
                                "cannot be undone."));
        answer = QStringLiteral("Delete");
        QSignalSpy closed(&view, &TunnelWizardView::closed);
        view.confirmDeleteTunnel();
        // The two cancelled attempts left no trace; this one deletes once, closes the wizard once
        // and writes its audit event.
        QCOMPARE(f.deleted, QList<QUuid>{saved.id});
        QCOMPARE(closed.size(), 1);
        QCOMPARE(f.audit.recentEvents().first().action, QStringLiteral("tunnel.deleted"));
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QSize>("size");
        QTest::newRow("new-local") << int(TunnelForwardingType::local) << false << false << QSize(900, 820);
        QTest::newRow("remote") << int(TunnelForwardingType::remote) << false << false << QSize(900, 700);
        QTest::newRow("edit-dynamic-direct") << int(TunnelForwardingType::dynamic) << true << true << QSize(900, 820);
        QTest::newRow("small-window") << int(TunnelForwardingType::local) << false << false << QSize(640, 500);
        QTest::newRow("edit-remote-1000x650") << int(TunnelForwardingType::remote) << false << true << QSize(1000, 650);
    }
    void screenshots()
    {
        QFETCH(int, type);
        QFETCH(bool, direct);
        QFETCH(bool, editing);
        QFETCH(QSize, size);
        Fixture f;
        TunnelConfig saved;
        saved.label = QStringLiteral("socks");
        saved.type = TunnelForwardingType(type);
        saved.localPort = QStringLiteral("1080");
        saved.useDirectHost = direct;
        saved.directHost = QStringLiteral("bastion.example.net");
        saved.directUsername = QStringLiteral("ops");
        f.tunnels.setTunnels({saved});
        TunnelPreset preset;
        preset.name = QStringLiteral("Postgres via bastion");
        f.presets.setPresets({preset});
        // Rows that do not edit still have the tunnel in the store but pass no id, so the wizard
        // opens as a new form and has to be given its type and choices below.
        TunnelWizardView view(f.context(), editing ? std::optional<QUuid>(saved.id) : std::nullopt, std::nullopt);
        view.setType(TunnelForwardingType(type));
        if (!editing) {
            field<ServicePresetComboBox>(view, QStringLiteral("Local port number *"))
                ->choose(ServicePresetComboBox::services().at(1));
            emit field<FormDropdownField>(view, QStringLiteral("Intermediate SSH Session *"))
                ->valueChosen(QStringLiteral("bastion"));
        }
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Faded in (the lit segment, quicker, has moved to the chosen type by then).
        QTRY_VERIFY_WITH_TIMEOUT(!view.graphicsEffect(), 20000);
        test::saveShot(view, QStringLiteral("tunnel-wizard-") + QString::fromLatin1(QTest::currentDataTag()));

        // The lit type fills its whole share of the rounded row: square where it meets another
        // type, rounded only at the row's ends.
        QPushButton *lit = nullptr;
        for (QPushButton *button : view.findChildren<QPushButton *>())
            if (button->text() == toRaw(TunnelForwardingType(type)))
                lit = button;
        QVERIFY(lit);
        // The row is grabbed from the button's parent because geometry() is given in the parent's
        // coordinates, so its corners can be used directly as pixel positions in this picture.
        const QImage row = lit->parentWidget()->grab().toImage();
        const auto isAccent = [&row](QPoint at) { return row.pixelColor(at).name() == QStringLiteral("#f59e0b"); };
        // Local is the first segment and dynamic the last. A rounded corner shows the background
        // instead of the accent, so the top left corner is accent for remote and dynamic, and the
        // bottom right one for local and remote.
        QCOMPARE(isAccent(lit->geometry().topLeft()), type != int(TunnelForwardingType::local));
        QCOMPARE(isAccent(lit->geometry().bottomRight()), type != int(TunnelForwardingType::dynamic));
        QVERIFY(isAccent(QPoint(lit->geometry().center().x(), lit->geometry().top() + 1)));

        // The delete button's symbol and title stand 6 apart: from the symbol's box (its drawn
        // pixels with the icon's even margin around them) to where the title's first letter
        // begins.
        if (editing) {
            QPushButton *remove = nullptr;
            for (QPushButton *button : view.findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("Delete Tunnel"))
                    remove = button;
            QVERIFY(remove);
            const QImage drawn = remove->grab().toImage();
            // Reduces the button to one flag per pixel column, telling whether something red is
            // drawn there. The runs of flagged columns then give the positions of the symbol and
            // of the title's first letter.
            QList<bool> red;
            for (int x = 0; x < drawn.width(); ++x) {
                bool any = false;
                // The border and its corners are left out.
                for (int y = 3; x >= 3 && x < drawn.width() - 3 && y < drawn.height() - 3 && !any; ++y) {
                    const QColor c = drawn.pixelColor(x, y);
                    // Weighs redness by opacity: grey and white have equal red and green and give
                    // 0, and a very faint edge stays under the limit of 60.
                    any = c.alphaF() * (c.red() - c.green()) > 60;
                }
                red << any;
            }
            const qsizetype iconStart = red.indexOf(true);
            // The first column without red after the symbol begins is taken as its end, so the
            // symbol must have no empty column inside it.
            const qsizetype iconEnd = red.indexOf(false, iconStart);
            const qsizetype titleStart = red.indexOf(true, iconEnd);
            const qsizetype margin = (remove->iconSize().width() - (iconEnd - iconStart)) / 2;
            // With a 16 wide icon box, 12 drawn columns leave a margin of 2. If the symbol ends at
            // column 30, the title's red begins at 39 and the letter's left bearing is 1, the gap
            // is 39 - 32 - 1 = 6.
            const qsizetype gap = titleStart - (iconEnd + margin) - remove->fontMetrics().leftBearing(u'D');
            QVERIFY2(std::abs(gap - 6) <= 1, qPrintable(QString::number(gap)));
        }
    }
};

// As the class lives in a source file, its moc output is included right after this line and cannot
// move to another file.
OBRE_TEST(TunnelWizardViewTest)
#include "TunnelWizardViewTest.moc"
