/*
 * Drives the import wizard's widgets with clicks and keys, and checks both what they show and what
 * they write into SSHImportState. The slots for the whole sheet open an SSHImportWizard over an
 * InventoryWindow and move on through its primary button; since steps have views of their own,
 * stepView() is asked for again after a move. Other slots put a single step view, the step
 * indicator or the outcome part over a state prepared by hand. Picker choices are made by emitting
 * activated, which QComboBox does not send when its index is set in code. Colour checks read
 * palettes or rendered pixels, so the widgets are polished, shown or laid out beforehand.
 */
#include "InventoryFixture.h"
#include "WizardTestParts.h"
#include "TestRegistry.h"

#include "platform/ui/DismissableModal.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ConfirmStepView.h"
#include "sessionimport/ui/DefaultsStepView.h"
#include "platform/ui/SwitchToggle.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/ui/ImportRowDelegate.h"
#include "sessionimport/ui/ImportRowEditor.h"
#include "sessionimport/ui/ImportStepIndicator.h"
#include "sessionimport/ui/MappingStepView.h"
#include "sessionimport/ui/PreviewStepView.h"
#include "sessionimport/ui/ResultStepView.h"
#include "sessionimport/ui/ImportWizardParts.h"
#include "platform/ui/RevealArea.h"
#include "sessionimport/ui/SSHImportWizard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace obre;

// Lets the optional itself be a test column, so that "no summary" is an ordinary table value and
// not a special case in the test.
Q_DECLARE_METATYPE(std::optional<obre::ImportCounts>)
using namespace obre::test;

