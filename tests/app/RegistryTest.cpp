#include "AppTestSupport.h"
#include "TestRegistry.h"

#include "app/TabStripRules.h"
#include "app/WorkspaceBreadcrumbs.h"
#include "app/WorkspaceLayers.h"
#include "app/ui/ContentView.h"
#include "modules/SidebarSections.h"
#include "modules/TabKinds.h"
#include "modules/ui/NeighbourPlaceholder.h"
#include "modules/ui/ViewRegistry.h"
#include "platform/ui/Symbols.h"
#include "web/ui/WebModule.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace obre;

// The tab kinds and sidebar sections the window loops over.
class RegistryTest : public QObject {
    Q_OBJECT
    // Words for the user, never a class name: "Monitoring is not available yet."
    static bool isHumanSentence(const QString &text)
    {
        static const QRegularExpression className(QStringLiteral("[a-z][A-Z]"));
        return text.endsWith(QLatin1String(" not available yet.")) && !text.contains(className)
            && !text.startsWith(QLatin1String("This view"));
    }

private slots:
    void everyTabKindIsRegisteredOnceWithItsView()
    {
        const auto window = apptest::makeContentView();
        const TabKindRegistry &kinds = TabKindRegistry::builtIn();
        QCOMPARE(kinds.all().size(), qsizetype(allTabKinds.size()));
        const QStringList symbols = Symbols::knownNames();
        for (TabKind kind : allTabKinds) {
            const TabKindDescriptor *descriptor = kinds.find(kind);
            QVERIFY2(descriptor, qPrintable(toRaw(kind)));
            QVERIFY(!descriptor->title.isEmpty());
            QVERIFY2(symbols.contains(descriptor->icon), qPrintable(descriptor->icon));
            QVERIFY(!kinds.kindsPlacedIn(descriptor->placement).isEmpty());
            // The model's own question about file browsers agrees with how the kind opens.
            QCOMPARE(descriptor->browsesFiles(), isFileBrowser(kind));

            WorkspaceTab tab = WorkspaceTab::make(QUuid::createUuid(), Session(), kind);
            tab.session.name = QStringLiteral("db-1");
            // Its chip and breadcrumbs: symbols the program draws; the selected tab's crumb last.
            QVERIFY2(!Symbols::resourcePath(tabSymbol(tab)).isEmpty(), qPrintable(tabSymbol(tab)));
            if (descriptor->breadcrumbs) {
                const QList<WorkspaceBreadcrumbItem> crumbs = descriptor->breadcrumbs(tab, [](const Session &s, bool last) { return sessionCrumb(s, last); });
                QVERIFY(crumbs.size() >= 2);
                for (const WorkspaceBreadcrumbItem &crumb : crumbs)
                    QVERIFY2(!crumb.icon || !Symbols::resourcePath(*crumb.icon).isEmpty(),
                             qPrintable(crumb.icon.value_or(QString())));
            }

            // Every kind but the terminal (the terminal stack's panes) has a view to make.
            if (descriptor->placement == TabPlacement::terminalStack)
                continue;
            // Views are made inside a window's content, whose model gives them their services.
            QWidget parent(window.get());
            QWidget *made = ViewRegistry::builtIn().makeTabView(tab, &parent);
            QVERIFY2(made, qPrintable(toRaw(kind)));
            QCOMPARE(made->parentWidget(), &parent);
            // The files workspace is built; each pane holds its browser, built (named as its
            // view) or still a placeholder.
            if (descriptor->paneView) {
                const QString name = viewName(*descriptor->paneView);
                auto *placeholder = made->findChild<NeighbourPlaceholder *>();
                QVERIFY2(made->findChild<QWidget *>(name) || (placeholder && placeholder->viewName() == name),
                         qPrintable(name));
            }
            // A built view stands under its own class name, a placeholder too; it says in words
            // that the view is not there yet.
            if (auto *view = qobject_cast<NeighbourPlaceholder *>(made)) {
                QCOMPARE(view->viewName(), viewName(descriptor->view));
                QVERIFY2(isHumanSentence(view->sentence()), qPrintable(view->sentence()));
            } else
                QCOMPARE(made->objectName(), viewName(descriptor->view));
        }

        // A kind registers once: a second registration changes nothing.
        TabKindRegistry registry;
        QVERIFY(registry.add(webTabKind()));
        TabKindDescriptor again = webTabKind();
        again.title = QStringLiteral("Other");
        QVERIFY(!registry.add(again));
        QCOMPARE(registry.of(TabKind::web).title, webTabKind().title);
        QCOMPARE(registry.find(TabKind::rdp), nullptr);
    }

