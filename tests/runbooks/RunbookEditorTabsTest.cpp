// The workbench's editor tabs: the title bar's chips over the workbench state, and the step's
// script in a real editor page, where every edit becomes the step's draft.
#include "DrawnFontSize.h"
#include "EditorPageScript.h"
#include "RunbookTestSupport.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/EditorHostView.h"
#include "files/editor/ui/EditorWebView.h"
#include "files/editor/ui/MonacoHost.h"
#include "runbooks/model/RunbookVocabulary.h"
#include "runbooks/ui/RunbookEditorTabChip.h"
#include "runbooks/ui/RunbookEditorTabsView.h"
#include "runbooks/ui/RunbookTitleBarTabStrip.h"
#include "window/Navigation.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// The scheme is declared before the application object exists.
const bool engineReady = [] {
    EditorWebView::prepareEngine();
    return true;
}();

struct TabsFixture {
    QTemporaryDir dir;
    SignalBatch batch;
    Navigation navigation{batch};
    RunbookProjectStore store{[this] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); }};
    RunbookWorkspaceState workspace;
    RunbookExplorerModel model{store, workspace, [](const QUuid &) { return RunbookExplorerModel::LiveWork::none; }};
    MonacoHostStore editors;
    RunbookProject project;
    QList<RunbookPipelineStep> steps{RunbookPipelineStep::make(u"check disk"_s, RunbookRuntime::bash, u"df -h\n"_s),
                                     RunbookPipelineStep::make(QString(), RunbookRuntime::helm, u"replicas: 2\n"_s)};

    explicit TabsFixture(std::optional<QString> firstTitle = std::nullopt)
    {
        if (firstTitle)
            steps[0].title = *firstTitle;
        project = *store.createProject(u"Disk cleanup"_s, QString(), RunbookCategory::custom, RunbookRiskLevel::safe,
                                       RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        RunbookPipeline pipeline;
        pipeline.steps = steps;
        if (!store.savePipeline(pipeline, project))
            qFatal("savePipeline failed");
        model.setActiveProject(project.id);
        navigation.setSelectedRunbookProjectId(project.id);
    }
};

QStringList chipTexts(const RunbookTitleBarTabStrip &strip)
{
    QStringList out;
    for (RunbookEditorTabChip *chip : strip.chips())
        out << chip->titleText() + (chip->isActive() ? u"*"_s : QString()) + (chip->isDirty() ? u"!"_s : QString());
    return out;
}

} // namespace

class RunbookEditorTabsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(engineReady); }

    // Each runtime's symbol and script extension on the tab and the bar, and the highlighting
    // its script is edited with; every step is its own document of the one pipeline-step editor.
    void eachRuntimeShowsItsSymbolExtensionAndLanguage_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("language");
        const QString code = u"chevron.left.forwardslash.chevron.right"_s;
        const auto row = [](const char *name, RunbookRuntime runtime, const QString &symbol, const char *extension,
                            EditorLanguage language) {
            QTest::newRow(name) << int(runtime) << symbol << QString::fromLatin1(extension) << int(language);
        };
        row("bash", RunbookRuntime::bash, u"terminal"_s, "sh", EditorLanguage::shell);
        row("python", RunbookRuntime::python, code, "py", EditorLanguage::python);
        row("powershell", RunbookRuntime::powershell, code, "ps1", EditorLanguage::shell);
        row("terraform", RunbookRuntime::terraform, u"cube.transparent"_s, "tf", EditorLanguage::terraform);
        row("ansible", RunbookRuntime::ansible, u"gearshape.2"_s, "yml", EditorLanguage::yaml);
        row("kubectl", RunbookRuntime::kubectl, u"puzzlepiece.extension"_s, "yaml", EditorLanguage::yaml);
        row("helm", RunbookRuntime::helm, u"helm"_s, "yaml", EditorLanguage::yaml);
        row("local", RunbookRuntime::local, u"terminal"_s, "sh", EditorLanguage::shell);
        row("go", RunbookRuntime::go, code, "go", EditorLanguage::go);
    }
    void eachRuntimeShowsItsSymbolExtensionAndLanguage()
    {
        QFETCH(int, raw);
        const auto runtime = RunbookRuntime(raw);
        QFETCH(QString, extension);
        QTEST(runtimeSymbolName(runtime), "symbol");
        QTEST(int(RunbookEditorTabsView::editorLanguage(runtime)), "language");
        const RunbookEditorTabChip chip(RunbookPipelineStep::make(u"step"_s, runtime, QString()), false, false, [] {},
                                        [] {});
        QCOMPARE(chip.titleText(), u"step."_s + extension);
        QCOMPARE(RunbookEditorTabsView::documentUri(QUuid(u"0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d"_s)),
                 u"obre-monaco://pipeline-step-0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D"_s);
    }

    // A chip wears the selected fill while active (hovered or not), the hovered fill while the
    // pointer is over it inactive, and no background otherwise.
    void chipFillFollowsActiveAndHover_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("active") << true << false << QColor(0x353535);
        QTest::newRow("active, hovered") << true << true << QColor(0x353535);
        QTest::newRow("hovered") << false << true << QColor(0x2A2D34);
        QTest::newRow("at rest") << false << false << QColor(Qt::transparent);
    }

    void chipFillFollowsActiveAndHover()
    {
        QFETCH(bool, active);
        QFETCH(bool, hovered);
        QFETCH(QColor, fill);
        RunbookEditorTabChip chip(RunbookPipelineStep::make(u"check disk"_s, RunbookRuntime::bash, u"df -h\n"_s),
                                  active, false, [] {}, [] {});
        chip.resize(160, 32);
        if (hovered) {
            QEnterEvent enter(QPointF(80, 16), QPointF(80, 16), QPointF(80, 16));
            QCoreApplication::sendEvent(&chip, &enter);
        }
        QImage image(chip.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        chip.render(&image, QPoint(), QRegion(), QWidget::RenderFlags()); // the chip alone, not its labels
        QCOMPARE(image.pixelColor(80, 16), fill);
        // The window's chip outline: its sides stand on the chip's own edges.
        QCOMPARE(image.pixelColor(1, 16), fill);
        QCOMPARE(image.pixelColor(158, 16), fill);
        // The title and its extension at 13, the title semibold only on the active tab.
        int seen = 0;
        for (QLabel *label : chip.findChildren<QLabel *>()) {
            if (label->text() != u"check disk" && label->text() != u".sh")
                continue;
            ++seen;
            QCOMPARE(label->font().pixelSize(), 13);
            if (label->text() == u"check disk")
                QCOMPARE(label->font().weight(), active ? QFont::DemiBold : QFont::Normal);
        }
        QCOMPARE(seen, 2);
    }

    void placeholderWithoutAnActiveStep()
    {
        TabsFixture f;
        RunbookEditorTabsView view(f.model, f.editors);
        view.resize(700, 400);
        view.show();
        QVERIFY(!view.breadcrumb()->isVisible());
        const auto texts = view.findChildren<QLabel *>();
        // The title at 13 semibold over the message at 11.
        QVERIFY(std::ranges::any_of(texts, [](QLabel *l) {
            return l->isVisible() && l->text() == u"No step open" && l->font().pixelSize() == 13
                && l->font().weight() == QFont::DemiBold;
        }));
        QVERIFY(std::ranges::any_of(texts, [](QLabel *l) {
            return l->isVisible() && l->text() == u"Click a step in the Explorer to edit it."
                && l->font().pixelSize() == 11;
        }));
        saveShot(view, u"runbook-editor-empty"_s);
    }

    // A click selects, a middle click closes; a tab with an unsaved draft closes at once too,
    // its draft kept for when the step is opened again.
    void chipsSelectAndClose()
    {
        TabsFixture f;
        RunbookTitleBarTabStrip strip(f.navigation, f.workspace, f.store);
        strip.resize(700, 40);
        strip.show();
        QVERIFY(strip.chips().isEmpty());
        f.workspace.openStep(f.steps[0].id);
        f.workspace.openStep(f.steps[1].id);
        QTRY_COMPARE(chipTexts(strip), (QStringList{u"check disk.sh"_s, u"Untitled.yaml*"_s}));

        QTest::mouseClick(strip.chips()[0], Qt::LeftButton, {}, QPoint(40, 20));
        QTRY_COMPARE(chipTexts(strip), (QStringList{u"check disk.sh*"_s, u"Untitled.yaml"_s}));

        f.workspace.setStepDraft(f.steps[0].id, u"df -h /var\n"_s);
        QTRY_COMPARE(chipTexts(strip), (QStringList{u"check disk.sh*!"_s, u"Untitled.yaml"_s}));
        QCOMPARE(strip.chips()[0]->closeButton()->property("mark").toString(), u"unsaved"_s);
        // The mark is the control's whole label: no tooltip of its own.
        QVERIFY(strip.chips()[0]->closeButton()->toolTip().isEmpty());
        // The pointer over the close control trades the amber dot for the close mark, and back.
        QEnterEvent overClose(QPointF(7, 7), QPointF(7, 7), QPointF(7, 7));
        QCoreApplication::sendEvent(strip.chips()[0]->closeButton(), &overClose);
        QCOMPARE(strip.chips()[0]->closeButton()->property("mark").toString(), u"close"_s);
        QEvent offClose(QEvent::Leave);
        QCoreApplication::sendEvent(strip.chips()[0]->closeButton(), &offClose);
        QCOMPARE(strip.chips()[0]->closeButton()->property("mark").toString(), u"unsaved"_s);
        QCoreApplication::sendPostedEvents();
        saveShot(strip, u"runbook-editor-tabs-dirty"_s);

        QTest::mouseClick(strip.chips()[0], Qt::MiddleButton, {}, QPoint(40, 20));
        QTRY_COMPARE(chipTexts(strip), QStringList{u"Untitled.yaml*"_s});
        QCOMPARE(f.workspace.stepDrafts().value(f.steps[0].id), u"df -h /var\n"_s);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        f.workspace.openStep(f.steps[0].id);
        QTRY_COMPARE(chipTexts(strip), (QStringList{u"Untitled.yaml"_s, u"check disk.sh*!"_s}));

        // The close control closes as well, by a click or a middle click.
        QTest::mouseClick(strip.chips()[1]->closeButton(), Qt::LeftButton);
        QTRY_COMPARE(chipTexts(strip), QStringList{u"Untitled.yaml*"_s});
        QTest::mouseClick(strip.chips()[0]->closeButton(), Qt::MiddleButton);
        QTRY_VERIFY(strip.chips().isEmpty());
    }

    // A long title is cut with "…" inside the 260-point tab, its extension still whole beside
    // it; a short one keeps its text in a tab 170 wide.
    void longTitlesAreCutWithinTheTab()
    {
        const RunbookPipelineStep step = RunbookPipelineStep::make(
            u"rotate the nightly logs of every web server"_s, RunbookRuntime::bash, QString());
        RunbookEditorTabChip chip(step, true, false, [] {}, [] {});
        chip.resize(chip.sizeHint());
        chip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chip));
        QCOMPARE(chip.width(), 260);
        QCOMPARE(chip.titleText(), u"rotate the nightly logs of every web server.sh"_s);
        QLabel *title = nullptr;
        QLabel *extension = nullptr;
        for (QLabel *label : chip.findChildren<QLabel *>()) {
            if (label->text() == u".sh"_s)
                extension = label;
            else if (label->text().startsWith(u"rotate"_s))
                title = label;
        }
        QVERIFY(title && extension);
        QVERIFY2(title->text().endsWith(u'\u2026'), qPrintable(title->text()));
        QVERIFY(title->geometry().right() < extension->geometry().left());
        QVERIFY(extension->geometry().right() < chip.closeButton()->geometry().left());
        // The title takes what the tab leaves it, not a share fixed beforehand.
        QVERIFY2(title->width() > 150, qPrintable(QString::number(title->width())));
        saveShot(chip, u"runbook-editor-tab-long-title"_s);

        RunbookEditorTabChip shortChip(RunbookPipelineStep::make(u"df"_s, RunbookRuntime::bash, QString()), false,
                                       false, [] {}, [] {});
        QCOMPARE(shortChip.sizeHint().width(), 170);
    }

    // Only the selected project's steps that its pipeline has get a chip; a pipeline that does
    // not read, or no selected project, leaves the strip empty.
    void chipsFollowTheSelectedProjectsPipeline()
    {
        TabsFixture f;
        RunbookTitleBarTabStrip strip(f.navigation, f.workspace, f.store);
        strip.show();
        f.workspace.openStep(f.steps[1].id);
        f.workspace.openStep(QUuid::createUuid()); // no such step
        f.workspace.openStep(f.steps[0].id);
        QTRY_COMPARE(chipTexts(strip), (QStringList{u"Untitled.yaml"_s, u"check disk.sh*"_s}));
        QVERIFY(strip.sizeHint().width() >= 2 * 170);

        f.navigation.setSelectedRunbookProjectId(std::nullopt);
        QTRY_VERIFY(strip.chips().isEmpty());
        QCOMPARE(strip.sizeHint().width(), 0);

        QFile pipeline(f.project.filePath(RunbookProjectStore::pipelineFileName));
        QVERIFY(pipeline.open(QIODevice::WriteOnly | QIODevice::Truncate));
        pipeline.write("{ not json");
        pipeline.close();
        f.navigation.setSelectedRunbookProjectId(f.project.id);
        QTest::qWait(20);
        QVERIFY(strip.chips().isEmpty());
    }

    // Typing in the page makes a draft and the dirty mark; typing back the saved text keeps a
    // draft that is no longer dirty; the saved script is never written from here.
    // A title longer than the bar is cut with "…" and the extension stays in sight; the bar
    // never asks the window for the whole title's width.
    void breadcrumbCutsALongTitle()
    {
        TabsFixture f(u"rotate the nightly logs of every web server in the shop and then check the disks"_s);
        RunbookEditorTabsView view(f.model, f.editors);
        view.resize(420, 300);
        view.show();
        f.workspace.openStep(f.steps[0].id);
        QTRY_VERIFY(view.breadcrumb()->findChild<QLabel *>(u"breadcrumbTitle"_s));
        QCoreApplication::sendPostedEvents();
        QVERIFY2(view.breadcrumb()->minimumSizeHint().width() < 420,
                 qPrintable(QString::number(view.breadcrumb()->minimumSizeHint().width())));
        QCOMPARE(view.width(), 420);
        const QLabel *title = view.breadcrumb()->findChild<QLabel *>(u"breadcrumbTitle"_s);
        QVERIFY2(title->text().endsWith(u'\u2026'), qPrintable(title->text()));
        const QLabel *extension = nullptr;
        for (const QLabel *label : view.breadcrumb()->findChildren<QLabel *>())
            if (label->text() == u".sh"_s)
                extension = label;
        QVERIFY(extension);
        QVERIFY(extension->geometry().right() <= view.breadcrumb()->width() - 12);
        // The project's name, short enough, stays whole.
        bool projectWhole = false;
        for (const QLabel *label : view.breadcrumb()->findChildren<QLabel *>())
            projectWhole |= label->text() == u"Disk cleanup"_s;
        QVERIFY(projectWhole);
        saveShot(view, u"runbook-editor-breadcrumb-long-title"_s);
    }

    // The breadcrumb is built again only when what it names moves: a run's output leaves it.
    void breadcrumbFollowsOnlyWhatItNames()
    {
        TabsFixture f;
        RunbookEditorTabsView view(f.model, f.editors);
        view.resize(900, 500);
        view.show();
        const auto title = [&] { return view.breadcrumb()->findChild<QLabel *>(u"breadcrumbTitle"_s); };
        f.workspace.openStep(f.steps[0].id);
        QTRY_VERIFY(title());
        const QPointer<QLabel> shown = title();
        f.workspace.appendTerminalLines({{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), u"step 1 on db"_s}});
        QCoreApplication::sendPostedEvents();
        QTest::qWait(0);
        QVERIFY(shown && title() == shown);
        // Its texts at 11.5; the bar 26 high on "#191A1B" with a rule of half a point of
        // "#34373F" along its bottom edge: at one pixel to the point, a pixel at half strength.
        for (QLabel *label : view.breadcrumb()->findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue;
            const qreal pixels = drawnPixelSize(*label);
            QVERIFY2(std::abs(pixels - 11.5) < 0.01, qPrintable(label->text() + u" at "_s + QString::number(pixels)));
        }
        QCOMPARE(view.breadcrumb()->height(), 26);
        const QImage bar = view.grab(QRect(0, 0, view.width(), 28)).toImage();
        const int x = view.width() - 20;
        QCOMPARE(bar.pixelColor(x, 24), QColor(u"#191A1B"_s));
        const QColor rule = bar.pixelColor(x, 25);
        const QColor half((0x19 + 0x34) / 2, (0x1A + 0x37) / 2, (0x1B + 0x3F) / 2);
        QVERIFY2(std::abs(rule.red() - half.red()) <= 1 && std::abs(rule.blue() - half.blue()) <= 1, qPrintable(rule.name()));
        QVERIFY(bar.pixelColor(x, 26) != QColor(u"#34373F"_s));
        f.workspace.openStep(f.steps[1].id);
        QTRY_COMPARE(title()->text(), u"Untitled"_s);
    }

    void editsThroughThePageBecomeDrafts()
    {
        TabsFixture f;
        RunbookEditorTabsView view(f.model, f.editors);
        QSignalSpy ready(view.editor(), &EditorHostView::ready);
        view.resize(900, 500);
        view.show();
        f.workspace.openStep(f.steps[0].id);
        QVERIFY(QTest::qWaitFor([&] { return !ready.isEmpty(); }, editorPageDeadline));
        QWebEnginePage *page = view.editor()->host().webView()->page();
        QTRY_COMPARE_WITH_TIMEOUT(
            runEditorScript(page, u"monaco.editor.getEditors()[0].getModel().getValue()"_s).toString(), u"df -h\n"_s, editorPageDeadline);
        QCOMPARE(runEditorScript(page, u"monaco.editor.getEditors()[0].getModel().getLanguageId()"_s).toString(), u"shell"_s);
        // Each step is a document of its own in the one page, named by its id in capitals.
        QCOMPARE(view.editor()->document().uri,
                 u"obre-monaco://pipeline-step-"_s + f.steps[0].id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(view.breadcrumb()->isVisible());
        QCOMPARE(view.breadcrumb()->findChild<QLabel *>(u"breadcrumbTitle"_s)->text(), u"check disk"_s);

        runEditorScript(page, u"monaco.editor.getEditors()[0].executeEdits('test',"
                         "[{range: new monaco.Range(1,1,1,1), text: 'sync\\n'}]); true"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.workspace.stepDrafts().value(f.steps[0].id), u"sync\ndf -h\n"_s, editorPageDeadline);
        QVERIFY(f.workspace.hasUnsavedDraft(f.steps[0].id, *f.store.loadPipeline(f.project)));
        QCOMPARE(f.store.loadPipeline(f.project)->steps[0].script, u"df -h\n"_s);
        saveShot(view, u"runbook-editor-draft"_s);

        runEditorScript(page, u"monaco.editor.getEditors()[0].getModel().setValue('df -h\\n'); true"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.workspace.stepDrafts().value(f.steps[0].id), u"df -h\n"_s, editorPageDeadline);
        QVERIFY(!f.workspace.hasUnsavedDraft(f.steps[0].id, *f.store.loadPipeline(f.project)));

        // Another step takes the same page with its own text; the first step's draft stays.
        f.workspace.openStep(f.steps[1].id);
        QTRY_COMPARE_WITH_TIMEOUT(
            runEditorScript(page, u"monaco.editor.getEditors()[0].getModel().getValue()"_s).toString(), u"replicas: 2\n"_s, editorPageDeadline);
        QCOMPARE(f.workspace.stepDrafts().value(f.steps[0].id), u"df -h\n"_s);
    }
};

OBRE_TEST(RunbookEditorTabsTest)

#include "RunbookEditorTabsTest.moc"