class SessionImportWizardTest : public QObject {
    Q_OBJECT
private slots:
    // A file through every step into the inventory, as the footer's buttons drive it.
    void walksAFileIntoTheInventory()
    {
        InventoryWindow w;
        // Port and user are left as sessionIn sets them. The second CSV row counts as a duplicate
        // of this session only if they equal that row's 22 and ops.
        Session db = sessionIn(QStringLiteral("db"), QStringLiteral("PROD"));
        db.host = QStringLiteral("db");
        w.seed({db});
        bool closed = false;
        SSHImportWizard wizard(*w.state, [&] { closed = true; });
        wizard.show();
        SSHImportState &state = wizard.state();
        QPushButton *next = wizard.primaryButton();

        // On the first step there is nothing to go back to, and nothing to go on with until a text
        // has been parsed.
        QVERIFY(!wizard.backButton()->isVisible());
        QVERIFY(!next->isEnabled());
        state.loadText(QStringLiteral("name,host,port,user\nweb,web1,22,ops\ndb,db,22,ops\nbad,,22,ops"),
                       QStringLiteral("hosts.csv"));
        QVERIFY(next->isEnabled());
        QVERIFY(showsText(&wizard, QStringLiteral("Parsed successfully")));
        QVERIFY(showsText(&wizard, QStringLiteral("3 data rows \u00B7 4 columns detected")));
        shot(wizard, QStringLiteral("import-1-upload"));

        next->click();
        QCOMPARE(next->text(), QStringLiteral("Next: Set Defaults"));
        // The entry motion tells how a step was reached: 150 ms through the primary button, 350 ms
        // after a jump back by the indicator, and none for the result.
        QCOMPARE(fadeInMs(wizard.stepView()), std::optional(150));
        QVERIFY(showsText(&wizard, QStringLiteral("Auto-detected 4 column mappings. Adjust below if needed.")));
        shot(wizard, QStringLiteral("import-2-mapping"));
        // An empty header removes the mapping of the host. Without it the step cannot be left, so
        // the button must turn off at once and come back when the mapping does.
        state.setMapping(ImportTargetField::host, {});
        QVERIFY(!next->isEnabled());
        state.setMapping(ImportTargetField::host, QStringLiteral("host"));

        next->click();
        QCOMPARE(next->text(), QStringLiteral("Next: Review Rows"));
        shot(wizard, QStringLiteral("import-3-defaults"));
        next->click();
        auto *preview = qobject_cast<PreviewStepView *>(wizard.stepView());
        QVERIFY(preview);
        // No call builds the rows here: moving on from the defaults step does it.
        QCOMPARE(state.previewRows().size(), 3);
        QVERIFY(state.previewRows()[1].status.isDuplicate);
        shot(wizard, QStringLiteral("import-4-review"));

        // Typing in the editor checks the row at once; mending it brings it back.
        // The editor comes down under its row over 0.15 s, and folds away the same way.
        preview->toggleEditor(state.previewRows()[0].id);
        auto *editor = preview->findChild<ImportRowEditor *>();
        QVERIFY(editor);
        QTRY_VERIFY(editor->isVisible());
        // The editor sits in a RevealArea, whose height is what moves; the editor keeps its own
        // height and is uncovered by it.
        auto *area = qobject_cast<RevealArea *>(editor->parentWidget());
        QVERIFY(area);
        QCOMPARE(area->shown().motion().durationMs, 150);
        QCOMPARE(area->shown().motion().curve, Motion::Curve::easeInOut);
        // The 20 seconds are only an upper limit. The wait ends as soon as the area has come to
        // rest at the editor's full height.
        QTRY_VERIFY_WITH_TIMEOUT(!area->shown().isMoving() && area->height() == editor->height(), 20000);
        // The old text is selected first so that the keys replace it and are not added to "web1".
        editor->hostField()->selectAll();
        QTest::keyClicks(editor->hostField(), QStringLiteral("web 1"));
        QCOMPARE(state.previewRows()[0].status.errors, QStringList{QStringLiteral("The host must not contain spaces.")});
        // The edited row and the one without a host are out. The duplicate db is still valid,
        // which leaves one.
        QCOMPARE(state.validRows().size(), 1);
        shot(wizard, QStringLiteral("import-4-review-editing"));
        editor->hostField()->selectAll();
        QTest::keyClicks(editor->hostField(), QStringLiteral("web1"));
        QVERIFY(state.previewRows()[0].isValid());
        preview->toggleEditor(state.previewRows()[0].id);
        // The id is cleared as soon as the fold begins, while the widget lives on until the motion
        // ends, so the two must not be taken for the same thing.
        QVERIFY(preview->editingId().isNull());
        QVERIFY(preview->findChild<ImportRowEditor *>()); // folding, not gone at once
        QVERIFY(area->shown().isMoving());
        QTRY_VERIFY(!preview->findChild<ImportRowEditor *>());
        // Another row's "Edit" folds the open editor away while its own comes down.
        preview->toggleEditor(state.previewRows()[0].id);
        // Waits until one area is left and at rest, so that the pointer taken next belongs to the
        // open editor and its motion below can only be the fold.
        QTRY_VERIFY_WITH_TIMEOUT(preview->findChildren<RevealArea *>().size() == 1
                                     && !preview->findChild<RevealArea *>()->shown().isMoving(),
                                 20000);
        // This pointer is used only while its area is still folding. After the wait for a single
        // editor it is not touched again.
        auto *first = preview->findChild<RevealArea *>();
        preview->toggleEditor(state.previewRows()[2].id);
        QCOMPARE(preview->editingId(), state.previewRows()[2].id);
        QCOMPARE(preview->findChildren<ImportRowEditor *>().size(), 2);
        QVERIFY(!first->isOpen() && first->shown().isMoving());
        QTRY_COMPARE_WITH_TIMEOUT(preview->findChildren<ImportRowEditor *>().size(), 1, 20000);
        preview->toggleEditor(state.previewRows()[2].id);
        QTRY_VERIFY(!preview->findChild<ImportRowEditor *>());

        next->click();
        // Of the three rows, db is skipped as a duplicate and the last has no host, so one is left
        // to import.
        QCOMPARE(next->text(), QStringLiteral("Import 1 SSH Session"));
        shot(wizard, QStringLiteral("import-5-confirm"));
        // A finished step of the indicator takes the sheet back to it, in the default motion;
        // the steps ahead take no click.
        auto *indicator = wizard.findChild<ImportStepIndicator *>(QStringLiteral("stepIndicator"));
        QVERIFY(indicator);
        // The x is the middle of the step's rectangle, and 12 down is half of the circle's 24, so
        // the click lands on the circle and not on the name below it. Steps count from 0: 3 is the
        // preview, 4 the confirmation and 5 the result.
        const auto circle = [&](int step) { return QPoint(int(indicator->items()[step].center().x()), 12); };
        QTest::mouseClick(indicator, Qt::LeftButton, {}, circle(5));
        QCOMPARE(state.step(), ImportWizardStep::confirm);
        QTest::mouseClick(indicator, Qt::LeftButton, {}, circle(3));
        QCOMPARE(state.step(), ImportWizardStep::preview);
        QCOMPARE(fadeInMs(wizard.stepView()), std::optional(350));
        QCOMPARE(state.previewRows().size(), 3); // nothing built again
        next->click();
        QCOMPARE(fadeInMs(wizard.stepView()), std::optional(150));
        QCOMPARE(state.step(), ImportWizardStep::confirm);
        next->click();
        QCOMPARE(state.step(), ImportWizardStep::result);
        QCOMPARE(fadeInMs(wizard.stepView()), std::nullopt); // the result shows at once
        // web is created, nothing is updated, db is skipped and the row without a host fails.
        QCOMPARE(*state.importSummary(), (SSHImportState::ImportSummary{1, 0, 1, 1}));
        // The rows are written, so there is no further step and the button goes away instead of
        // being turned off.
        QVERIFY(!next->isVisible());
        QVERIFY(showsText(&wizard, QStringLiteral("Import Completed with Issues")));
        // The rows are written: the indicator no longer leads back to write them twice.
        QTest::mouseClick(indicator, Qt::LeftButton, {}, circle(4));
        QCOMPARE(state.step(), ImportWizardStep::result);
        shot(wizard, QStringLiteral("import-6-result"));
        const auto web = std::find_if(w.state->inventory().sessions().cbegin(), w.state->inventory().sessions().cend(),
                                      [](const Session &s) { return s.host == QStringLiteral("web1"); });
        QVERIFY(web != w.state->inventory().sessions().cend());
        QCOMPARE(web->name, QStringLiteral("web"));

        // The first button found only gives the pointer a value to start from; the loop moves it
        // to the button that reads "Close".
        auto *close = wizard.findChild<QPushButton *>();
        for (QPushButton *button : wizard.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Close"))
                close = button;
        close->click();
        QVERIFY(closed);
    }

    // The confirm step's numbers: rows valid, with errors, duplicates of saved sessions, and
    // what the chosen duplicate handling makes of them. Ten rows: five new, three duplicates,
    // two with errors (one of them also matching a saved session, which counts once, as an
    // error).
    void confirmNumbersFollowTheDuplicateHandling_data()
    {
        QTest::addColumn<DuplicateHandling>("mode");
        // The numbers stand in the order of the labels in the test: total, valid, with errors,
        // duplicates, then created, updated and skipped. The first four stay 10, 8, 2 and 3 in
        // every mode. The eight valid rows are shared out by the mode: 5 and 3 skipped, all 8
        // created, or 5 created and 3 updated.
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("skip") << DuplicateHandling::skip << QList<int>{10, 8, 2, 3, 5, 0, 3};
        QTest::newRow("create new") << DuplicateHandling::createNew << QList<int>{10, 8, 2, 3, 8, 0, 0};
        QTest::newRow("update") << DuplicateHandling::update << QList<int>{10, 8, 2, 3, 5, 3, 0};
    }
    void confirmNumbersFollowTheDuplicateHandling()
    {
        QFETCH(DuplicateHandling, mode);
        QFETCH(QList<int>, numbers);
        QList<Session> saved;
        for (const QString &host : {QStringLiteral("dup1"), QStringLiteral("dup2"), QStringLiteral("dup3")}) {
            Session session = sessionIn(host, QStringLiteral("DEV"));
            session.host = host;
            session.port = 22;
            // Port and user equal those of the rows d1 to d3, which makes each of these rows a
            // duplicate of one saved session.
            session.username = QStringLiteral("ops");
            saved << session;
        }
        SSHImportState state;
        // The row n2 has no user, which is only a warning, so it still counts among the valid
        // ones. The row e2 names a saved host but fails on its port of 99999.
        state.loadText(QStringLiteral("name,host,port,user\n"
                                      "n1,new1,22,ops\nn2,new2,22,\nn3,new3,22,ops\nn4,new4,22,ops\nn5,new5,22,ops\n"
                                      "d1,dup1,22,ops\nd2,dup2,22,ops\nd3,dup3,22,ops\n"
                                      "e1,,22,ops\ne2,dup1,99999,ops"),
                       QStringLiteral("hosts.csv"));
        state.setDuplicateMode(mode);
        state.rebuildPreviewRows(saved);
        // Building the rows leaves the duplicate mark off the failing e2, so the mark is set by
        // hand. setRow stores the row as given, without checking it again, and the view must still
        // count it once, among the errors.
        ImportPreviewRow failing = state.previewRows().last();
        QVERIFY(!failing.isValid());
        failing.status.isDuplicate = true; // an invalid row is never a duplicate
        state.setRow(failing);
        ConfirmStepView view(state, [saved] { return saved; });
        // Each text is also the object name of the label with the number, which is how findChild
        // reaches it. The order is that of the numbers and the colours.
        const QStringList labels{QStringLiteral("Total rows in CSV"), QStringLiteral("Valid rows"),
                                 QStringLiteral("Rows with errors (will skip)"), QStringLiteral("Duplicates detected"),
                                 QStringLiteral("Will create"), QStringLiteral("Will update"), QStringLiteral("Will skip")};
        const QStringList colours{QStringLiteral("#A0A0A0"), QStringLiteral("#34D399"), QStringLiteral("#F87171"),
                                  QStringLiteral("#FB923C"), QStringLiteral("#34D399"), QStringLiteral("#60A5FA"),
                                  QStringLiteral("#6E6E6E")};
        const auto colourOf = [](QLabel *label) {
            return label->palette().color(QPalette::WindowText).name().toUpper();
        };
        for (qsizetype i = 0; i < labels.size(); ++i) {
            QLabel *number = view.findChild<QLabel *>(labels[i]);
            QVERIFY2(number, qPrintable(labels[i]));
            // The view is never shown, so the label is polished by hand before its palette is read
            // for the styled colour.
            number->ensurePolished();
            QCOMPARE(number->text(), QString::number(numbers[i]));
            // A zero is grey whatever the label's own colour. With "skip", for example, "Will
            // update" is 0 and shows #6E6E6E in place of #60A5FA.
            QCOMPARE(colourOf(number), numbers[i] > 0 ? colours[i] : QStringLiteral("#6E6E6E"));
        }
        // A state with no text loaded must give seven grey zeros, not missing labels.
        SSHImportState empty;
        ConfirmStepView none(empty, [] { return QList<Session>(); });
        for (const QString &label : labels) {
            QLabel *number = none.findChild<QLabel *>(label);
            number->ensurePolished();
            QCOMPARE(number->text(), QStringLiteral("0"));
            QCOMPARE(colourOf(number), QStringLiteral("#6E6E6E"));
        }
    }

    // The pickers write the mapping: "— Not mapped —" removes the entry, one header may feed
    // two fields, and the count, the chips and the arrows follow; "Re-detect" drops every
    // manual choice.
    void mappingFollowsThePickers()
    {
        SSHImportState state;
        state.loadText(QStringLiteral("host,port,notes\nweb1,22,ops"), QStringLiteral("hosts.csv"));
        MappingStepView view(state);
        view.resize(820, 520); // the step's room in the sheet
        view.show();
        // The pickers are told apart by their accessible name, which is the title of the field
        // they map.
        const auto picker = [&view](const QString &field) {
            for (QComboBox *box : view.findChildren<QComboBox *>())
                if (box->accessibleName() == field)
                    return box;
            return static_cast<QComboBox *>(nullptr);
        };
        // Index 0 is the "not mapped" entry, and an empty header selects it. The signal is sent
        // without moving the box's index, so what the view shows afterwards has to come from its
        // handling of the signal.
        const auto choose = [&](const QString &field, const QString &header) {
            QComboBox *box = picker(field);
            emit box->activated(header.isEmpty() ? 0 : box->findText(header));
        };
        // The text is compared by letter case, which keeps the chip of the header "port" apart
        // from the field title "Port". A chip in use is known by the amber in its style sheet.
        const auto chipIsAmber = [&view](const QString &header) {
            for (const QLabel *label : view.findChildren<QLabel *>())
                if (label->text() == header)
                    return label->styleSheet().contains(QStringLiteral("#F59E0B"), Qt::CaseInsensitive);
            return false;
        };
        // The strongest alpha of a row's arrow: amber at opacity 0.8 while mapped, opaque grey otherwise.
        const auto arrowAlpha = [&](const QString &field) {
            const QWidget *row = picker(field)->parentWidget();
            int strongest = 0;
            // Of the labels directly in the row, the arrow is the one 24 wide that has a pixmap.
            // The largest alpha is taken because the smoothed edges of the drawing are weaker than
            // its body.
            for (const QLabel *label : row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                if (label->width() == 24 && !label->pixmap().isNull()) {
                    const QImage image = label->pixmap().toImage();
                    for (int y = 0; y < image.height(); ++y)
                        for (int x = 0; x < image.width(); ++x)
                            strongest = std::max(strongest, image.pixelColor(x, y).alpha());
                }
            return strongest;
        };

        // "host" and "port" are recognised, while "notes" matches no field.
        QVERIFY(showsText(&view, QStringLiteral("Auto-detected 2 column mappings. Adjust below if needed.")));
        QCOMPARE(picker(QStringLiteral("Port"))->itemData(0, Qt::ForegroundRole).value<QColor>(), QColor(u"#6E6E6E"));
        // Measured now, while Port is still mapped; the comparison further down needs the value
        // from both states.
        const int mappedArrow = arrowAlpha(QStringLiteral("Port"));
        // The chosen "— Not mapped —" shows in its grey, a chosen column in the picker's own text.
        const auto shownIn = [&](const QString &field) {
            picker(field)->ensurePolished();
            return picker(field)->palette().color(QPalette::ButtonText);
        };
        QVERIFY(shownIn(QStringLiteral("Port")) != QColor(u"#6E6E6E"));
        QCOMPARE(shownIn(QStringLiteral("Username")), QColor(u"#6E6E6E"));
        choose(QStringLiteral("Port"), {});
        QVERIFY(!state.fieldMapping().contains(ImportTargetField::port));
        QCOMPARE(shownIn(QStringLiteral("Port")), QColor(u"#6E6E6E"));
        QComboBox *port = picker(QStringLiteral("Port"));
        // The grey belongs to the closed box alone. The list that opens from it keeps its own text
        // colour, or the columns on offer would look unmapped too.
        port->view()->ensurePolished();
        QVERIFY(port->view()->palette().color(QPalette::Text) != QColor(u"#6E6E6E"));
        QVERIFY(showsText(&view, QStringLiteral("Auto-detected 1 column mapping. Adjust below if needed.")));
        QVERIFY(!chipIsAmber(QStringLiteral("port")));
        // Fully opaque grey has an alpha of 255, and 0.8 of that is 204. The leeway of 3 covers
        // rounding while the pixmap is drawn.
        QVERIFY(std::abs(mappedArrow - 0.8 * arrowAlpha(QStringLiteral("Port"))) <= 3);

        // Two fields take the same header. The chip stays amber while either of them uses it and
        // loses the colour only when the second lets go.
        choose(QStringLiteral("Subgroup"), QStringLiteral("notes"));
        choose(QStringLiteral("Environment"), QStringLiteral("notes"));
        QCOMPARE(state.fieldMapping().value(ImportTargetField::subgroup), QStringLiteral("notes"));
        choose(QStringLiteral("Subgroup"), {});
        QVERIFY(chipIsAmber(QStringLiteral("notes")));
        choose(QStringLiteral("Environment"), {});
        QVERIFY(!chipIsAmber(QStringLiteral("notes")));

        // By now Port has been unmapped by hand and Subgroup mapped by hand. Detecting again must
        // undo both, so port comes back and subgroup goes.
        choose(QStringLiteral("Subgroup"), QStringLiteral("notes"));
        for (QPushButton *button : view.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Re-detect"))
                button->click();
        QVERIFY(!state.fieldMapping().contains(ImportTargetField::subgroup));
        QCOMPARE(state.fieldMapping().value(ImportTargetField::port), QStringLiteral("port"));
        shot(view, QStringLiteral("import-2-mapping-rows"));
    }

    void rdpTitleAndDomain()
    {
        InventoryWindow w;
        SSHImportWizard wizard(*w.state, [] {});
        wizard.show();
        // The type changes while the sheet is already on screen, so the title and the line below
        // it have to follow the state and not only the constructor.
        wizard.state().setSessionType(SessionType::rdp);
        QVERIFY(showsText(&wizard, QStringLiteral("Bulk Import RDP Sessions")));
        QVERIFY(showsText(&wizard, QStringLiteral("RDP sessions  \u00B7  CSV import wizard")));
        wizard.state().loadText(QStringLiteral("host\nwin1"), QStringLiteral("clipboard.csv"));
        // Two clicks lead from the upload over the mapping to the defaults. The single "host"
        // column is enough to pass the mapping.
        wizard.primaryButton()->click();
        wizard.primaryButton()->click();
        QVERIFY(showsText(&wizard, QStringLiteral("Default: 3389")));
        QVERIFY(showsText(&wizard, QStringLiteral("Windows domain for RDP logins (optional)")));
        shot(wizard, QStringLiteral("import-3-defaults-rdp"));
    }

    // Each step is as wide as the wider of its circle and its name; the connectors share the
    // rest, 4 clear of the steps on either side, amber after a finished step, none after "Done".
    void stepIndicatorConnectorsTakeTheFreeWidth()
    {
        SSHImportState state;
        // The third step is the current one, so two steps count as finished and three lie ahead.
        state.setStep(ImportWizardStep::defaults);
        ImportStepIndicator indicator(state);
        indicator.resize(780, 44);
        const QList<QRectF> items = indicator.items();
        QCOMPARE(items.size(), 6);
        const QStringList names{"Upload", "Map", "Defaults", "Review", "Confirm", "Done"};
        for (int i = 0; i < 6; ++i) {
            QFont label = indicator.font();
            label.setPixelSize(9);
            // The current step's name is set in a heavier weight and is therefore wider, which has
            // to be part of the expected width.
            label.setWeight(i == 2 ? QFont::DemiBold : QFont::Normal);
            QCOMPARE(items[i].width(), std::max<qreal>(24, QFontMetricsF(label).horizontalAdvance(names[i])));
        }
        // The outer steps end flush with the widget, so the whole of the free width falls to the
        // connectors between them.
        QCOMPARE(items.first().left(), 0.0);
        QCOMPARE(items.last().right(), 780.0);

        QImage image(indicator.size(), QImage::Format_ARGB32);
        // On a transparent ground, and with the widget's background left out of the rendering, a
        // pixel with any alpha between two steps can only belong to a connector.
        image.fill(Qt::transparent);
        indicator.render(&image, {}, {}, QWidget::DrawChildren);
        const int y = qRound((items[0].height() - 17) / 2);
        for (int i = 0; i < 5; ++i) {
            int first = -1;
            int last = -1;
            // The scan starts one pixel past the step on the left and stops short of the one on
            // the right, so that circles and names do not count as connector.
            for (int x = int(items[i].right()) + 1; x < int(items[i + 1].left()) - 1; ++x)
                if (qAlpha(image.pixel(x, y)) > 0) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            QVERIFY2(qAbs(first - (items[i].right() + 4)) <= 1, qPrintable(QStringLiteral("%1: %2 after %3").arg(i).arg(first).arg(items[i].right())));
            // The last painted pixel still covers one unit, so the connector's right edge is at
            // last + 1. It should lie 4 before the next step, give or take a pixel for fractional
            // positions.
            QVERIFY2(qAbs(last + 1 - (items[i + 1].left() - 4)) <= 1, qPrintable(QString::number(i)));
            const QColor colour = image.pixelColor((first + last) / 2, y);
            // Connectors 0 and 1 follow finished steps and are amber with an alpha of 0.4 × 255 =
            // 102. The other three are grey with 0.35 × 255, rounded to 89.
            const QColor expected = i < 2 ? QColor(0xF5, 0x9E, 0x0B, qRound(0.4 * 255)) : QColor(0x34, 0x37, 0x3F, qRound(0.35 * 255));
            // Colours drawn at a low alpha lose some precision in each channel, so values up to 3
            // apart count as equal.
            const auto near = [](int a, int b) { return qAbs(a - b) <= 3; };
            QVERIFY2(near(colour.red(), expected.red()) && near(colour.green(), expected.green())
                         && near(colour.blue(), expected.blue()) && near(colour.alpha(), expected.alpha()),
                     qPrintable(colour.name(QColor::HexArgb)));
        }
    }

    // The two forward styles: amber inset 16 and 7 on "Next: …", green inset 18 and 8 on the
    // import button, the same enabled or not and with the focus (no outline), at 0.75 opacity
    // over the footer while pressed.
    void forwardButtonStyles_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("fill");
        // The padding is the sum of both sides: insets of 16 and 7 give 32 by 14, and insets of 18
        // and 8 give 36 by 16.
        QTest::addColumn<QSize>("padding");
        QTest::newRow("primary") << false << "#F59E0B" << QSize(32, 14);
        QTest::newRow("confirm") << true << "#34D399" << QSize(36, 16);
    }
    void forwardButtonStyles()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, fill);
        QFETCH(QSize, padding);
        InventoryWindow w;
        SSHImportWizard wizard(*w.state, [] {});
        wizard.resize(820, 620);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QPushButton *next = wizard.primaryButton();
        if (confirm) {
            wizard.state().loadText(QStringLiteral("host\nweb1"), QStringLiteral("hosts.csv"));
            // Four clicks pass the upload, the mapping, the defaults and the preview, and end at
            // the confirm step.
            for (int i = 0; i < 4; ++i)
                next->click();
            QCOMPARE(wizard.state().step(), ImportWizardStep::confirm);
            // With a valid row the import button is enabled, so it is turned off by hand to see
            // its disabled look. The primary case needs no such step, as no file is loaded and the
            // button is off anyway.
            next->setEnabled(false);
        }
        QVERIFY(!next->isEnabled());
        const QColor colour(fill);
        // Three probes at half the button's height: 6 in from the left is fill and still clear of
        // the text, 0 is the edge where a focus outline would show, and 3 to the left of the
        // button is the footer behind it.
        const QPoint inside = next->mapTo(&wizard, QPoint(6, next->height() / 2));
        const QPoint edge = next->mapTo(&wizard, QPoint(0, next->height() / 2));
        const QPoint behind = next->mapTo(&wizard, QPoint(-3, next->height() / 2));
        QCOMPARE(wizard.grab().toImage().pixelColor(inside), colour);
        next->setEnabled(true);
        wizard.activateWindow();
        // The window has to be active before a widget in it can really have the focus, which is
        // why the wait follows both calls.
        next->setFocus();
        QTRY_VERIFY(next->hasFocus());
        const QImage focused = wizard.grab().toImage();
        QCOMPARE(focused.pixelColor(inside), colour);
        QCOMPARE(focused.pixelColor(edge), colour);
        next->setDown(true);
        const QImage pressed = wizard.grab().toImage();
        const QColor under = pressed.pixelColor(behind);
        const QColor shown = pressed.pixelColor(inside);
        // Mixes one channel at 0.75 opacity. A red of 245 over a footer red of 40 would give
        // 183.75 + 10 = 193.75, and the check allows 2 either way.
        const auto mixed = [](int top, int below) { return 0.75 * top + 0.25 * below; };
        QVERIFY2(std::abs(shown.red() - mixed(colour.red(), under.red())) <= 2
                     && std::abs(shown.green() - mixed(colour.green(), under.green())) <= 2
                     && std::abs(shown.blue() - mixed(colour.blue(), under.blue())) <= 2,
                 qPrintable(shown.name()));
        next->setDown(false);
        QCOMPARE(next->font().pixelSize(), 13);
        QCOMPARE(next->font().weight(), confirm ? QFont::DemiBold : QFont::Medium);
        // The hint is exactly the text and the padding, so no extra margin or minimum width from
        // the style may come in. The mnemonic flag measures the text as a button shows it.
        QCOMPARE(next->sizeHint(), QFontMetrics(next->font()).size(Qt::TextShowMnemonic, next->text()) + padding);
    }