    // Views that act on a window's model are not made outside a window, with or without a parent.
    void windowViewsAreNotMadeOutsideAWindow()
    {
        QWidget orphan;
        for (const ViewKey key : {ViewKey::sessionListPanel, ViewKey::sharedSSHHostsSection, ViewKey::globalSearchModal,
                                  ViewKey::chromeTabStrip}) {
            QCOMPARE(ViewRegistry::builtIn().make(key, nullptr, &orphan), nullptr);
            QCOMPARE(ViewRegistry::builtIn().make(key, nullptr, nullptr), nullptr);
        }
    }

    void everySectionIsRegisteredOnceAndHasContent()
    {
        const SidebarSectionRegistry &sections = SidebarSectionRegistry::builtIn();
        QCOMPARE(sections.all().size(), qsizetype(allSidebarSections.size()));
        const QStringList symbols = Symbols::knownNames();
        QSet<QString> titles;
        for (SidebarSection section : allSidebarSections) {
            const SidebarSectionDescriptor *descriptor = sections.find(section);
            QVERIFY2(descriptor, qPrintable(toRaw(section)));
            QVERIFY(!descriptor->title.isEmpty());
            titles.insert(descriptor->title);
            QVERIFY2(symbols.contains(descriptor->icon), qPrintable(descriptor->icon));
            for (ViewKey view : descriptor->sidebarViews) {
                QVERIFY2(ViewRegistry::builtIn().contains(view), qPrintable(viewName(view)));
                if (ViewRegistry::builtIn().hasContent(view))
                    continue; // a built view needs its window
                QWidget parent;
                auto *placeholder =
                    qobject_cast<NeighbourPlaceholder *>(ViewRegistry::builtIn().make(view, nullptr, &parent));
                QVERIFY2(placeholder && isHumanSentence(placeholder->sentence()), qPrintable(viewName(view)));
            }

            // With no tab open, the section still shows something: its sidebar, its own
            // workspace content or the session tabs' layers.
            WorkspaceInputs in;
            in.section = section;
            const WorkspaceLayers layers = workspaceLayers(in);
            QVERIFY2(!descriptor->sidebarViews.isEmpty() || layers.sectionContent != SectionContent::none
                         || layers.terminalLayer,
                     qPrintable(toRaw(section)));
            QCOMPARE(layers.terminalLayer, descriptor->showsSessionTabs);
        }
        QCOMPARE(titles.size(), qsizetype(allSidebarSections.size()));

        SidebarSectionRegistry registry;
        QVERIFY(registry.add(sections.of(SidebarSection::issues)));
        QVERIFY(!registry.add(sections.of(SidebarSection::issues)));
    }

