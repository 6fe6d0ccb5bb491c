#include "HostTableImage.h"
#include "PaintRecording.h"
#include "InventoryFixture.h"
#include "WizardTestParts.h"
#include "TestRegistry.h"

#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/ui/DetectStepView.h"
#include "platform/ui/RevealArea.h"
#include "sessionimport/ui/ImageConfirmStepView.h"
#include "sessionimport/ui/ImageDetailsStepView.h"
#include "activity/ui/RecentValuesCompletion.h"
#include "AppStateHarness.h"
#include "platform/UserDefaults.h"
#include "activity/HistoryStore.h"
#include "sessionimport/ui/ImageReviewStepView.h"
#include "sessionimport/ui/ImageUploadStepView.h"
#include "sessionimport/ui/ImportWizardParts.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/ui/ScreenshotImportWizard.h"

#include <QApplication>
#include <QClipboard>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace obre;
using namespace obre::test;

namespace {

constexpr int hang = 120000;

QPushButton *buttonNamed(QWidget &root, const QString &text)
{
    for (QPushButton *button : root.findChildren<QPushButton *>())
        if (button->text() == text && button->isVisibleTo(&root))
            return button;
    return nullptr;
}

} // namespace

class ScreenshotImportWizardTest : public QObject {
    Q_OBJECT
private slots:
    // A picture dropped without a file is named "Dropped image"; a pasted file whose extension is
    // in capitals is read as a picture, one that is no picture gives the notice.
    void uploadNamesDroppedPicturesAndPastedFiles()
    {
        QTemporaryDir dir;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString upper = dir.filePath(QStringLiteral("SHOT.PNG"));
        QVERIFY(picture.save(upper, "PNG"));
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        {
            QFile file(text);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("web-01\n") > 0);
        }
        SSHImageImportState state;
        QStringList taken;
        ImageUploadStepView upload(state, QImage(), [&taken](const QImage &image, const QString &name) {
            if (!image.isNull())
                taken << name;
        });
        const auto file = [](const QString &path) {
            auto *data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(path)});
            return data;
        };

        QMimeData dropped;
        dropped.setImageData(picture);
        QVERIFY(upload.takeDrop(&dropped));
        QCOMPARE(taken, QStringList{QStringLiteral("Dropped image")});

        taken.clear();
        QApplication::clipboard()->setMimeData(file(upper));
        upload.paste();
        QCOMPARE(taken, QStringList{QStringLiteral("clipboard")});
        QVERIFY(upload.pasteNotice().isEmpty());
        QApplication::clipboard()->setMimeData(file(text));
        upload.paste();
        QCOMPARE(taken, QStringList{QStringLiteral("clipboard")});
        QCOMPARE(upload.pasteNotice(), QStringLiteral("Clipboard does not contain an image"));
    }

    // The confirm step's numbers: hosts valid, invalid and duplicates of saved sessions, and
    // what the chosen duplicate handling makes of them. Ten hosts: five new, three already
    // saved, two invalid.
    void confirmNumbersFollowTheDuplicateHandling_data()
    {
        QTest::addColumn<DuplicateHandling>("mode");
        QTest::addColumn<QList<qsizetype>>("numbers");
        QTest::newRow("skip") << DuplicateHandling::skip << QList<qsizetype>{10, 8, 2, 3, 5, 0, 3};
        QTest::newRow("create new") << DuplicateHandling::createNew << QList<qsizetype>{10, 8, 2, 3, 8, 0, 0};
        QTest::newRow("update") << DuplicateHandling::update << QList<qsizetype>{10, 8, 2, 3, 5, 3, 0};
    }
    void confirmNumbersFollowTheDuplicateHandling()
    {
        QFETCH(DuplicateHandling, mode);
        QFETCH(QList<qsizetype>, numbers);
        QList<Session> saved;
        for (const QString &host : {QStringLiteral("dup1"), QStringLiteral("dup2"), QStringLiteral("dup3")}) {
            Session session = sessionIn(host, QStringLiteral("DEV"));
            session.host = host;
            session.port = 22;
            session.username.clear();
            saved << session;
        }
        SSHImageImportState state;
        for (const char *host : {"new1", "new2", "new3", "new4", "new5", "dup1", "dup2", "dup3", "bad host", "-bad"})
            state.addHost(host);
        state.buildPreviewRows(saved);
        QCOMPARE(state.errorRows().size(), 2);
        state.setDuplicateMode(mode);
        ImageConfirmStepView view(state);
        QCOMPARE(view.numbers(), numbers);
        // Live: a change of the handling shows at once.
        state.setDuplicateMode(mode == DuplicateHandling::skip ? DuplicateHandling::update : DuplicateHandling::skip);
        QCOMPARE(view.numbers()[6], mode == DuplicateHandling::skip ? 0 : 3);
    }

    // The summary card takes the width the step gives it up to 420, in the middle.
    void confirmCardIsAtMost420Wide()
    {
        SSHImageImportState state;
        state.addHost("web1");
        state.buildPreviewRows({});
        ImageConfirmStepView view(state);
        view.resize(840, 560);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget *card = view.findChild<QLabel *>(QStringLiteral("Total hosts reviewed"))->parentWidget();
        QCOMPARE(card->width(), 420);
        const int middle = card->mapTo(&view, QPoint(card->width() / 2, 0)).x();
        QVERIFY2(std::abs(middle - view.width() / 2) <= 8, qPrintable(QString::number(middle)));
    }

    // A removed host's row folds away over 0.12 s where it stood, the rows below moving up into
    // its place; the list itself is the shorter one at once.
    void removedHostFoldsAway()
    {
        SSHImageImportState state;
        for (const char *host : {"web-01", "web-02", "web-03"})
            state.addHost(QString::fromLatin1(host));
        DetectStepView view(state);
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QUuid second = state.detectedEntries().at(1).id;
        const QUuid third = state.detectedEntries().at(2).id;
        QTRY_VERIFY(view.rowOf(third) && view.rowOf(third)->y() > 0);
        const int thirdBefore = view.rowOf(third)->y();
        QPushButton *remove = nullptr;
        for (QPushButton *button : view.rowOf(second)->findChildren<QPushButton *>())
            if (button->accessibleName() == QStringLiteral("Remove"))
                remove = button;
        QVERIFY(remove);
        remove->click();
        QCOMPARE(state.detectedEntries().size(), 2);
        QVERIFY(!view.rowOf(second));
        auto *folding = view.findChild<RevealArea *>(QStringLiteral("removedHostRow"));
        QVERIFY(folding);
        QCOMPARE(folding->shown().motion().durationMs, 120);
        QVERIFY(folding->shown().isMoving());
        QTRY_VERIFY_WITH_TIMEOUT(!view.findChild<RevealArea *>(QStringLiteral("removedHostRow")), hang);
        QTRY_VERIFY(view.rowOf(third)->y() < thirdBefore);

        // A host typed in and added comes in at the end, fading in over the same 0.12 s.
        QLineEdit *field = nullptr;
        for (QLineEdit *each : view.findChildren<QLineEdit *>())
            if (each->placeholderText() == QStringLiteral("Add hostname\u2026"))
                field = each;
        QVERIFY(field);
        QTest::keyClicks(field, QStringLiteral(" web-04 "));
        view.findChild<QPushButton *>(QStringLiteral("addHost"))->click();
        QCOMPARE(state.detectedEntries().size(), 3);
        const QUuid added = state.detectedEntries().last().id;
        QTRY_VERIFY(view.rowOf(added));
        QWidget *row = view.rowOf(added);
        QCOMPARE(row->property("host").toString(), QStringLiteral("web-04"));
        auto *fade = row->findChild<QPropertyAnimation *>(QStringLiteral("motionFadeIn"), Qt::FindDirectChildrenOnly);
        QVERIFY(fade);
        QCOMPARE(fade->duration(), 120);
        QCOMPARE(fade->easingCurve().type(), QEasingCurve::InOutQuad);
        QCOMPARE(fade->endValue().toDouble(), 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!row->graphicsEffect(), hang); // opaque, the effect gone
        QVERIFY(!view.rowOf(third)->findChild<QPropertyAnimation *>(QStringLiteral("motionFadeIn")));
    }

    // The header after a recognition: the count leaves out blank hosts, the counters and the
    // chip follow the result, the review hint shows only on a clean list; a failure keeps the
    // previous result's counters and chip.
    void detectHeaderFollowsTheResult_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("noise");
        QTest::addColumn<QVariant>("subgroup"); // a QString, or nothing
        QTest::addColumn<bool>("thenFails");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("duplicates"); // empty when not shown
        QTest::addColumn<QString>("filtered");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<QString>("chip");
        QTest::newRow("blank host not counted")
            << QStringList{"web-01", "web-02", "   "} << 0 << 0 << QVariant() << false
            << "Detected 2 likely hosts" << QString() << QString() << true << QString();
        QTest::newRow("singular texts, empty subgroup")
            << QStringList{"db"} << 1 << 1 << QVariant(QString()) << false << "Detected 1 likely host"
            << "1 duplicate removed" << "1 noise item filtered" << false << "Suggested subgroup: \"\"";
        QTest::newRow("nothing found, plural texts")
            << QStringList{} << 2 << 3 << QVariant(QStringLiteral("web")) << false << "Detected 0 likely hosts"
            << "2 duplicates removed" << "3 noise items filtered" << false << "Suggested subgroup: \"web\"";
        QTest::newRow("failure keeps the chip, no hint")
            << QStringList{"a"} << 0 << 0 << QVariant(QStringLiteral("lab")) << true << "Detection failed"
            << QString() << QString() << false << "Suggested subgroup: \"lab\"";
    }
    void detectHeaderFollowsTheResult()
    {
        QFETCH(QStringList, hosts);
        QFETCH(int, repeats);
        QFETCH(int, noise);
        QFETCH(QVariant, subgroup);
        QFETCH(bool, thenFails);
        QFETCH(QString, title);
        QFETCH(QString, duplicates);
        QFETCH(QString, filtered);
        QFETCH(bool, hint);
        QFETCH(QString, chip);
        SSHImageImportState state;
        DetectStepView view(state);
        HostRecognition found;
        found.hosts = hosts;
        found.repeats = repeats;
        found.noise = noise;
        if (subgroup.isValid())
            found.suggestedSubgroup = subgroup.toString();
        state.applyRecognitionResult(found);
        if (thenFails) {
            HostRecognition failed;
            failed.failure = QStringLiteral("OCR failed: no text");
            state.applyRecognitionResult(failed);
        }
        const auto shown = [&view](const QString &ending) {
            for (const QLabel *label : view.findChildren<QLabel *>())
                if (label->isVisibleTo(&view) && label->text().endsWith(ending))
                    return label->text();
            return QString();
        };
        QCOMPARE(view.titleText(), title);
        QCOMPARE(shown(QStringLiteral(" removed")), duplicates);
        QCOMPARE(shown(QStringLiteral(" filtered")), filtered);
        QCOMPARE(!shown(QStringLiteral("Edit or remove any incorrect entries.")).isEmpty(), hint);
        QCOMPARE(shown(QStringLiteral("\"")), chip);
        // A host of spaces shows as it is, not as an empty one.
        QVERIFY(shown(QStringLiteral("(empty)")).isEmpty());
    }

    // One row is edited at a time: "Edit" on another row ends the first edit, and removing the
    // edited row leaves no row in edit mode. A name already listed is added again and counted.
    // "Retry with new image" after a failure keeps the list, the counters and the suggestion.
    void rowsEditOneAtATimeAndRetryKeepsTheResult()
    {
        SSHImageImportState state;
        DetectStepView view(state);
        HostRecognition found;
        found.hosts = QStringList{"web-01", "web-02", "web-03"};
        found.repeats = 2;
        found.suggestedSubgroup = QStringLiteral("web");
        state.applyRecognitionResult(found);
        const auto editedRows = [&] {
            QStringList edited;
            for (const EditableHostEntry &entry : state.detectedEntries())
                if (view.rowOf(entry.id) && view.rowOf(entry.id)->findChild<QLineEdit *>())
                    edited << entry.host;
            return edited;
        };
        const QUuid first = state.detectedEntries().at(0).id;
        const QUuid third = state.detectedEntries().at(2).id;
        view.toggleEditing(first);
        QCOMPARE(editedRows(), QStringList{"web-01"});
        view.toggleEditing(third);
        QCOMPARE(editedRows(), QStringList{"web-03"});
        QVERIFY(showsText(view.rowOf(first), QStringLiteral("web-01")));
        QPushButton *remove = nullptr;
        for (QPushButton *button : view.rowOf(third)->findChildren<QPushButton *>())
            if (button->accessibleName() == QStringLiteral("Remove"))
                remove = button;
        QVERIFY(remove);
        remove->click();
        QCOMPARE(state.detectedEntries().size(), 2);
        QCOMPARE(editedRows(), QStringList{});

        QTest::keyClicks(view.newHostField(), QStringLiteral("web-01"));
        view.addButton()->click();
        QCOMPARE(state.detectedEntries().size(), 3);
        QCOMPARE(state.detectedEntries().last().host, QStringLiteral("web-01"));
        QCOMPARE(view.titleText(), QStringLiteral("Detected 3 likely hosts"));

        HostRecognition failed;
        failed.failure = QStringLiteral("OCR failed: no text");
        state.applyRecognitionResult(failed);
        QCOMPARE(view.titleText(), QStringLiteral("Detection failed"));
        view.findChild<QPushButton *>(QStringLiteral("retryWithNewImage"))->click();
        QCOMPARE(state.step(), ImageImportStep::upload);
        QVERIFY(!state.ocrError());
        QVERIFY(!state.hasImage());
        QCOMPARE(state.detectedEntries().size(), 3);
        QCOMPARE(state.duplicatesRemovedCount(), 2);
        QCOMPARE(state.suggestedSubgroup(), std::optional(QStringLiteral("web")));
    }

    // A row shows its host exactly as read or typed, markup included; "Edit" turns it into a
    // field without taking the keyboard from where it is.
    void hostRowsShowTheirTextAsTyped()
    {
        SSHImageImportState state;
        const QString host = QStringLiteral("<b>db</b>");
        state.addHost(host);
        DetectStepView view(state);
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        const QUuid id = state.detectedEntries().first().id;
        QLabel *shown = nullptr;
        for (QLabel *label : view.rowOf(id)->findChildren<QLabel *>())
            if (label->text() == host)
                shown = label;
        QVERIFY(shown);
        QVERIFY2(shown->sizeHint().width() >= shown->fontMetrics().horizontalAdvance(host),
                 "the host was drawn as markup");
        // The host takes the width the buttons leave, 8 short of "Edit"; the buttons are 6 apart.
        QPushButton *editButton = buttonNamed(*view.rowOf(id), QStringLiteral("Edit"));
        QPushButton *removeButton = nullptr;
        for (QPushButton *button : view.rowOf(id)->findChildren<QPushButton *>())
            if (button->accessibleName() == QStringLiteral("Remove"))
                removeButton = button;
        QVERIFY(editButton && removeButton);
        QCOMPARE(editButton->geometry().left() - shown->geometry().right() - 1, 8);
        QCOMPARE(removeButton->geometry().left() - editButton->geometry().right() - 1, 6);

        view.newHostField()->setFocus();
        QTRY_VERIFY(view.newHostField()->hasFocus());
        QPushButton *edit = buttonNamed(*view.rowOf(id), QStringLiteral("Edit"));
        QVERIFY(edit);
        edit->click();
        auto *field = view.rowOf(id)->findChild<QLineEdit *>();
        QVERIFY(field);
        QCOMPARE(field->text(), host);
        QVERIFY(!field->hasFocus());
        QVERIFY(view.newHostField()->hasFocus());
    }

    // A long list makes its rows as they scroll into sight; the add row still ends it, and a
    // host typed in there gets its row at once.
    void longListsMakeRowsAsTheyScrollIntoSight()
    {
        SSHImageImportState state;
        for (int i = 0; i < 400; ++i)
            state.addHost(QStringLiteral("host-%1").arg(i));
        DetectStepView view(state);
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QUuid first = state.detectedEntries().first().id;
        const QUuid last = state.detectedEntries().last().id;
        QVERIFY(view.rowOf(first));
        QVERIFY(!view.rowOf(last));
        auto *scroll = view.findChild<QScrollArea *>();
        QVERIFY(scroll);
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     QScrollBar *bar = scroll->verticalScrollBar();
                                     bar->setValue(bar->maximum());
                                     return view.rowOf(last) != nullptr;
                                 }()),
                                 hang);
        QWidget *lastRow = view.rowOf(last);
        const QWidget *content = scroll->widget();
        QVERIFY(view.newHostField()->mapTo(content, QPoint()).y() > lastRow->mapTo(content, QPoint()).y());

        QTest::keyClicks(view.newHostField(), QStringLiteral("added"));
        QTest::keyClick(view.newHostField(), Qt::Key_Return);
        QCOMPARE(state.detectedEntries().size(), 401);
        QVERIFY(view.rowOf(state.detectedEntries().last().id));
    }

    // The review table makes its rows as they scroll into sight, shows no scroll bar, and a
    // keystroke in one row's editor draws that row again, not the others.
    void reviewRowsAreMadeAsTheyScrollIntoSight()
    {
        SSHImageImportState state;
        for (int i = 0; i < 400; ++i)
            state.addHost(QStringLiteral("host-%1").arg(i));
        state.buildPreviewRows({});
        QCOMPARE(state.previewRows().size(), 400);
        ImageReviewStepView view(state, [] { return QList<Session>{}; });
        view.resize(840, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QUuid first = state.previewRows().first().id;
        const QUuid second = state.previewRows().at(1).id;
        const QUuid last = state.previewRows().last().id;
        QVERIFY(view.rowOf(first));
        QVERIFY(!view.rowOf(last));
        auto *scroll = view.findChild<QScrollArea *>();
        QVERIFY(scroll);
        QVERIFY(!scroll->verticalScrollBar()->isVisible());

        view.toggleEditing(first);
        QPointer<QWidget> untouched = view.rowOf(second)->findChild<QWidget *>(QStringLiteral("reviewRow"));
        QPointer<QWidget> edited = view.rowOf(first)->findChild<QWidget *>(QStringLiteral("reviewRow"));
        auto *host = view.rowOf(first)->findChild<QLineEdit *>(QStringLiteral("Host"));
        QVERIFY(host && untouched && edited);
        QTest::keyClick(host, Qt::Key_X);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!edited);
        QVERIFY(untouched);
        QTRY_VERIFY(showsText(view.rowOf(first), QStringLiteral("host-0x")));

        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     QScrollBar *bar = scroll->verticalScrollBar();
                                     bar->setValue(bar->maximum());
                                     return view.rowOf(last) != nullptr;
                                 }()),
                                 hang);
        QCOMPARE(view.counts()[0], 400);
    }

    // The details step's port, domain and subgroup boxes and the review panel's fields keep their
    // look with the focus (only the recent user names' field marks it). The review table's cells
    // are plain text: no tooltip, nothing to select.
    void fieldsStayPlainWithTheFocus()
    {
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        SSHImageImportState &state = wizard.state();
        state.selectSessionType(SessionType::rdp);
        state.addHost(QStringLiteral("web-01.example.com"));
        state.setStep(ImageImportStep::details);
        wizard.resize(1000, 650);
        wizard.show();
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        // The colour of the field's left edge, halfway down, before and with the focus.
        // `shown`: the field came on screen and took the focus.
        const auto edgeWithFocus = [](QLineEdit *field) {
            const bool visible = QTest::qWaitFor([field] { return field->isVisible(); }, hang);
            const QColor before = field->grab().toImage().pixelColor(0, field->height() / 2);
            field->setFocus(Qt::OtherFocusReason);
            const bool focused = QTest::qWaitFor([field] { return field->hasFocus(); }, hang);
            return std::tuple{visible && focused, before, field->grab().toImage().pixelColor(0, field->height() / 2)};
        };
        auto *details = qobject_cast<DetailsStepView *>(wizard.stepView());
        QVERIFY(details);
        auto *domain = qobject_cast<QLineEdit *>(details->domainRow()->findChild<QLineEdit *>());
        for (QLineEdit *field : {details->portField(), domain, details->subgroupField()}) {
            QVERIFY(field);
            const auto [shown, before, focused] = edgeWithFocus(field);
            QVERIFY(shown);
            QCOMPARE(focused, before);
        }

        state.buildPreviewRows({});
        state.setStep(ImageImportStep::review);
        auto *review = qobject_cast<ImageReviewStepView *>(wizard.stepView());
        QVERIFY(review);
        const QUuid row = state.previewRows().first().id;
        review->toggleEditing(row);
        for (const QString &name : {QStringLiteral("Display Name"), QStringLiteral("Host"), QStringLiteral("Port"),
                                    QStringLiteral("Username"), QStringLiteral("Subgroup")}) {
            auto *field = review->rowOf(row)->findChild<QLineEdit *>(name);
            QVERIFY2(field, qPrintable(name));
            const auto [shown, before, focused] = edgeWithFocus(field);
            QVERIFY2(shown, qPrintable(name));
            QVERIFY2(focused == before, qPrintable(name));
        }
        auto *line = review->rowOf(row)->findChild<QWidget *>(QStringLiteral("reviewRow"));
        QVERIFY(line);
        const QList<QLabel *> cells = line->findChildren<QLabel *>();
        QVERIFY(std::ranges::any_of(cells, [](QLabel *cell) { return cell->text() == u"web-01.example.com"; }));
        for (QLabel *cell : cells) {
            QVERIFY2(cell->toolTip().isEmpty(), qPrintable(cell->text()));
            QVERIFY2(!(cell->textInteractionFlags() & Qt::TextSelectableByMouse), qPrintable(cell->text()));
        }
    }

    // Return in a field of an open edit panel does nothing further: the panel stays open, the
    // wizard stays on the review step and the typed value stays.
    void returnInAnEditFieldKeepsThePanelOpen()
    {
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        SSHImageImportState &state = wizard.state();
        state.addHost(QStringLiteral("web-01.example.com"));
        state.buildPreviewRows({});
        state.setStep(ImageImportStep::review);
        wizard.resize(1000, 650);
        wizard.show();
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        auto *review = qobject_cast<ImageReviewStepView *>(wizard.stepView());
        QVERIFY(review);
        const QUuid row = state.previewRows().first().id;
        review->toggleEditing(row);
        for (const QString &name : {QStringLiteral("Host"), QStringLiteral("Subgroup")}) {
            auto *field = review->rowOf(row)->findChild<QLineEdit *>(name);
            QVERIFY2(field, qPrintable(name));
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Z);
            QTest::keyClick(field, Qt::Key_Return);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // lines made again
            QCOMPARE(state.step(), ImageImportStep::review);
            QCOMPARE(qobject_cast<ImageReviewStepView *>(wizard.stepView()), review);
            QVERIFY2(review->rowOf(row)->findChild<QLineEdit *>(name), qPrintable(name));
            auto *button = review->rowOf(row)->findChild<QPushButton *>(QStringLiteral("editRow"));
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("Done"));
        }
        QCOMPARE(state.previewRows().first().host, QStringLiteral("web-01.example.comz"));
        QCOMPARE(state.previewRows().first().subgroup.endsWith(u'z'), true);
    }

    // Each row line shows the symbol of its state in its colour: errors before the duplicate mark,
    // the mark before warnings. An empty host or user name shows a dash in its colour, and the
    // counts take a warned duplicate under "Valid" and "Dupl.".
    void reviewRowsShowTheirState()
    {
        using namespace importParts;
        Session saved = sessionIn(QStringLiteral("db-02"), QStringLiteral("DEV"));
        saved.host = QStringLiteral("db-02");
        saved.port = 22;
        saved.username.clear();
        const QList<Session> sessions{saved};
        SSHImageImportState state;
        for (const char *host : {"web-01", "db-02", "web-03", "bad-04"})
            state.addHost(host);
        state.buildPreviewRows(sessions); // no shared user name: every row warns of it
        ImageReviewStepView view(state, [&] { return sessions; });
        const QList<ImportPreviewRow> rows = state.previewRows();
        QCOMPARE(rows.size(), 4);
        ImportPreviewRow named = rows[2];
        named.username = QStringLiteral("ops");
        state.editRow(named, sessions);
        ImportPreviewRow hostless = rows[3];
        hostless.host.clear();
        state.editRow(hostless, sessions);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the lines made again
        QCOMPARE(view.counts(), (QList<qsizetype>{4, 3, 1, 1}));

        struct Expected {
            qsizetype row;
            QString symbol;
            const char *colour;
            QString host, user;
        };
        const QString dash = QStringLiteral("\u2014");
        const Expected expected[] = {
            {0, QStringLiteral("exclamationmark.triangle.fill"), warning, QStringLiteral("web-01"), dash},
            {1, QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), duplicate, QStringLiteral("db-02"), dash},
            {2, QStringLiteral("checkmark.circle.fill"), success, QStringLiteral("web-03"), QStringLiteral("ops")},
            {3, QStringLiteral("xmark.circle.fill"), failure, dash, dash},
        };
        for (const Expected &e : expected) {
            QWidget *holder = view.rowOf(rows[e.row].id);
            QVERIFY(holder);
            auto *line = holder->findChild<QWidget *>(QStringLiteral("reviewRow"));
            QVERIFY(line);
            const auto cellAt = [line](int index) { return qobject_cast<QLabel *>(line->layout()->itemAt(index)->widget()); };
            const QImage drawn = cellAt(0)->pixmap().toImage();
            const QImage wanted = Symbols::icon(e.symbol, QColor(e.colour)).pixmap(11, 11).toImage();
            QVERIFY2(drawn == wanted, qPrintable(e.symbol));
            QCOMPARE(cellAt(2)->text(), e.host);
            QCOMPARE(cellAt(3)->text(), e.user);
        }
        // The dashes stand in their own colours: red for the host, amber at 80 % for the user.
        QWidget *hostlessLine = view.rowOf(rows[3].id)->findChild<QWidget *>(QStringLiteral("reviewRow"));
        const auto colourOf = [hostlessLine](int index) {
            return qobject_cast<QLabel *>(hostlessLine->layout()->itemAt(index)->widget())->styleSheet();
        };
        QVERIFY2(colourOf(2).startsWith(QStringLiteral("color: #F87171;"), Qt::CaseInsensitive), qPrintable(colourOf(2)));
        QVERIFY2(colourOf(3).startsWith(QStringLiteral("color: ") + sheetParts::alpha(QStringLiteral("#FBBF24"), 0.8) + u';'),
                 qPrintable(colourOf(3)));
    }

    // A click on "Edit" opens the panel without moving the focus: no field takes it, and no other
    // row's button is left edged in amber as the clicked one goes. "Done" closes it the same way.
    void editClickLeavesTheFocusAlone()
    {
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        SSHImageImportState &state = wizard.state();
        state.addHost(QStringLiteral("web-01.example.com"));
        state.addHost(QStringLiteral("web-02.example.com"));
        state.buildPreviewRows({});
        state.setStep(ImageImportStep::review);
        wizard.resize(1000, 650);
        wizard.show();
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        auto *review = qobject_cast<ImageReviewStepView *>(wizard.stepView());
        QVERIFY(review);
        const QUuid row = state.previewRows().first().id;
        const auto focusIsFree = [] {
            QWidget *focused = QApplication::focusWidget();
            return !qobject_cast<QLineEdit *>(focused)
                && !(focused && focused->objectName() == QStringLiteral("editRow"));
        };
        for (const QString &label : {QStringLiteral("Edit"), QStringLiteral("Done")}) {
            auto *button = review->rowOf(row)->findChild<QPushButton *>(QStringLiteral("editRow"));
            QCOMPARE(button->text(), label);
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY2(focusIsFree(), qPrintable(label));
        }
    }

    // "Use" and "Ignore" answer the card and nothing else: the user-name field does not take
    // the focus (and offer its recent names) as the card goes.
    void suggestionAnswerLeavesTheFocusAlone()
    {
        for (const QString &answer : {QStringLiteral("useSuggestion"), QStringLiteral("ignoreSuggestion")}) {
            InventoryWindow w;
            SSHScreenshotImportWizard wizard(*w.state, [] {});
            SSHImageImportState &state = wizard.state();
            HostRecognition found;
            found.hosts = {QStringLiteral("web-01"), QStringLiteral("web-02")};
            found.suggestedSubgroup = QStringLiteral("web");
            state.applyRecognitionResult(found);
            state.setStep(ImageImportStep::details);
            wizard.resize(1000, 650);
            wizard.show();
            wizard.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&wizard));
            QTest::mouseClick(wizard.findChild<QPushButton *>(answer), Qt::LeftButton);
            QVERIFY(state.subgroupAccepted());
            QVERIFY2(!qobject_cast<QLineEdit *>(QApplication::focusWidget()), qPrintable(answer));
        }
    }

    // The forward button by step: its label and when it may be pressed. Hosts of blanks alone do
    // not count; a list of rows all in error still goes on to confirm, where the number to
    // import follows the duplicate handling and reads "Session" for exactly one.
    void forwardButtonFollowsTheStep()
    {
        InventoryWindow w;
        Session saved = sessionIn(QStringLiteral("dup-01"), QStringLiteral("DEV"));
        saved.host = QStringLiteral("dup-01");
        saved.port = 22;
        saved.username.clear();
        w.seed({saved});
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        wizard.resize(840, 640);
        wizard.show();
        SSHImageImportState &state = wizard.state();
        QPushButton *next = wizard.forwardButton();
        const auto shows = [next](const QString &label, bool enabled) {
            return next->text() == label && next->isEnabled() == enabled;
        };
        QVERIFY(shows(QStringLiteral("Next: Detect Hostnames \u2192"), false));

        state.setStep(ImageImportStep::detect);
        state.applyRecognitionResult({std::nullopt, {QStringLiteral("  "), QStringLiteral("\t")}, 0, 0, std::nullopt});
        QVERIFY(shows(QStringLiteral("Next: Set Shared Details \u2192"), false));
        state.setHost(state.detectedEntries()[1].id, QStringLiteral(" bad host "));
        QVERIFY(shows(QStringLiteral("Next: Set Shared Details \u2192"), true));
        next->click();
        QCOMPARE(state.step(), ImageImportStep::details);
        QVERIFY(shows(QStringLiteral("Next: Review \u2192"), true));
        next->click();
        QCOMPARE(state.step(), ImageImportStep::review);
        QCOMPARE(state.previewRows().size(), 1);
        QCOMPARE(state.importableRows().size(), 0);
        QVERIFY(shows(QStringLiteral("Next: Confirm \u2192"), true));
        next->click();
        QCOMPARE(state.step(), ImageImportStep::confirm);
        QVERIFY(shows(QStringLiteral("Import 0 SSH Sessions"), false));

        // Back to detect: two good hosts, one of them saved already.
        wizard.backButton()->click();
        wizard.backButton()->click();
        wizard.backButton()->click();
        QCOMPARE(state.step(), ImageImportStep::detect);
        state.setHost(state.detectedEntries()[0].id, QStringLiteral("new-01"));
        state.setHost(state.detectedEntries()[1].id, QStringLiteral("dup-01"));
        next->click();
        next->click();
        next->click();
        QCOMPARE(state.step(), ImageImportStep::confirm);
        state.setDuplicateMode(DuplicateHandling::skip);
        QVERIFY(shows(QStringLiteral("Import 1 SSH Session"), true));
        for (const DuplicateHandling mode : {DuplicateHandling::createNew, DuplicateHandling::update}) {
            state.setDuplicateMode(mode);
            QVERIFY2(shows(QStringLiteral("Import 2 SSH Sessions"), true), qPrintable(next->text()));
        }
        QVERIFY(wizard.backButton()->isVisible());

        // Back to review keeps a row's edit; forward from details again builds the rows anew.
        ImportPreviewRow edited = state.previewRows()[0];
        edited.displayName = QStringLiteral("renamed");
        state.editRow(edited, w.state->inventory().sessions());
        wizard.backButton()->click();
        QCOMPARE(state.step(), ImageImportStep::review);
        QCOMPARE(state.previewRows()[0].displayName, QStringLiteral("renamed"));
        wizard.backButton()->click();
        QCOMPARE(state.step(), ImageImportStep::details);
        next->click();
        QCOMPARE(state.step(), ImageImportStep::review);
        QCOMPARE(state.previewRows()[0].displayName, QStringLiteral("new-01"));
        QVERIFY(state.previewRows()[0].id != edited.id);
    }

    // The step bar: each badge filled with its step's colour by where it stands against the
    // current step, done green at 20 %, current amber at 15 %, ahead grey at 8 %.
    void stepBarMarksDoneCurrentAndAhead()
    {
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        wizard.resize(840, 640);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        auto *bar = wizard.findChild<QWidget *>(QStringLiteral("stepBar"));
        QVERIFY(bar);
        const QColor back(u"#191A1B");
        const auto blend = [&back](const char *colour, double alpha) {
            const QColor c(QString::fromLatin1(colour));
            return QColor(qRound(c.red() * alpha + back.red() * (1 - alpha)),
                          qRound(c.green() * alpha + back.green() * (1 - alpha)),
                          qRound(c.blue() * alpha + back.blue() * (1 - alpha)));
        };
        const QColor done = blend("#34D399", 0.20), current = blend("#F59E0B", 0.15), ahead = blend("#6E6E6E", 0.08);
        // The badges' fills along a line above their numbers and the titles: one run of pixels each.
        const auto badges = [&] {
            const QImage image = wizard.grab(QRect(bar->mapTo(&wizard, QPoint(0, 0)), bar->size())).toImage();
            const int y = image.height() / 2 - 7;
            QList<QColor> fills;
            int start = -1;
            for (int x = 0; x <= image.width(); ++x) {
                const bool filled = x < image.width() && image.pixelColor(x, y).rgb() != back.rgb();
                if (filled && start < 0)
                    start = x;
                if (!filled && start >= 0) {
                    fills << image.pixelColor((start + x) / 2, y);
                    start = -1;
                }
            }
            return fills;
        };
        const auto near = [](const QList<QColor> &shown, const QList<QColor> &expected) {
            if (shown.size() != expected.size())
                return false;
            for (qsizetype i = 0; i < shown.size(); ++i)
                if (std::abs(shown[i].red() - expected[i].red()) > 2 || std::abs(shown[i].green() - expected[i].green()) > 2
                    || std::abs(shown[i].blue() - expected[i].blue()) > 2)
                    return false;
            return true;
        };
        const QList<std::pair<ImageImportStep, QList<QColor>>> cases{
            {ImageImportStep::upload, {current, ahead, ahead, ahead, ahead, ahead}},
            {ImageImportStep::review, {done, done, done, current, ahead, ahead}},
            {ImageImportStep::result, {done, done, done, done, done, current}},
        };
        for (const auto &[step, expected] : cases) {
            wizard.state().setStep(step);
            QList<QColor> shown;
            QTRY_VERIFY2(near(shown = badges(), expected), qPrintable([&] {
                QStringList names;
                for (const QColor &c : shown)
                    names << c.name();
                return QString::number(int(step)) + u' ' + names.join(u',');
            }()));
        }
    }

    // What the step bar writes: numbers for the current and later steps, a check mark for the
    // earlier ones, each number and title in its step's colour.
    void stepBarTextsFollowTheStep()
    {
        using namespace Qt::StringLiterals;
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        wizard.resize(840, 640);
        auto *bar = wizard.findChild<QWidget *>(QStringLiteral("stepBar"));
        QVERIFY(bar);
        const QColor done(u"#34D399"), current(u"#F59E0B"), ahead(u"#6E6E6E");
        using Texts = QList<std::pair<QString, QColor>>;
        const QList<std::tuple<ImageImportStep, Texts, int>> cases{
            {ImageImportStep::upload,
             {{u"1"_s, current}, {u"Upload"_s, current}, {u"2"_s, ahead}, {u"Detect"_s, ahead}, {u"3"_s, ahead},
              {u"Details"_s, ahead}, {u"4"_s, ahead}, {u"Review"_s, ahead}, {u"5"_s, ahead}, {u"Confirm"_s, ahead},
              {u"6"_s, ahead}, {u"Done"_s, ahead}},
             0},
            {ImageImportStep::details,
             {{u"Upload"_s, done}, {u"Detect"_s, done}, {u"3"_s, current}, {u"Details"_s, current}, {u"4"_s, ahead},
              {u"Review"_s, ahead}, {u"5"_s, ahead}, {u"Confirm"_s, ahead}, {u"6"_s, ahead}, {u"Done"_s, ahead}},
             2},
            {ImageImportStep::result,
             {{u"Upload"_s, done}, {u"Detect"_s, done}, {u"Details"_s, done}, {u"Review"_s, done},
              {u"Confirm"_s, done}, {u"6"_s, current}, {u"Done"_s, current}},
             5},
        };
        for (const auto &[step, expected, checks] : cases) {
            wizard.state().setStep(step);
            PaintRecording recording(bar->size());
            bar->render(&recording);
            Texts shown;
            for (const PaintedItem &item : recording.of(PaintedItem::Kind::text))
                shown.append({item.text, item.color.toRgb()});
            QCOMPARE(shown, expected);
            QCOMPARE(recording.of(PaintedItem::Kind::pixmap).size(), checks);
        }
    }

    // The forward button keeps its look, label included, while disabled and with the focus, and
    // shows its amber at 0.8 opacity over the footer while pressed.
    void forwardButtonLook()
    {
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        wizard.resize(840, 640);
        wizard.show();
        QPushButton *next = wizard.forwardButton();
        QVERIFY(!next->isEnabled());
        const QPoint inside = next->mapTo(&wizard, QPoint(6, next->height() / 2));
        const QPoint behind = next->mapTo(&wizard, QPoint(-3, next->height() / 2));
        const QColor amber(u"#F59E0B");
        QCOMPARE(wizard.grab().toImage().pixelColor(inside), amber);
        // Label and fill alike: a disabled button is not greyed out, it only takes no clicks.
        const QImage disabled = next->grab().toImage();
        next->setEnabled(true);
        QCOMPARE(wizard.grab().toImage().pixelColor(inside), amber);
        QCOMPARE(next->grab().toImage(), disabled);
        next->setDown(true);
        const QImage pressed = wizard.grab().toImage();
        const QColor footer = pressed.pixelColor(behind);
        const QColor shown = pressed.pixelColor(inside);
        const auto mixed = [](int top, int under) { return 0.8 * top + 0.2 * under; };
        QVERIFY2(std::abs(shown.red() - mixed(amber.red(), footer.red())) <= 2
                     && std::abs(shown.green() - mixed(amber.green(), footer.green())) <= 2
                     && std::abs(shown.blue() - mixed(amber.blue(), footer.blue())) <= 2,
                 qPrintable(shown.name()));
        next->setDown(false);
        QCOMPARE(wizard.grab().toImage().pixelColor(inside), amber);
        // Its label at 13 points, inset 16 and 7; the corners rounded at 8.
        const QFontMetrics metrics(next->font());
        QCOMPARE(next->font().pixelSize(), 13);
        QCOMPARE(next->sizeHint(), metrics.size(Qt::TextShowMnemonic, next->text()) + QSize(32, 14));
        const QImage corner = wizard.grab().toImage();
        const QColor cut = corner.pixelColor(next->mapTo(&wizard, QPoint(1, 2)));
        const QColor round = corner.pixelColor(next->mapTo(&wizard, QPoint(3, 3)));
        QVERIFY2(std::abs(cut.red() - amber.red()) > 100, qPrintable(cut.name()));
        QVERIFY2(std::abs(round.red() - amber.red()) < 30, qPrintable(round.name()));
        // Keeping the focus after its click changes nothing either: no outline at its edge.
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        wizard.activateWindow();
        next->setFocus();
        QTRY_VERIFY(next->hasFocus());
        QCOMPARE(wizard.grab().toImage().pixelColor(next->mapTo(&wizard, QPoint(0, next->height() / 2))), amber);
    }

    // A rendered host table through every step into the inventory, driven by the footer.
    void walksAScreenshotIntoTheInventory()
    {
        InventoryWindow w;
        // The table's second row.
        Session saved = sessionIn(QStringLiteral("db-02"), QStringLiteral("DEV"));
        saved.host = QStringLiteral("db-02.prod.example.com");
        saved.username = QStringLiteral("ops");
        w.seed({saved});
        bool closed = false;
        SSHScreenshotImportWizard wizard(*w.state, [&] { closed = true; });
        wizard.resize(840, 640);
        wizard.show();
        SSHImageImportState &state = wizard.state();
        QPushButton *next = wizard.forwardButton();

        QCOMPARE(next->text(), QStringLiteral("Next: Detect Hostnames \u2192"));
        QVERIFY(!next->isEnabled());
        QVERIFY(!wizard.backButton()->isVisible());
        QVERIFY(showsText(&wizard, QStringLiteral("Import SSH Sessions from Screenshot")));
        shot(wizard, QStringLiteral("screenshot-import-1-upload"));
        // The type follows the segment at once.
        wizard.findChild<QPushButton *>(QStringLiteral("typeRDP"))->click();
        QVERIFY(showsText(&wizard, QStringLiteral("Import RDP Sessions from Screenshot")));
        QVERIFY(showsText(&wizard, QStringLiteral("RDP sessions  \u00B7  Screenshot / image import wizard")));
        wizard.findChild<QPushButton *>(QStringLiteral("typeSSH"))->click();

        // A paste without a picture says so and stays.
        QApplication::clipboard()->setText(QStringLiteral("not a picture"));
        auto *upload = qobject_cast<ImageUploadStepView *>(wizard.stepView());
        QVERIFY(upload);
        // Ctrl+V pastes, also with Alt or Meta held as well.
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::AltModifier,
              Qt::ControlModifier | Qt::MetaModifier}) {
            QTest::keyClick(&wizard, Qt::Key_V, modifiers);
            QCOMPARE(upload->pasteNotice(), QStringLiteral("Clipboard does not contain an image"));
            upload->findChild<QLabel *>(QStringLiteral("pasteNotice"))->parentWidget()->hide();
        }
        upload->paste();
        QCOMPARE(upload->pasteNotice(), QStringLiteral("Clipboard does not contain an image"));
        QCOMPARE(state.step(), ImageImportStep::upload);
        // The notice clears itself three seconds on.
        QVERIFY(std::ranges::any_of(upload->findChildren<QTimer *>(Qt::FindDirectChildrenOnly), [](const QTimer *t) {
            return t->isActive() && t->isSingleShot() && t->interval() == 3000;
        }));
        // A second failure keeps the first one's clearing, which takes the second notice with it.
        const auto clearings = [upload] {
            const QList<QTimer *> timers = upload->findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
            return std::ranges::count_if(timers, [](const QTimer *t) {
                return t->isActive() && t->isSingleShot() && t->interval() == 3000;
            });
        };
        const auto pendingBefore = clearings();
        upload->paste();
        QCOMPARE(clearings(), pendingBefore + 1);
        QTRY_VERIFY_WITH_TIMEOUT(upload->pasteNotice().isEmpty(), hang);

        // A pasted picture moves on and is read.
        const QStringList hosts = hostNames(4);
        QApplication::clipboard()->setImage(hostTableImage(hosts, QStringLiteral("DejaVu Sans"), 18));
        upload->paste();
        QCOMPARE(state.step(), ImageImportStep::detect);
        QCOMPARE(state.imageName(), QStringLiteral("clipboard"));
        QVERIFY(wizard.backButton()->isVisible());
        QVERIFY(!next->isEnabled()); // reading
        shot(wizard, QStringLiteral("screenshot-import-2-detecting"));
        QTRY_VERIFY_WITH_TIMEOUT(!state.isProcessing(), hang);
        auto *detect = qobject_cast<DetectStepView *>(wizard.stepView());
        QVERIFY(detect);
        const qsizetype found = state.detectedEntries().size();
        // Each row a host by its name; the addresses beside them are no hosts.
        for (qsizetype i = 0; i < hosts.size(); ++i) {
            QVERIFY2(std::any_of(state.detectedEntries().cbegin(), state.detectedEntries().cend(),
                                 [&](const EditableHostEntry &e) { return e.host == hosts[i]; }),
                     qPrintable(hosts[i]));
            QVERIFY(std::none_of(state.detectedEntries().cbegin(), state.detectedEntries().cend(),
                                 [&](const EditableHostEntry &e) { return e.host == QStringLiteral("10.0.0.%1").arg(i + 5); }));
        }
        QCOMPARE(detect->titleText(), QStringLiteral("Detected %1 likely hosts").arg(found));
        QVERIFY(next->isEnabled());
        shot(wizard, QStringLiteral("screenshot-import-2-detected"));

        // Blank entries do not count; one added by hand is trimmed and counted.
        QTest::keyClicks(detect->newHostField(), QStringLiteral("  "));
        QVERIFY(!detect->addButton()->isEnabled());
        detect->newHostField()->clear();
        QTest::keyClicks(detect->newHostField(), QStringLiteral("  extra-01.lab  "));
        QTest::keyClick(detect->newHostField(), Qt::Key_Return);
        QCOMPARE(state.detectedEntries().last().host, QStringLiteral("extra-01.lab"));
        QCOMPARE(detect->titleText(), QStringLiteral("Detected %1 likely hosts").arg(found + 1));
        QVERIFY(detect->newHostField()->text().isEmpty());
        // Editing a row writes as typed; clearing it leaves "— (empty)" out of the count.
        const QUuid first = state.detectedEntries().first().id;
        detect->toggleEditing(first);
        auto *field = detect->rowOf(first)->findChild<QLineEdit *>();
        QVERIFY(field);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(state.detectedEntries().first().host, QString());
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(showsText(detect->rowOf(first), QStringLiteral("\u2014 (empty)")));
        QCOMPARE(detect->titleText(), QStringLiteral("Detected %1 likely hosts").arg(found));

        // Back shows the picture; forward reads it again.
        wizard.backButton()->click();
        QCOMPARE(state.step(), ImageImportStep::upload);
        QVERIFY(next->isEnabled());
        QVERIFY(showsText(&wizard, QStringLiteral("clipboard")));
        // The picture's corners are rounded off, its edge drawn inside them.
        {
            auto *picture = wizard.stepView()->findChild<QLabel *>(QStringLiteral("imagePreview"));
            QVERIFY(picture);
            const QImage shown = picture->pixmap().toImage();
            QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(shown.pixel(shown.width() - 1, shown.height() - 1)), 0);
            QCOMPARE(shown.pixelColor(shown.width() / 2, 0).rgb(), QColor(QStringLiteral("#34373F")).rgb());
        }
        shot(wizard, QStringLiteral("screenshot-import-1-upload-back"));
        next->click();
        QCOMPARE(state.step(), ImageImportStep::detect);
        // The hosts of the first reading stay listed, yet nothing goes on while the second runs.
        QVERIFY(state.isProcessing());
        QVERIFY(!state.detectedEntries().isEmpty());
        QVERIFY(!next->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!state.isProcessing(), hang);
        QVERIFY(next->isEnabled());

        next->click();
        QCOMPARE(state.step(), ImageImportStep::details);
        auto *details = qobject_cast<DetailsStepView *>(wizard.stepView());
        QVERIFY(details);
        QVERIFY(!details->domainRow()->isVisibleTo(details));
        QTest::keyClicks(details->usernameField(), QStringLiteral("ops"));
        QCOMPARE(state.details().username, QStringLiteral("ops"));
        wizard.findChild<QPushButton *>(QStringLiteral("environment-staging"))->click();
        QCOMPARE(state.details().environment, EnvironmentID::staging);
        shot(wizard, QStringLiteral("screenshot-import-3-details"));
        // In a small window (900×500) the sheet shrinks and the step scrolls; the keys stay with it.
        wizard.resize(620, 440);
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        details->usernameField()->setFocus();
        shot(wizard, QStringLiteral("screenshot-import-3-details-small"));
        QVERIFY(wizard.isAncestorOf(QApplication::focusWidget()));
        wizard.resize(840, 640);

        next->click();
        QCOMPARE(state.step(), ImageImportStep::review);
        auto *review = qobject_cast<ImageReviewStepView *>(wizard.stepView());
        QVERIFY(review);
        const qsizetype rows = state.previewRows().size();
        QVERIFY(rows >= 4);
        QCOMPARE(review->counts()[0], rows);
        QCOMPARE(review->counts()[3], 1); // db-02 is saved already
        shot(wizard, QStringLiteral("screenshot-import-4-review"));
        // A host typed with a space is wrong at once; mended, it is right again.
        const QUuid row = state.previewRows().first().id;
        review->toggleEditing(row);
        auto *editorArea = review->rowOf(row)->findChild<RevealArea *>(QStringLiteral("rowEditorArea"));
        QVERIFY(editorArea);
        QCOMPARE(editorArea->shown().motion().durationMs, 150);
        QCOMPARE(editorArea->shown().motion().curve, Motion::Curve::easeInOut);
        QTRY_VERIFY(editorArea->shown().isMoving()); // it comes down under its row
        {
            // Line, panel, then the row's divider below them both.
            QLayout *parts = review->rowOf(row)->layout();
            QCOMPARE(parts->count(), 3);
            QCOMPARE(parts->itemAt(1)->widget(), editorArea);
            QCOMPARE(parts->itemAt(2)->widget()->objectName(), QStringLiteral("rowDivider"));
        }
        auto *host = review->rowOf(row)->findChild<QLineEdit *>(QStringLiteral("Host"));
        QVERIFY(host);
        host->selectAll();
        QTest::keyClicks(host, QStringLiteral("bad host"));
        QVERIFY(!state.previewRows().first().status.errors.isEmpty());
        QCOMPARE(review->counts()[2], 1);
        QTRY_VERIFY(showsText(review->rowOf(row), QStringLiteral("bad host"))); // the row's line follows its editor
        shot(wizard, QStringLiteral("screenshot-import-4-review-editing"));
        host->selectAll();
        QTest::keyClicks(host, QStringLiteral("web-01.prod.example.com"));
        QVERIFY(state.previewRows().first().status.errors.isEmpty());
        // Done folds the panel away in the same motion; the row shows "Edit" again.
        QPointer<RevealArea> folding = editorArea;
        review->toggleEditing(row);
        QVERIFY(folding && !folding->isOpen());
        QVERIFY(folding->shown().isMoving());
        QTRY_VERIFY(!folding);
        QCOMPARE(review->rowOf(row)->findChild<QPushButton *>(QStringLiteral("editRow"))->text(), QStringLiteral("Edit"));
        // A closed row in error lists its message in a block as wide as its lines, centred under
        // the row line, not stretched across it.
        review->toggleEditing(row);
        host = review->rowOf(row)->findChild<QLineEdit *>(QStringLiteral("Host"));
        QVERIFY(host);
        host->selectAll();
        QTest::keyClick(host, Qt::Key_Delete);
        review->toggleEditing(row);
        QTRY_VERIFY(!review->rowOf(row)->findChild<RevealArea *>(QStringLiteral("rowEditorArea")));
        auto *messages = review->rowOf(row)->findChild<QWidget *>(QStringLiteral("rowMessages"));
        QVERIFY(messages);
        QVERIFY(showsText(messages, QStringLiteral("Host is required")));
        auto *line = review->rowOf(row)->findChild<QWidget *>(QStringLiteral("reviewRow"));
        QTRY_VERIFY(messages->isVisible() && messages->width() > 0);
        QVERIFY2(messages->width() < line->width(), qPrintable(QString::number(messages->width())));
        QVERIFY(std::abs(messages->mapTo(review, messages->rect().center()).x()
                         - line->mapTo(review, line->rect().center()).x()) <= 1);
        shot(wizard, QStringLiteral("screenshot-import-4-review-message"));
        // The line of an error row is tinted #F87171 at 6 %, a duplicate's #FB923C at 5 %, over
        // what a plain row shows.
        {
            const QImage picture = wizard.grab().toImage();
            const auto redOf = [&](const QUuid &id) {
                auto *rowLine = review->rowOf(id)->findChild<QWidget *>(QStringLiteral("reviewRow"));
                return qRed(picture.pixel(rowLine->mapTo(&wizard, QPoint(rowLine->width() - 100, 3))));
            };
            const auto rowWhere = [&](auto pick) {
                return std::ranges::find_if(state.previewRows(), pick)->id;
            };
            const int plain = redOf(rowWhere([](const ImportPreviewRow &r) {
                return r.status.errors.isEmpty() && !r.status.isDuplicate && r.status.warnings.isEmpty();
            }));
            const int dupl = redOf(rowWhere([](const ImportPreviewRow &r) { return r.status.isDuplicate; }));
            // Within one step of the blend: a point of opacity more or less is two steps of red.
            const auto tinted = [plain](int over, double opacity) { return over * opacity + plain * (1 - opacity); };
            QVERIFY2(std::abs(redOf(row) - tinted(0xF8, 0.06)) < 1, qPrintable(QString::number(redOf(row))));
            QVERIFY2(std::abs(dupl - tinted(0xFB, 0.05)) < 1, qPrintable(QString::number(dupl)));
        }
        review->toggleEditing(row);
        host = review->rowOf(row)->findChild<QLineEdit *>(QStringLiteral("Host"));
        QTest::keyClicks(host, QStringLiteral("web-01.prod.example.com"));
        QVERIFY(state.previewRows().first().status.errors.isEmpty());
        review->toggleEditing(row);
        QTRY_VERIFY(!review->rowOf(row)->findChild<RevealArea *>(QStringLiteral("rowEditorArea")));

        next->click();
        QCOMPARE(state.step(), ImageImportStep::confirm);
        auto *confirm = qobject_cast<ImageConfirmStepView *>(wizard.stepView());
        QVERIFY(confirm);
        const QList<qsizetype> numbers = confirm->numbers();
        QCOMPARE(numbers[0], rows);
        QCOMPARE(numbers[4] + numbers[5] + numbers[6], numbers[1]); // create + update + skip = valid
        QCOMPARE(numbers[6], 1); // the saved one is skipped
        const qsizetype importable = state.importableRows().size();
        QCOMPARE(next->text(), QStringLiteral("Import %1 SSH Session%2").arg(importable).arg(importable == 1 ? "" : "s"));
        shot(wizard, QStringLiteral("screenshot-import-5-confirm"));

        const qsizetype before = w.state->inventory().sessions().size();
        next->click();
        QCOMPARE(state.step(), ImageImportStep::result);
        QCOMPARE(fadeInMs(wizard.stepView()), std::optional(200));
        QVERIFY(!next->isVisible());
        QCOMPARE(w.state->inventory().sessions().size(), before + importable);
        QVERIFY(showsText(&wizard, QStringLiteral("Import Complete")));
        shot(wizard, QStringLiteral("screenshot-import-6-result"));
        buttonNamed(wizard, QStringLiteral("Close"))->click();
        QVERIFY(closed);
    }

    // The details step's user-name field offers the user names used lately, and only those.
    void detailsOfferRecentUserNames()
    {
        AppStateHarness h;
        UserDefaults defaults(h.folder.filePath(QStringLiteral("recent.ini")));
        HistoryStore recent(defaults);
        recent.addRecentValue(QStringLiteral("ops-admin"), HistoryStore::Category::usernames);
        recent.addRecentValue(QStringLiteral("ops.example.org"), HistoryStore::Category::hosts);
        AppStateServices services = h.services();
        services.recentValues = &recent;
        AppState state(services);
        SSHScreenshotImportWizard wizard(state, [] {});
        wizard.state().setStep(ImageImportStep::details);
        auto *details = qobject_cast<DetailsStepView *>(wizard.stepView());
        QVERIFY(details);
        auto *completion = details->usernameField()->findChild<RecentValuesCompletion *>();
        QVERIFY(completion);
        details->usernameField()->setText(QStringLiteral("ops"));
        QCOMPARE(completion->suggestions(), QStringList{QStringLiteral("ops-admin")});
    }

    // The prefix card shows until it is answered; the badge follows the subgroup as typed, with
    // letter case ignored and nothing trimmed. The port texts and the domain follow the type.
    void detailsSuggestionAndSessionType()
    {
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        SSHImageImportState &state = wizard.state();
        HostRecognition found;
        found.hosts = {QStringLiteral("web-01"), QStringLiteral("web-02")};
        found.suggestedSubgroup = QStringLiteral("web");
        state.applyRecognitionResult(found);
        state.setStep(ImageImportStep::details);
        auto *details = qobject_cast<DetailsStepView *>(wizard.stepView());
        QVERIFY(details);
        QVERIFY(details->suggestionCard()->isVisibleTo(details));
        QCOMPARE(details->findChild<QPushButton *>(QStringLiteral("useSuggestion"))->text(), QStringLiteral("Use \"web\""));
        QVERIFY(showsText(details, QStringLiteral("The hosts share the prefix \"web\". Accept it as a subgroup to keep them grouped.")));
        const auto typeSubgroup = [&](const QString &text) {
            details->subgroupField()->selectAll();
            QTest::keyClick(details->subgroupField(), Qt::Key_Backspace);
            QTest::keyClicks(details->subgroupField(), text);
            return details->suggestedBadge()->isVisibleTo(details);
        };
        QVERIFY(!details->suggestedBadge()->isVisibleTo(details));
        QVERIFY(typeSubgroup(QStringLiteral("WEB")));
        QVERIFY(!typeSubgroup(QStringLiteral("web ")));
        QVERIFY(!typeSubgroup(QStringLiteral("db")));
        details->findChild<QPushButton *>(QStringLiteral("useSuggestion"))->click();
        QCOMPARE(state.details().subgroup, QStringLiteral("web"));
        QCOMPARE(details->subgroupField()->text(), QStringLiteral("web"));
        QVERIFY(!details->suggestionCard()->isVisibleTo(details));
        QVERIFY(details->suggestedBadge()->isVisibleTo(details));
        QVERIFY(!typeSubgroup(QString()));
        QVERIFY(!details->suggestionCard()->isVisibleTo(details));

        QVERIFY(showsText(details, QStringLiteral("Port (default 22)")));
        QCOMPARE(details->portField()->placeholderText(), QStringLiteral("22"));
        QVERIFY(!details->domainRow()->isVisibleTo(details));
        state.selectSessionType(SessionType::rdp);
        QVERIFY(showsText(details, QStringLiteral("Port (default 3389)")));
        QCOMPARE(details->portField()->placeholderText(), QStringLiteral("3389"));
        QVERIFY(details->domainRow()->isVisibleTo(details));
        // Letters stay in the port field, with no message.
        QTest::keyClicks(details->portField(), QStringLiteral("ab"));
        QCOMPARE(state.details().port.right(2), QStringLiteral("ab"));
    }

    // "Ignore" keeps the user's own subgroup and hides the card for good; the duplicate cards,
    // in their order and 8 points apart, each set the handling, and only the chosen one shows
    // its check.
    void detailsIgnoreAndDuplicateCards()
    {
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        SSHImageImportState &state = wizard.state();
        HostRecognition found;
        found.hosts = {QStringLiteral("web-01"), QStringLiteral("web-02")};
        found.suggestedSubgroup = QStringLiteral("web");
        state.applyRecognitionResult(found);
        state.setStep(ImageImportStep::details);
        wizard.resize(1000, 650);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        auto *details = qobject_cast<DetailsStepView *>(wizard.stepView());
        QVERIFY(details);
        shot(wizard, QStringLiteral("screenshot-import-3-details-suggestion"));
        // The card's items stand 12 points in from its outer edge; its 1-point edge lies over
        // that padding.
        {
            QWidget *card = details->suggestionCard();
            QWidget *ignore = details->findChild<QPushButton *>(QStringLiteral("ignoreSuggestion"));
            QCOMPARE(card->layout()->contentsRect(), card->rect().adjusted(12, 12, -12, -12));
            QCOMPARE(ignore->geometry().right(), card->width() - 12 - 1);
        }
        QTest::keyClicks(details->subgroupField(), QStringLiteral("db"));
        details->findChild<QPushButton *>(QStringLiteral("ignoreSuggestion"))->click();
        QVERIFY(state.subgroupAccepted());
        QCOMPARE(state.details().subgroup, QStringLiteral("db"));
        QVERIFY(!details->suggestionCard()->isVisibleTo(details));
        QVERIFY(!details->suggestedBadge()->isVisibleTo(details));

        const QStringList titles{QStringLiteral("Skip Duplicates"), QStringLiteral("Create New"),
                                 QStringLiteral("Update Existing")};
        QList<QPushButton *> cards;
        for (const QString &title : titles)
            cards << details->findChild<QPushButton *>(QStringLiteral("duplicate-") + title);
        QVERIFY(!cards.contains(nullptr));
        // One under the other, 8 points apart.
        for (int i = 1; i < cards.size(); ++i)
            QCOMPARE(cards[i]->y() - cards[i - 1]->geometry().bottom() - 1, 8);
        shot(*cards[0]->parentWidget(), QStringLiteral("screenshot-import-3-details-whole"));
        QVERIFY(showsText(cards[1], QStringLiteral("Always create a new session, even if a match exists.")));
        const auto checked = [&] {
            QStringList shown;
            for (qsizetype i = 0; i < cards.size(); ++i)
                if (cards[i]->findChild<QLabel *>(QStringLiteral("check"))->isVisibleTo(cards[i]))
                    shown << titles[i];
            return shown;
        };
        QCOMPARE(checked(), QStringList{titles[0]});
        for (const DuplicateHandling mode : {DuplicateHandling::update, DuplicateHandling::createNew}) {
            cards[int(mode)]->click();
            QCOMPARE(state.duplicateMode(), mode);
            QCOMPARE(checked(), QStringList{titles[int(mode)]});
        }
    }

    // The chosen environment's chip is filled with its colour at 10 % and edged in it 1.5 points
    // wide; the others lie on the input background with a 1-point edge in the border colour. A
    // click takes no focus, whose accent edge would hide the chosen colour.
    void detailsEnvironmentChipEdges()
    {
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        SSHImageImportState &state = wizard.state();
        state.setStep(ImageImportStep::details);
        wizard.resize(1000, 650);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        const QList<std::pair<EnvironmentID, QString>> chips{{EnvironmentID::dev, QStringLiteral("#48BB78")},
                                                             {EnvironmentID::staging, QStringLiteral("#4A90D9")},
                                                             {EnvironmentID::prod, QStringLiteral("#E74C3C")}};
        for (const auto &[chosen, chosenColour] : chips) {
            QTest::mouseClick(wizard.findChild<QPushButton *>(QStringLiteral("environment-") + environments.toRaw(chosen)),
                              Qt::LeftButton);
            QCOMPARE(state.details().environment, chosen);
            for (const auto &[environment, colour] : chips) {
                auto *chip = wizard.findChild<QPushButton *>(QStringLiteral("environment-") + environments.toRaw(environment));
                const bool selected = environment == chosen;
                PaintRecording painted(chip->size());
                chip->render(&painted);
                QColor fill(selected ? colour : QStringLiteral("#191A1B"));
                if (selected)
                    fill.setAlphaF(0.1f);
                QVERIFY2(!painted.fills(fill).isEmpty(), qPrintable(colour));
                const QColor edge(selected ? colour : QStringLiteral("#34373F"));
                const QList<PaintedItem> strokes = painted.of(PaintedItem::Kind::stroke);
                QVERIFY2(std::ranges::any_of(strokes,
                                             [&](const PaintedItem &s) {
                                                 return s.color.rgba() == edge.rgba()
                                                     && qFuzzyCompare(s.penWidth, selected ? 1.5 : 1.0);
                                             }),
                         qPrintable(colour));
            }
        }
    }

    // A picture that cannot be read shows the failure and "Retry with new image" back to the upload.
    // While a picture is read the step shows how far it got and offers Cancel, which
    // returns to the upload step with the picture, ready to be read again.
    void readingShowsProgressAndCancels()
    {
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        wizard.resize(840, 640);
        wizard.show();
        SSHImageImportState &state = wizard.state();
        wizard.acceptImage(hostTableImage(hostNames(60), QStringLiteral("DejaVu Sans"), 14), QStringLiteral("big.png"));
        auto *detect = qobject_cast<DetectStepView *>(wizard.stepView());
        QVERIFY(detect);
        QVERIFY(detect->cancelButton()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(state.recognitionPhase() == RecognitionPhase::reading || !state.isProcessing(), hang);
        QVERIFY2(state.isProcessing(), "the run ended before it could be cancelled");
        QVERIFY2(detect->progressText().startsWith(QStringLiteral("Reading the text\u2026 ")), qPrintable(detect->progressText()));
        QVERIFY(detect->progressText().endsWith(QStringLiteral("\u00A0%")));
        QVERIFY(showsText(&wizard, QStringLiteral("Analysing image\u2026")));
        shot(wizard, QStringLiteral("screenshot-import-2-reading"));
        QTest::mouseClick(detect->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(state.step(), ImageImportStep::upload);
        QCOMPARE(fadeInMs(wizard.stepView()), std::optional(150)); // the picture stays: a move back
        QVERIFY(!state.isProcessing());
        QVERIFY(qobject_cast<ImageUploadStepView *>(wizard.stepView()));
        QCOMPARE(wizard.forwardButton()->text(), QStringLiteral("Next: Detect Hostnames \u2192"));
        QVERIFY(wizard.forwardButton()->isEnabled());
        wizard.forwardButton()->click();
        QCOMPARE(state.step(), ImageImportStep::detect);
        QVERIFY(state.isProcessing());
        QTRY_VERIFY_WITH_TIMEOUT(!state.isProcessing(), hang);
        // The rows that fit in the picture (51 of the 60), each one host by its name.
        QStringList found;
        for (const EditableHostEntry &entry : state.detectedEntries())
            found << entry.host;
        QVERIFY2(found.size() >= 50, qPrintable(QString::number(found.size())));
        QVERIFY2(found.contains(QStringLiteral("queue-50.prod.example.com")), qPrintable(found.join(u' ')));
        QVERIFY2(!found.contains(QStringLiteral("10.0.4.54")), qPrintable(found.join(u' ')));
    }

    // The drop zone at its full size and the explanation centred under it; its plan names the
    // type the segments show, as the user switches it. The open panel's types.
    void uploadPlanFollowsTheSessionType()
    {
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        wizard.resize(840, 640);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        auto *upload = qobject_cast<ImageUploadStepView *>(wizard.stepView());
        QVERIFY(upload);
        const auto plan = [upload] { return upload->findChild<QLabel *>(QStringLiteral("uploadPlan"))->text(); };
        QCOMPARE(plan(), QStringLiteral("We'll detect likely hosts, let you review them, then create SSH sessions in bulk."));
        saveShot(wizard, QStringLiteral("screenshot-upload-ssh"));
        // With room to spare the drop zone takes its full 480 by 220.
        QCOMPARE(upload->findChild<QWidget *>(QStringLiteral("dropZone"))->size(), QSize(480, 220));
        // The explanation's lines stand centred under it (the plan 20 points in from the leading side).
        const QLabel *planLabel = upload->findChild<QLabel *>(QStringLiteral("uploadPlan"));
        const int planMiddle = planLabel->mapTo(upload, planLabel->rect().center()).x();
        QVERIFY2(std::abs(planMiddle - (upload->width() / 2 + 10)) <= 2, qPrintable(QString::number(planMiddle)));
        upload->findChild<QPushButton *>(QStringLiteral("typeRDP"))->click();
        QCOMPARE(wizard.state().sessionType(), SessionType::rdp);
        QCOMPARE(plan(), QStringLiteral("We'll detect likely hosts, let you review them, then create RDP sessions in bulk."));
        QVERIFY(buttonNamed(wizard, QStringLiteral("Next: Detect Hostnames \u2192")));
        upload->findChild<QPushButton *>(QStringLiteral("typeSSH"))->click();
        QCOMPARE(plan(), QStringLiteral("We'll detect likely hosts, let you review them, then create SSH sessions in bulk."));
        wizard.state().setDragging(true);
        QCoreApplication::processEvents();
        saveShot(wizard, QStringLiteral("screenshot-upload-dragging"));
        wizard.state().setDragging(false);
        // The open panel offers the named types first, then any other picture the program reads.
        const QString filter = ImageUploadStepView::openPanelFilter();
        QVERIFY2(filter.startsWith(QStringLiteral("Images (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif *.heic")),
                 qPrintable(filter));
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            QVERIFY2(filter.contains(QStringLiteral("*.") + QString::fromLatin1(format)), format.constData());
        QApplication::clipboard()->setText(QStringLiteral("web-01"));
        upload->paste();
        wizard.resize(560, 420);
        QCoreApplication::processEvents();
        saveShot(wizard, QStringLiteral("screenshot-upload-notice-smallest"));
    }

    // Drops land on the drop zone only; the first file of a drop is the one read, and a file
    // that is no picture is let go without a word.
    void dropsLandOnTheDropZone()
    {
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        wizard.resize(840, 640);
        wizard.show();
        SSHImageImportState &state = wizard.state();
        auto *upload = qobject_cast<ImageUploadStepView *>(wizard.stepView());
        QVERIFY(upload);
        auto *zone = upload->findChild<QWidget *>(QStringLiteral("dropZone"));
        QVERIFY(zone);
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("web-01\n") > 0);
        file.close();
        const QString picture = dir.filePath(QStringLiteral("shot one.png"));
        QVERIFY(hostTableImage(hostNames(2), QStringLiteral("DejaVu Sans"), 18).save(picture));
        const auto urls = [](const QStringList &paths) {
            auto *data = new QMimeData;
            QList<QUrl> list;
            for (const QString &path : paths)
                list << QUrl::fromLocalFile(path);
            data->setUrls(list);
            return std::unique_ptr<QMimeData>(data);
        };
        const QPoint middle(zone->width() / 2, zone->height() / 2);
        // Straight to the widget: outside a real drag the application holds back drops.
        const auto deliver = [](QObject *target, QEvent *event) { return target->event(event); };

        const auto hovering = urls({picture});
        QDragEnterEvent enter(middle, Qt::CopyAction, hovering.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(state.isDragging());
        QDragLeaveEvent leave;
        QApplication::sendEvent(zone, &leave);
        QVERIFY(!state.isDragging());
        QDragEnterEvent beside(QPoint(4, upload->height() - 4), Qt::CopyAction, hovering.get(), Qt::LeftButton,
                               Qt::NoModifier);
        QApplication::sendEvent(upload, &beside);
        QVERIFY(!beside.isAccepted());
        QVERIFY(!state.isDragging());
        // A link out of a browser is no file: the zone keeps its look.
        auto link = std::make_unique<QMimeData>();
        link->setUrls({QUrl(QStringLiteral("https://example.org/shot.png"))});
        QDragEnterEvent linked(middle, Qt::CopyAction, link.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &linked);
        QVERIFY(!linked.isAccepted());
        QVERIFY(!state.isDragging());

        const auto textFirst = urls({text, picture});
        QDropEvent ignored(QPointF(middle), Qt::CopyAction, textFirst.get(), Qt::LeftButton, Qt::NoModifier);
        deliver(zone, &ignored);
        QCOMPARE(state.step(), ImageImportStep::upload);
        QVERIFY(upload->pasteNotice().isEmpty());
        QVERIFY(!state.isDragging());

        const auto pictureFirst = urls({picture, text});
        QDropEvent taken(QPointF(middle), Qt::CopyAction, pictureFirst.get(), Qt::LeftButton, Qt::NoModifier);
        deliver(zone, &taken);
        QVERIFY(taken.isAccepted());
        QCOMPARE(state.step(), ImageImportStep::detect);
        QCOMPARE(state.imageName(), QStringLiteral("shot one.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!state.isProcessing(), hang);
    }

    void unreadablePictureOffersRetry()
    {
        InventoryWindow w;
        SSHScreenshotImportWizard wizard(*w.state, [] {});
        wizard.resize(840, 640);
        wizard.show();
        SSHImageImportState &state = wizard.state();
        state.setStep(ImageImportStep::detect);
        state.reportUnreadableImage(QStringLiteral("broken.png"));
        QVERIFY(showsText(&wizard, QStringLiteral("OCR Failed")));
        QVERIFY(showsText(&wizard, QStringLiteral("Could not process image \u2014 unsupported format.")));
        QVERIFY(!wizard.forwardButton()->isEnabled());
        shot(wizard, QStringLiteral("screenshot-import-2-failed"));
        wizard.findChild<QPushButton *>(QStringLiteral("retryWithNewImage"))->click();
        QCOMPARE(state.step(), ImageImportStep::upload);
        QCOMPARE(fadeInMs(wizard.stepView()), std::nullopt); // back at once, for another picture
        QVERIFY(!state.ocrError());
    }
};

OBRE_TEST(ScreenshotImportWizardTest)

#include "ScreenshotImportWizardTest.moc"