    // The import button counts the rows it will import, says SSH for RDP imports too, and
    // takes no click with nothing to import; rows that all have errors still reach it.
    void importButtonCountsTheRows_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<bool>("rdp");
        QTest::addColumn<QString>("label");
        // Both rows lack a host. The sheet can still be walked to its confirm step, where the
        // label reads 0 and the button is off.
        QTest::newRow("only errors") << "name,host\nbad,\nworse," << false << "Import 0 SSH Sessions";
        QTest::newRow("one") << "name,host\nweb,web1\nbad," << false << "Import 1 SSH Session";
        QTest::newRow("two") << "name,host\nweb,web1\ndb,db1" << false << "Import 2 SSH Sessions";
        QTest::newRow("two rdp") << "name,host\nwin,win1\nwin2,win2" << true << "Import 2 SSH Sessions";
    }
    void importButtonCountsTheRows()
    {
        QFETCH(QString, csv);
        QFETCH(bool, rdp);
        QFETCH(QString, label);
        InventoryWindow w;
        SSHImportWizard wizard(*w.state, [] {});
        SSHImportState &state = wizard.state();
        // The type is set before the text is loaded, and the expected label still says SSH for it.
        if (rdp)
            state.setSessionType(SessionType::rdp);
        state.loadText(csv, QStringLiteral("hosts.csv"));
        QPushButton *next = wizard.primaryButton();
        // click() does nothing on a disabled button, so arriving at each step also shows that the
        // one before let the user pass. It needs no visible window, and the wizard is not shown
        // here.
        next->click();
        next->click();
        QCOMPARE(next->text(), QStringLiteral("Next: Review Rows"));
        next->click();
        QCOMPARE(state.step(), ImportWizardStep::preview);
        QVERIFY(next->isEnabled());
        next->click();
        QCOMPARE(state.step(), ImportWizardStep::confirm);
        QCOMPARE(next->text(), label);
        // The expected label also tells whether the button is on: it is off just when the label
        // begins with "Import 0".
        QCOMPARE(next->isEnabled(), !label.startsWith(QLatin1StringView("Import 0")));
        // Back from the confirm step goes one step, to the review.
        wizard.backButton()->click();
        QCOMPARE(state.step(), ImportWizardStep::preview);
    }

    // A failed load after a good one stops the sheet again; going back keeps the file, the
    // mapping and the rows, and coming forward through "Next: Review Rows" builds the rows again
    // with the defaults as they now are. "Cancel" closes the sheet on any step before the result.
    void backKeepsTheWorkAndReviewRebuildsIt()
    {
        InventoryWindow w;
        bool closed = false;
        SSHImportWizard wizard(*w.state, [&] { closed = true; });
        wizard.show();
        SSHImportState &state = wizard.state();
        QPushButton *next = wizard.primaryButton();
        // The count before the walk is kept, so that cancelling can be shown to leave the
        // inventory alone.
        const qsizetype savedBefore = w.state->inventory().sessions().size();
        const QString csv = QStringLiteral("name,host,user\nweb,web1,ops\napi,api1,");
        state.loadText(csv, QStringLiteral("hosts.csv"));
        QVERIFY(next->isEnabled());
        // The empty text fails to parse and drops the earlier result, so the sheet must stop again
        // instead of going on with the rows of the first file.
        state.loadText(QString(), QStringLiteral("empty.csv"));
        QVERIFY(!state.parseResult());
        QVERIFY(!next->isEnabled());
        state.loadText(csv, QStringLiteral("hosts.csv"));
        next->click();
        next->click();
        next->click();
        QCOMPARE(state.step(), ImportWizardStep::preview);
        QCOMPARE(state.previewRows().size(), 2);
        // The second row has no user and there is no default yet, so the field stays empty until
        // the rows are built again.
        QCOMPARE(state.previewRows()[1].username, QString());

        wizard.backButton()->click();
        QCOMPARE(state.step(), ImportWizardStep::defaults);
        QVERIFY(qobject_cast<DefaultsStepView *>(wizard.stepView()));
        QCOMPARE(state.previewRows().size(), 2); // going back clears nothing
        QVERIFY(state.isMapped(ImportTargetField::host));
        SSHImportState::Defaults defaults = state.defaults();
        defaults.username = QStringLiteral("admin");
        state.setDefaults(defaults);
        // Changing the defaults does not reach rows that are already built.
        QCOMPARE(state.previewRows()[1].username, QString());
        next->click();
        QCOMPARE(state.step(), ImportWizardStep::preview);
        // The first row keeps its own user, because no override is on, while the second takes the
        // new default.
        QCOMPARE(state.previewRows()[0].username, QStringLiteral("ops"));
        QCOMPARE(state.previewRows()[1].username, QStringLiteral("admin"));

        // Two steps back, from the preview over the defaults to the mapping, which is a step in
        // the middle of the walk and still offers "Cancel".
        wizard.backButton()->click();
        wizard.backButton()->click();
        QCOMPARE(state.step(), ImportWizardStep::mapping);
        QPushButton *cancel = nullptr;
        // The visibility check makes sure that the button clicked is one the user could see on
        // this step.
        for (QPushButton *button : wizard.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Cancel") && button->isVisible())
                cancel = button;
        QVERIFY(cancel);
        cancel->click();
        QVERIFY(closed);
        QCOMPARE(w.state->inventory().sessions().size(), savedBefore); // nothing was imported
    }

    // The defaults step writes the state on every keystroke and flip, and leaves the rows as
    // they are until the review step builds them.
    void defaultsStepWritesTheStateAsTyped()
    {
        InventoryWindow w;
        SSHImportWizard wizard(*w.state, [] {});
        wizard.show();
        SSHImportState &state = wizard.state();
        state.loadText(QStringLiteral("name,host,user\nweb,web1,\ndb,db1,root"), QStringLiteral("hosts.csv"));
        wizard.primaryButton()->click();
        wizard.primaryButton()->click();
        auto *view = qobject_cast<DefaultsStepView *>(wizard.stepView());
        QVERIFY(view);
        // Delivers the pending layout requests at once, so that the fields have their final widths
        // before one is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The fields are found by their placeholder. isVisibleTo leaves out those that are hidden
        // within the step.
        const auto field = [&](const QString &placeholder) -> QLineEdit * {
            for (QLineEdit *edit : view->findChildren<QLineEdit *>())
                if (edit->placeholderText() == placeholder && edit->isVisibleTo(view))
                    return edit;
            return nullptr;
        };
        QVERIFY(showsText(view, QStringLiteral("Default: 22")));
        QVERIFY(field(QStringLiteral("22")));
        QVERIFY(!showsText(view, QStringLiteral("Windows domain for RDP logins (optional)")));

        QLineEdit *username = field(QStringLiteral("e.g. ubuntu, ec2-user, admin"));
        QVERIFY(username);
        QCOMPARE(username->width(), 300); // grown to its greatest width, the placeholder whole
        // A plain field: no edge comes with the focus.
        wizard.activateWindow();
        // Without an active window the focus would not arrive, and the two pictures below would be
        // alike for the wrong reason.
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        const QImage unfocused = username->grab().toImage();
        username->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(username->hasFocus());
        // Compares a pixel on the left edge at half height before and after the focus, where a
        // focus frame would change it.
        QCOMPARE(username->grab().toImage().pixelColor(0, username->height() / 2),
                 unfocused.pixelColor(0, username->height() / 2));
        const QList<ImportPreviewRow> rowsBefore = state.previewRows();
        // One key first and then two more, so that the state is read in the middle of the word as
        // well and not only at its end.
        QTest::keyClick(username, Qt::Key_O);
        QCOMPARE(state.defaults().username, QStringLiteral("o"));
        QTest::keyClicks(username, QStringLiteral("ps"));
        QCOMPARE(state.defaults().username, QStringLiteral("ops"));
        QCOMPARE(state.previewRows().size(), rowsBefore.size());

        // One switch for each default that can override. The first belongs to the username, and
        // turning it on must leave the others off.
        const QList<SwitchToggle *> overrides = view->findChildren<SwitchToggle *>();
        QCOMPARE(overrides.size(), 4);
        QTest::mouseClick(overrides[0], Qt::LeftButton);
        QVERIFY(state.defaults().overrideUsername);
        QVERIFY(overrides[0]->isChecked());
        QVERIFY(!state.defaults().overrideEnvironment && !state.defaults().overridePort);

        auto *environment = view->findChild<QComboBox *>();
        QCOMPARE(environment->itemText(0), QStringLiteral("\u2014 No default \u2014"));
        const int prod = environment->findText(QStringLiteral("PROD"));
        // Setting the index only changes what the box shows; the signal that follows stands for
        // the user's choice. The entry reads "PROD", while the state gets "prod".
        environment->setCurrentIndex(prod);
        emit environment->activated(prod);
        QCOMPARE(state.defaults().environment, QStringLiteral("prod"));
        environment->setCurrentIndex(0);
        // The first entry takes the default away, so the state holds an empty text and not the
        // entry's label.
        emit environment->activated(0);
        QCOMPARE(state.defaults().environment, QString());

        // Leaving the step builds the rows. The empty user and "root" both become "ops".
        wizard.primaryButton()->click();
        QCOMPARE(state.previewRows().size(), 2);
        for (const ImportPreviewRow &row : state.previewRows())
            QCOMPARE(row.username, QStringLiteral("ops")); // the override reaches "root" too
    }

    // The result step says whether the import had issues (a failed row; skipped rows are none),
    // shows the four counts when there is a summary, each number in its colour only above 0,
    // and the failure note only when a row failed.
    void resultShowsWhatTheImportDid_data()
    {
        QTest::addColumn<std::optional<ImportCounts>>("summary");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("symbolColour");
        QTest::addColumn<QStringList>("tileColours"); // Created, Updated, Skipped, Failed
        QTest::addColumn<bool>("note");
        const QString grey = QStringLiteral("#6E6E6E");
        // Two rows were skipped and the title still says complete. The skipped number is above 0
        // and grey all the same, since grey is that tile's own colour.
        QTest::newRow("clean") << std::optional(ImportCounts{4, 0, 2, 0}) << "Import Complete"
                               << "checkmark.circle.fill" << "#34D399"
                               << QStringList{QStringLiteral("#34D399"), grey, grey, grey} << false;
        // A single failed row changes the title, the symbol and its colour, and brings the note.
        QTest::newRow("one failed") << std::optional(ImportCounts{3, 1, 0, 1}) << "Import Completed with Issues"
                                    << "exclamationmark.circle" << "#FBBF24"
                                    << QStringList{QStringLiteral("#34D399"), QStringLiteral("#60A5FA"), grey,
                                                   QStringLiteral("#F87171")}
                                    << true;
        // An empty list of colours tells the test to expect no tiles at all.
        QTest::newRow("no summary") << std::optional<ImportCounts>() << "Import Complete" << "checkmark.circle.fill"
                                    << "#34D399" << QStringList{} << false;
    }
    void resultShowsWhatTheImportDid()
    {
        QFETCH(std::optional<ImportCounts>, summary);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(QString, symbolColour);
        QFETCH(QStringList, tileColours);
        QFETCH(bool, note);
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        // The outcome is added to a plain page, so the part is checked without a state or a wizard
        // around it.
        importParts::importOutcome(column, summary);
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("resultTitle"))->text(), title);
        auto *mark = page.findChild<QLabel *>(QStringLiteral("resultSymbol"));
        QCOMPARE(mark->accessibleName(), symbol);
        const QImage drawn = mark->pixmap().toImage();
        // One fully opaque pixel in the right colour is enough. The smoothed edges are partly
        // transparent and would not compare exactly, so they are passed over.
        bool tinted = false;
        for (int y = 0; y < drawn.height() && !tinted; ++y)
            for (int x = 0; x < drawn.width() && !tinted; ++x)
                tinted = drawn.pixelColor(x, y).alpha() == 255
                         && drawn.pixelColor(x, y).name().toUpper() == symbolColour;
        QVERIFY2(tinted, qPrintable(symbolColour));
        const QStringList labels{QStringLiteral("Created"), QStringLiteral("Updated"), QStringLiteral("Skipped"),
                                 QStringLiteral("Failed")};
        for (qsizetype i = 0; i < labels.size(); ++i) {
            auto *number = page.findChild<QLabel *>(labels[i]);
            // The tiles must be there exactly when colours are expected, so a tile without a
            // summary fails as much as a missing one.
            QCOMPARE(number != nullptr, !tileColours.isEmpty());
            if (!number)
                continue;
            // Reached only when a tile exists, because the loop has moved on before this for the
            // case with no summary, where the optional must not be read.
            const std::array counts{summary->created, summary->updated, summary->skipped, summary->failed};
            QCOMPARE(number->text(), QString::number(counts[i]));
            number->ensurePolished();
            QCOMPARE(number->palette().color(QPalette::WindowText).name().toUpper(), tileColours[i]);
        }
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("failureNote")) != nullptr, note);
    }

    // "Close" only calls the dismiss action, once; the state keeps its rows and stays on the result.
    void resultCloseLeavesTheState()
    {
        SSHImportState state;
        state.loadText(QStringLiteral("name,host\nweb,web1"), QStringLiteral("hosts.csv"));
        state.rebuildPreviewRows({});
        // The step is set directly and no import has run, so the view has to offer "Close" without
        // a summary too.
        state.setStep(ImportWizardStep::result);
        int closes = 0;
        ResultStepView view(state, [&] { ++closes; });
        QPushButton *close = nullptr;
        for (QPushButton *button : view.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Close"))
                close = button;
        QVERIFY(close && close->isEnabled());
        // The button carries no key of its own.
        QVERIFY(close->shortcut().isEmpty());
        close->click();
        QCOMPARE(closes, 1);
        QCOMPARE(state.step(), ImportWizardStep::result);
        QCOMPARE(state.previewRows().size(), 1);
        QVERIFY(!state.importSummary());
    }

    // In a 900×500 window the sheet shrinks to the window instead of running past its edges.
    // The review's counts are worked out afresh from the rows and the duplicate choice: rows
    // with warnings and duplicates are valid, an invalid row matching a saved session is no
    // duplicate, "Will import" leaves duplicates out only while they are skipped, and an edit
    // in a row's editor moves the counts at once. The row's environment picker shows no entry
    // for a text it does not offer, and writes the lower-case text of the entry chosen.
    void reviewCountsFollowTheRowsAndTheDuplicateChoice()
    {
        Session saved = sessionIn(QStringLiteral("dup1"), QStringLiteral("DEV"));
        saved.host = QStringLiteral("dup1");
        saved.port = 22;
        saved.username = QStringLiteral("ops");
        const QList<Session> sessions{saved};
        SSHImportState state;
        // The rows are one that is fine, one with only a warning, one duplicate, one without a
        // host, and one that names the saved host but fails on its port.
        state.loadText(QStringLiteral("name,host,port,user,environment\n"
                                      "ok,web1,22,ops,PROD\nwarn,web2,22,,dev\ndup,dup1,22,ops,dev\n"
                                      "bad,,22,ops,dev\nbaddup,dup1,99999,ops,dev"),
                       QStringLiteral("hosts.csv"));
        state.rebuildPreviewRows(sessions);
        PreviewStepView view(state, [sessions] { return sessions; });
        view.resize(1000, 650);
        view.show();
        const auto counts = [&view] {
            QList<int> shown;
            // The labels of the counts are found by these names. A missing one gives -1, which
            // cannot be mistaken for a real count of 0.
            for (const char *label : {"Total", "Valid", "Errors", "Duplicates"}) {
                const QLabel *count = view.findChild<QLabel *>(QLatin1StringView(label));
                shown << (count ? count->text().toInt() : -1);
            }
            return shown;
        };
        auto *picker = view.findChild<QComboBox *>();
        QCOMPARE(picker->accessibleName(), QStringLiteral("Duplicates"));
        QCOMPARE(picker->itemText(0), QStringLiteral("Skip Duplicates"));

        // Five rows: ok, warn and dup are valid, bad and baddup have errors, and only dup is a
        // duplicate. While duplicates are skipped, 3 − 1 = 2 rows will be imported.
        QCOMPARE(counts(), (QList<int>{5, 3, 2, 1}));
        QVERIFY(showsText(&view, QStringLiteral("Will import: 2")));
        QVERIFY(showsText(&view, QStringLiteral("Skip rows where host + port + username already exist.")));
        const QList<ImportPreviewRow> rows = state.previewRows();
        for (const auto &[title, description] :
             {std::pair{"Create New", "Always create a new session, even if a match exists."},
              std::pair{"Update Existing", "Update the matching session if it already exists."}}) {
            const int entry = picker->findText(QLatin1StringView(title));
            picker->setCurrentIndex(entry);
            // Both other choices import the duplicate, by creating or by updating, so the number
            // goes to 3 while the four counts stay.
            emit picker->activated(entry);
            QCOMPARE(counts(), (QList<int>{5, 3, 2, 1}));
            QVERIFY(showsText(&view, QStringLiteral("Will import: 3")));
            QVERIFY(showsText(&view, QLatin1StringView(description)));
        }
        QCOMPARE(state.previewRows(), rows); // the choice changes no row
        // Where the step is too narrow, the description is cut with "…", not clipped.
        view.resize(view.minimumSizeHint().width(), view.height());
        QTRY_VERIFY(!showsText(&view, QStringLiteral("Update the matching session if it already exists.")));
        bool cut = false;
        // The shortened text must end in the ellipsis and the label itself must end inside the
        // view, since a label that runs past the edge would be clipped as well.
        for (const QLabel *label : view.findChildren<QLabel *>())
            if (label->isVisibleTo(&view) && label->text().startsWith(QStringLiteral("Update the")))
                cut = label->text().endsWith(u'\u2026') && label->geometry().right() < view.width();
        QVERIFY(cut);
        // Back to the full width, so that the editor opened next has its normal room.
        view.resize(1000, 650);

        view.toggleEditor(rows[0].id);
        auto *editor = view.findChild<ImportRowEditor *>();
        QVERIFY(editor);
        auto *environment = editor->findChild<QComboBox *>();
        QCOMPARE(environment->currentIndex(), -1); // PROD in capitals is none of the entries
        const int prod = environment->findText(QStringLiteral("PROD"));
        environment->setCurrentIndex(prod);
        emit environment->activated(prod);
        QCOMPARE(state.previewRows()[0].rawEnvironment, QStringLiteral("prod"));
        QLineEdit *port = nullptr;
        for (QLineEdit *field : editor->findChildren<QLineEdit *>())
            if (field->placeholderText() == QStringLiteral("Port"))
                port = field;
        QVERIFY(port);
        // The port field holds "22" and the keys go to its end, which makes 220000, past 65535.
        // The row turns from valid to wrong, and the counts go from 3 and 2 to 2 and 3.
        QTest::keyClicks(port, QStringLiteral("0000"));
        QCOMPARE(state.previewRows()[0].portStr, QStringLiteral("220000"));
        QCOMPARE(counts(), (QList<int>{5, 2, 3, 1}));
        // With "Update Existing" still chosen, the valid rows warn and dup are both imported.
        QVERIFY(showsText(&view, QStringLiteral("Will import: 2")));
        // Two characters less leave 2200, a port in range, and the earlier counts return.
        QTest::keyClick(port, Qt::Key_Backspace);
        QTest::keyClick(port, Qt::Key_Backspace);
        QCOMPARE(counts(), (QList<int>{5, 3, 2, 1}));
    }

    // A row's line is tinted by its status: errors first (even on a duplicate), then the
    // duplicate mark; warnings alone leave it clear.
    void reviewLinesAreTintedByStatus_data()
    {
        QTest::addColumn<bool>("errors");
        QTest::addColumn<bool>("warnings");
        QTest::addColumn<bool>("isDuplicate");
        QTest::addColumn<QString>("tint");
        QTest::addColumn<double>("opacity");
        // Both marks are set and the red of the errors wins, with its own opacity of 0.05 and not
        // the 0.04 of the duplicates.
        QTest::newRow("errors and duplicate") << true << false << true << QStringLiteral("#F87171") << 0.05;
        QTest::newRow("errors") << true << true << false << QStringLiteral("#F87171") << 0.05;
        QTest::newRow("duplicate") << false << true << true << QStringLiteral("#FB923C") << 0.04;
        QTest::newRow("warnings only") << false << true << false << QString() << 0.0;
        QTest::newRow("clean") << false << false << false << QString() << 0.0;
    }

    void reviewLinesAreTintedByStatus()
    {
        QFETCH(bool, errors);
        QFETCH(bool, warnings);
        QFETCH(bool, isDuplicate);
        QFETCH(QString, tint);
        QFETCH(double, opacity);
        SSHImportState state;
        state.loadText(QStringLiteral("name,host,port,user\nweb,web1,22,ops"), QStringLiteral("hosts.csv"));
        state.rebuildPreviewRows({});
        ImportPreviewRow row = state.previewRows().first();
        // The status is written by hand and stored with setRow, because checking a row would not
        // give an error and a duplicate mark together.
        row.status = {errors ? QStringList{QStringLiteral("Host is required")} : QStringList{},
                      warnings ? QStringList{QStringLiteral("No username set")} : QStringList{}, isDuplicate};
        state.setRow(row);
        PreviewStepView view(state, [] { return QList<Session>{}; });

        // The line's left inset holds nothing but the tint.
        QImage drawn(600, ImportRowDelegate::lineHeight, QImage::Format_ARGB32_Premultiplied);
        // A solid ground under both pictures makes the faint tint a definite colour that can be
        // compared.
        drawn.fill(Qt::black);
        QImage expected = drawn;
        {
            // The painter lives in a block of its own, so that it has finished with the image
            // before the pixels are read.
            QPainter painter(&drawn);
            QStyleOptionViewItem option;
            option.initFrom(view.list());
            option.rect = drawn.rect();
            // The delegate paints straight into the image, so the view need not be shown.
            view.list()->itemDelegate()->paint(&painter, option, view.list()->model()->index(0, 0));
        }
        if (!tint.isEmpty()) {
            QColor colour(tint);
            colour.setAlphaF(opacity);
            // The expected tint is blended by the same kind of painter over the same ground, so
            // both sides are rounded alike and can be compared exactly.
            QPainter(&expected).fillRect(expected.rect(), colour);
        }
        QCOMPARE(drawn.pixelColor(2, 2), expected.pixelColor(2, 2));
    }

    // The duplicate mark is its 9-point symbol centred in its column; the environment badge and
    // the Edit button are their labels padded; the button's click opens the editor, after which
    // it reads "Done" at that label's size.
    void reviewRowMarkAndEditButton()
    {
        SSHImportState state;
        state.loadText(QStringLiteral("name,host,port,user\nweb,web1,22,ops"), QStringLiteral("hosts.csv"));
        state.rebuildPreviewRows({});
        ImportPreviewRow row = state.previewRows().first();
        // No saved sessions are given, so the duplicate mark that makes the symbol appear is set
        // by hand.
        row.status = {{}, {}, true};
        state.setRow(row);
        PreviewStepView view(state, [] { return QList<Session>{}; });
        view.resize(760, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The delegate places its columns from the right edge, so the picture must be as wide as
        // the real list for positions in it to serve as click positions later.
        const int width = view.list()->viewport()->width();
        // Paints the first line afresh on each call. The test calls it again once the editor is
        // open, to see the changed button.
        const auto drawn = [&] {
            QImage image(width, ImportRowDelegate::lineHeight, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.initFrom(view.list());
            option.rect = image.rect();
            view.list()->itemDelegate()->paint(&painter, option, view.list()->model()->index(0, 0));
            return image;
        };
        const QImage line = drawn();

        // Columns from the right, inside the 12-point padding: edit 60, duplicate mark 24.
        const int editLeft = width - 12 - 60;
        // In a viewport 700 wide the button's column starts at 700 − 12 − 60 = 628, and the mark's
        // column at 628 − 24 = 604.
        const int markLeft = editLeft - 24;
        QImage expected(24, ImportRowDelegate::lineHeight, QImage::Format_ARGB32_Premultiplied);
        // The ground is taken from the drawn line, so it already contains the duplicate tint and
        // only the symbol itself is compared.
        expected.fill(line.pixelColor(markLeft, 1));
        {
            QPainter painter(&expected);
            // The offset is (24 − 9) / 2 in whole numbers, which is 7, so the symbol sits half a
            // pixel left of the true middle.
            Symbols::icon(QStringLiteral("doc.on.doc.fill"), QColor(QStringLiteral("#FB923C")))
                .paint(&painter, QRect((24 - 9) / 2, (ImportRowDelegate::lineHeight - 9) / 2, 9, 9));
        }
        // (the entry's separator takes its bottom pixel row)
        const int above = ImportRowDelegate::lineHeight - 1;
        QCOMPARE(line.copy(markLeft, 0, 24, above), expected.copy(0, 0, 24, above));

        QFont font = view.list()->font();
        font.setPixelSize(10);
        const QFontMetrics metrics(font);
        // Finds the button as the smallest box around all pixels in its column that differ from
        // the ground. The bottom row is left out, or the separator would stretch the box across
        // the column.
        const auto button = [&](const QImage &image) {
            const QColor ground = image.pixelColor(editLeft, 1);
            QRect box;
            for (int y = 0; y < image.height() - 1; ++y)
                for (int x = editLeft; x < editLeft + 60; ++x)
                    if (image.pixelColor(x, y) != ground)
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        const QRect edit = button(line);
        // The label gets 7 on either side and 3 above and below, hence the 14 and the 6.
        QCOMPARE(edit.size(), QSize(metrics.horizontalAdvance(QStringLiteral("Edit")) + 14, metrics.height() + 6));
        QVERIFY(std::abs(edit.center().x() - (editLeft + 30)) <= 1);
        QVERIFY(std::abs(edit.center().y() - ImportRowDelegate::lineHeight / 2) <= 1);

        // The environment badge (DEV for a row without one): its name padded by 5 and 2.
        QFont badgeFont = font;
        badgeFont.setPixelSize(9);
        badgeFont.setWeight(QFont::Bold);
        const QFontMetrics badgeMetrics(badgeFont);
        // The environment's column is the 75 to the left of the mark. In the viewport of 700 it
        // starts at 604 − 75 = 529.
        const int environmentLeft = markLeft - 75;
        QRect badge;
        for (int y = 0; y < line.height() - 1; ++y)
            for (int x = environmentLeft; x < markLeft; ++x)
                if (line.pixelColor(x, y) != line.pixelColor(markLeft, 1))
                    badge |= QRect(x, y, 1, 1);
        QCOMPARE(badge.size(), QSize(badgeMetrics.horizontalAdvance(QStringLiteral("DEV")) + 10, badgeMetrics.height() + 4));
        // The badge stands at the left of its column, unlike the button and the mark, which are
        // centred in theirs.
        QCOMPARE(badge.left(), environmentLeft);
        QVERIFY(std::abs(badge.center().y() - ImportRowDelegate::lineHeight / 2) <= 1);

        // The box of the button was measured within the line's own picture, so the line's place in
        // the viewport is added to get the point to click.
        const QRect onScreen = view.list()->visualRect(view.list()->model()->index(0, 0));
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, onScreen.topLeft() + edit.center());
        QCOMPARE(view.editingId(), row.id);
        const QRect done = button(drawn());
        // "Done" and "Edit" differ in width, so the button must be sized by the label it shows now
        // and not by the one it had at first.
        QCOMPARE(done.size(), QSize(metrics.horizontalAdvance(QStringLiteral("Done")) + 14, metrics.height() + 6));
        // Beside the button, a click does nothing.
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {},
                          onScreen.topLeft() + QPoint(done.left() - 3, done.center().y()));
        QCOMPARE(view.editingId(), row.id);
        // Only the button and Return on the current row open or close it, not a double click.
        QTest::mouseDClick(view.list()->viewport(), Qt::LeftButton, {}, onScreen.topLeft() + QPoint(60, 15));
        QCOMPARE(view.editingId(), row.id);
        // The keys act on the current row, so one has to be current before they are sent. Return
        // closes the open editor, and Enter on the number pad opens it again.
        view.list()->setCurrentIndex(view.list()->model()->index(0, 0));
        QTest::keyClick(view.list(), Qt::Key_Return);
        QVERIFY(view.editingId().isNull());
        QTest::keyClick(view.list(), Qt::Key_Enter);
        QCOMPARE(view.editingId(), row.id);
    }

    void fitsASmallWindow()
    {
        InventoryWindow w;
        QWidget window;
        window.resize(900, 500);
        auto *wizard = new SSHImportWizard(*w.state, [] {});
        auto *overlay = new ModalOverlay(wizard, [] {}, &window);
        // The overlay covers the window from its origin, so the sheet's geometry can be compared
        // with the window's rectangle without converting it.
        overlay->setGeometry(window.rect());
        window.show();
        // The sheet gets its final size only when the pending layout requests are handled, which
        // has to happen before its geometry is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(window.rect().contains(wizard->geometry()));
        wizard->setFocus();
        shot(window, QStringLiteral("import-1-upload-900x500"));
    }
};

OBRE_TEST(SessionImportWizardTest)
#include "SessionImportWizardTest.moc"