    // The workspace content a section puts on top: one view each, made by the view registry;
    // the cluster workspace and remote desktop are their tab kinds' views.
    void everySectionContentHasItsView()
    {
        const auto window = apptest::makeContentView();
        QVERIFY(!sectionContentView(SectionContent::none));
        QSet<QString> names;
        for (SectionContent content : allSectionContents) {
            if (content == SectionContent::none)
                continue;
            const std::optional<ViewKey> key = sectionContentView(content);
            QVERIFY2(key, qPrintable(toRaw(content)));
            const QString name = viewName(*key);
            names.insert(name);
            QWidget parent(window.get());
            QWidget *made = ViewRegistry::builtIn().make(*key, nullptr, &parent);
            QVERIFY2(made, qPrintable(name));
            QCOMPARE(made->parentWidget(), &parent);
            QCOMPARE(made->objectName(), name);
            if (auto *placeholder = qobject_cast<NeighbourPlaceholder *>(made))
                QVERIFY2(isHumanSentence(placeholder->sentence()), qPrintable(name));
        }
        QCOMPARE(names.size(), qsizetype(allSectionContents.size() - 1));

        // The files placeholder's hint shows all its wrapped lines in the workspace.
        QWidget workspace;
        workspace.resize(640, 600);
        QWidget *files =
            ViewRegistry::builtIn().make(*sectionContentView(SectionContent::filesPlaceholder), nullptr, &workspace);
        files->setGeometry(workspace.rect());
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
        const auto labels = files->findChildren<QLabel *>();
        const auto hint = std::find_if(labels.cbegin(), labels.cend(), [](QLabel *l) { return l->wordWrap(); });
        QVERIFY(hint != labels.cend());
        QVERIFY2((*hint)->height() >= (*hint)->heightForWidth((*hint)->width()),
                 qPrintable(QString::number((*hint)->height())));
        const TabKindRegistry &kinds = TabKindRegistry::builtIn();
        for (TabKind kind : kinds.kindsPlacedIn(TabPlacement::clusterWorkspace))
            QCOMPARE(std::optional(kinds.of(kind).view), sectionContentView(SectionContent::clusterWorkspace));
        for (TabKind kind : kinds.kindsPlacedIn(TabPlacement::rdpSession))
            QCOMPARE(std::optional(kinds.of(kind).view), sectionContentView(SectionContent::rdpSession));
    }

    // Views go by key: every key but the terminal stack's own makes a view named after it (a
    // view not built yet says so in words), each name is taken once, and a key registers once.
    void everyViewKeyMakesItsView()
    {
        QSet<QString> names;
        for (ViewKey key : allViewKeys) {
            names.insert(viewName(key));
            const bool terminalPane = key == TabKindRegistry::builtIn().of(TabKind::terminal).view;
            QCOMPARE(ViewRegistry::builtIn().contains(key), !terminalPane);
            if (terminalPane || ViewRegistry::builtIn().hasContent(key))
                continue;
            QWidget parent;
            auto *placeholder =
                qobject_cast<NeighbourPlaceholder *>(ViewRegistry::builtIn().make(key, nullptr, &parent));
            QVERIFY2(placeholder && isHumanSentence(placeholder->sentence()), qPrintable(viewName(key)));
            QCOMPARE(placeholder->viewName(), viewName(key));
        }
        QCOMPARE(names.size(), qsizetype(allViewKeys.size()));
        QWidget parent;
        QCOMPARE(ViewRegistry::builtIn().make(ViewKey::terminalTab, nullptr, &parent), nullptr);

        ViewRegistry registry;
        QVERIFY(!registry.contains(ViewKey::issuesMain));
        QCOMPARE(registry.make(ViewKey::issuesMain, nullptr, &parent), nullptr);
        QVERIFY(!registry.add(ViewKey::issuesMain, nullptr));
        QVERIFY(registry.add(ViewKey::issuesMain, [](const WorkspaceTab *, QWidget *p) { return new QWidget(p); }));
        QVERIFY(!registry.add(ViewKey::issuesMain, [](const WorkspaceTab *, QWidget *) { return nullptr; }));
        std::unique_ptr<QWidget> made(registry.make(ViewKey::issuesMain, nullptr, nullptr));
        QVERIFY(made);
        // A placeholder takes no room and never replaces a built view.
        QVERIFY(!registry.addPlaceholder(ViewKey::issuesMain));
        QVERIFY(registry.hasContent(ViewKey::issuesMain));
        QVERIFY(registry.addPlaceholder(ViewKey::historyMain));
        QVERIFY(registry.contains(ViewKey::historyMain));
        QVERIFY(!registry.hasContent(ViewKey::historyMain));
    }
};

OBRE_TEST(RegistryTest)
#include "RegistryTest.moc"
