/*
 * Checks how a ConfigMap is shown in the cluster inspector, from the content the registry builds
 * up to clicks in a live workspace view. Some tests build that content from a hand-made map and
 * draw it in a bare panel or row, with no key memory and no editor. Others queue maps in the
 * store, flush them, open one by id and then read the key rows, the preview footer and the
 * remembered key, which have to agree. Whatever the view updates later is polled up to a time
 * limit, so the order of act, wait and compare matters in those tests.
 */
#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/EditorHostView.h"
#include "files/editor/ui/EditorWebView.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"
#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/ConfigMapKeyRow.h"
#include "kubernetes/ui/inspector/ConfigMapPreview.h"
#include "kubernetes/ui/inspector/InspChips.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspShapes.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/K8sNavLinks.h"
#include "kubernetes/workspace/ConfigMapInspectorState.h"
#include "kubernetes/workspace/ConfigMapLanguage.h"

#include <QAction>
#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// The editor's scheme is declared before the application object exists.
const bool engineReady = [] {
    // As the initializer of a namespace-scope constant, this runs during static initialization,
    // ahead of the application object. Tests that show a real editor assert the flag first.
    EditorWebView::prepareEngine();
    return true;
}();

// The values are chosen for the exact sizes the tests expect: 8, 9 and 5 characters of data and 12
// of binary text. The keys mix upper and lower case so that the sort order shows.
kube::ConfigMap settingsMap()
{
    kube::ConfigMap map;
    map.metadata = kube::ObjectMeta();
    map.metadata->name = u"web-config"_s;
    map.metadata->namespaceName = u"shop"_s;
    map.metadata->uid = u"uid-web-config"_s;
    map.data = kube::Labels{{u"settings.json"_s, u"{\"a\": 1}"_s},
                            {u"app.conf"_s, u"a: 1\nb: 2"_s},
                            {u"Banner"_s, u"hello"_s}};
    map.binaryData = kube::Labels{{u"logo.png"_s, u"iVBORw0KGgo="_s}};
    return map;
}

// The uid is derived from the name, so maps with different names get separate entries in the key
// memory: "twin" becomes "uid-twin".
kube::ConfigMap mapOf(const QString &name, kube::Labels data, kube::Labels binary = {})
{
    kube::ConfigMap map;
    map.metadata = kube::ObjectMeta();
    map.metadata->name = name;
    map.metadata->namespaceName = u"shop"_s;
    map.metadata->uid = u"uid-"_s + name;
    map.data = std::move(data);
    map.binaryData = std::move(binary);
    return map;
}

// The drawn key rows: "name=badge · size", with "*" after a selected one.
QStringList keyRows(const QWidget *body)
{
    // Rows come in the order of the widget tree, which the tests compare as the drawn order. A
    // selected row of two lines reads "app.conf=yaml · 9 chars · 2 lines*".
    QStringList rows;
    for (const ConfigMapKeyRow *row : body->findChildren<ConfigMapKeyRow *>())
        rows << row->keyName() + u'=' + row->badge()->text() + u" · "_s + row->size()->text() +
                (row->isSelected() ? u"*"_s : QString());
    return rows;
}

// Gives the first row with that key, or null when there is none. Tests look the row up again after
// each change instead of keeping the pointer, since a redraw may replace it.
ConfigMapKeyRow *keyRow(const QWidget *body, const QString &key)
{
    for (ConfigMapKeyRow *row : body->findChildren<ConfigMapKeyRow *>())
        if (row->keyName() == key)
            return row;
    return nullptr;
}

// A workspace whose inspector remembers keys and previews them in a real editor page.
struct PreviewWorkspace {
    WorkspaceFixture f;
    ConfigMapInspectorState keys;
    MonacoHostStore editors;

    // The maps are queued and flushed before the view is built, so that inspect() can open any of
    // them by id straight away.
    PreviewWorkspace(const QList<kube::ConfigMap> &maps)
    {
        for (const kube::ConfigMap &map : maps)
            f.store.queueUpsert(f.record.id, map);
        f.store.flushQueuedChanges();
        KubernetesClusterWorkspaceView::Services services = f.services();
        // These two services are what set this view apart from one opened with f.open(): the first
        // remembers the chosen key per uid, the second supplies the editor in the preview footer.
        services.configMapKeys = &keys;
        services.editorHosts = &editors;
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, std::move(services));
        f.view->resize(1200, 900);
        f.view->show();
    }
    InspectorPanel *panel() const { return f.view->inspectorPane()->panel(); }
    ConfigMapPreview *preview() const
    {
        // Searched anew on each call, because opening another object can replace the panel and its
        // footer. Null while there is no panel or no footer.
        return panel() && panel()->footer() ? panel()->footer()->findChild<ConfigMapPreview *>() : nullptr;
    }
    void inspect(const kube::ConfigMap &map) { f.view->openInInspector(K8sResource::configMaps, map.id()); }
    void shot(const QString &name)
    {
        // The panels and headers replaced go first, and the new ones are laid out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // This second pass delivers the remaining posted events, such as layout requests. Deferred
        // deletions were asked for by type above, because a general pass can hold them back
        // outside an event loop.
        QCoreApplication::sendPostedEvents();
        saveShot(*f.view->inspectorPane(), name);
    }
    QString selected(const kube::ConfigMap &map) const
    {
        // Reads the memory, not the rows, so a test can tell a key that is remembered from one
        // that is merely shown. The map must have metadata; "(none)" stands for no entry.
        return keys.selectedKey(map.metadata->uid.value_or(QString())).value_or(u"(none)"_s);
    }
};

} // namespace

// The ConfigMap inspector: its keys with their kind and size, and its Delete asked of the
// action service.
class ConfigMapInspectorTest : public QObject {
    Q_OBJECT

private slots:
    // Works on the registry's content directly, with a default context, so no workspace or store
    // is involved.
    void keysAndHeader()
    {
        const kube::ConfigMap map = settingsMap();
        K8sInspectorContext context;
        const InspectorContent content = K8sInspectorRegistry::builtIn().find(K8sResource::configMaps)->content(&map, context);
        QCOMPARE(content.header.title, u"ConfigMap: web-config"_s);
        QCOMPARE(content.header.subtitle, u"shop"_s);
        QStringList actions;
        // Each action is flattened to "id/icon", which checks ids, icons and order in one
        // comparison. Delete must stay last, as the delete test picks it with last().
        for (const InspectorAction &action : content.header.actions)
            actions << action.id + u'/' + action.icon.value_or(QString());
        QCOMPARE(actions, (QStringList{u"yaml/doc.text"_s, u"delete/trash"_s}));
        // Delete carries no handler of its own, so it has to be run through runInspectorAction
        // with the action service.
        QVERIFY(!content.header.actions.last().handler);
        QCOMPARE(content.header.actions.last().title, u"Delete"_s);

        QStringList titles;
        // Blocks are a variant; kinds other than section titles and event queries are passed over,
        // so adding such a block does not break this comparison.
        for (const InspBlock &block : content.blocks) {
            if (const auto *title = std::get_if<InspSectionTitle>(&block))
                titles << title->title;
            else if (const auto *events = std::get_if<InspEventsQuery>(&block))
                titles << u"events:"_s + events->kind + u'/' + events->name;
        }
        QCOMPARE(titles, (QStringList{u"PROPERTIES"_s, u"DATA"_s, u"BINARY DATA"_s, u"events:ConfigMap/web-config"_s}));
        // Keys in code-point order (upper case first), each with its guessed kind; with no
        // memory of keys the first data key is shown.
        InspectorPanel panel({});
        panel.show(content, false);
        // The binary size counts the characters of the stored base64 text, not the bytes it
        // encodes. The line count appears for the two-line value and is left out for the
        // single-line ones.
        QCOMPARE(keyRows(panel.body()),
                 (QStringList{u"Banner=text · 5 chars*"_s, u"app.conf=yaml · 9 chars · 2 lines"_s,
                              u"settings.json=json · 8 chars"_s, u"logo.png=binary · 12 chars"_s}));
        // No editor host store: the footer draws the empty preview only.
        auto *preview = panel.footer()->findChild<ConfigMapPreview *>();
        QVERIFY(preview && !preview->editor());
        // The footer keeps its fixed height even without an editor.
        QCOMPARE(preview->height(), ConfigMapPreview::previewHeight);

        // With no metadata at all the content must still build: the name is left empty and the
        // namespace falls back to "default".
        const kube::ConfigMap bare;
        const InspectorContent empty = K8sInspectorRegistry::builtIn().find(K8sResource::configMaps)->content(&bare, context);
        QCOMPARE(empty.header.title, u"ConfigMap: "_s);
        QCOMPARE(empty.header.subtitle, u"default"_s);
    }

    // Answers the confirmation with no, then checks that the refusal comes back as an error and
    // that the question named the object.
    void deleteIsConfirmedNamingTheObject()
    {
        ServedCluster served;
        WorkspaceFixture f;
        FixtureActions actions(f.store, [&served] { return served.client.get(); });
        actions.confirmAnswer = false;
        const kube::ConfigMap map = settingsMap();
        K8sInspectorContext context;
        context.clusterId = f.record.id;
        const InspectorContent content = K8sInspectorRegistry::builtIn().find(K8sResource::configMaps)->content(&map, context);
        std::optional<K8sActionResult> outcome;
        // The return value says that the action was taken up; the result arrives later through the
        // callback, hence the wait on outcome before its error is read.
        QVERIFY(runInspectorAction(content.header.actions.last(), &actions.service,
                                   [&outcome](const K8sActionResult &result) { outcome = result; }));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), hang);
        QCOMPARE(outcome->error().kind, K8sActionError::Kind::notConfirmed);
        // Exactly one question is expected, so a repeated prompt would fail here as well.
        QCOMPARE(actions.asked.size(), 1);
        QVERIFY(actions.asked.first().contains(u"web-config"_s));
    }

    // Keys sort code point by code point after canonical composition: a decomposed é sorts as
    // the é it composes to, after f; a character beyond the 16-bit range after every one in it.
    void keyOrder_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("order");
        // Z is code point 90 and a is 97, so a case-blind or locale-aware sort would give the
        // opposite order.
        QTest::newRow("capitals first") << QStringList{u"alpha"_s, u"Zeta"_s} << QStringList{u"Zeta"_s, u"alpha"_s};
        // Left decomposed, the key would start with e (U+0065) and sort before f (U+0066).
        // Composed it is U+00E9, which comes after. The expected list still holds the decomposed
        // spelling, so composition serves the comparison and does not alter the key.
        QTest::newRow("composed before compared")
            << QStringList{u"e\u0301"_s, u"f"_s} << QStringList{u"f"_s, u"e\u0301"_s};
        // In UTF-16 the first key starts with the surrogate D83D, which is below FF21, so
        // comparing units would put it first. By code point 1F600 is above FF21.
        QTest::newRow("code points, not 16-bit units")
            << QStringList{u"\U0001F600"_s, u"\uFF21"_s} << QStringList{u"\uFF21"_s, u"\U0001F600"_s};
    }
    void keyOrder()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, order);
        kube::Labels data;
        for (const QString &key : keys)
            data.insert(key, u"v"_s);
        // The same pairs serve as data and binary data, so one expected order covers both.
        const kube::ConfigMap map = mapOf(u"ordered"_s, data, data);
        for (const bool binary : {false, true}) {
            QStringList sorted;
            for (const auto &[key, value] : configMapPairs(map, binary))
                sorted << key;
            QCOMPARE(sorted, order);
        }
        // The key shown by default must follow the same order as the rows, or the panel would
        // start on a row other than the top one.
        QCOMPARE(ConfigMapInspectorState().keyToShow(map, QString()), order.first());
        K8sInspectorContext context;
        InspectorPanel panel({});
        panel.show(K8sInspectorRegistry::builtIn().find(K8sResource::configMaps)->content(&map, context), false);
        QStringList rows;
        for (const ConfigMapKeyRow *row : panel.body()->findChildren<ConfigMapKeyRow *>())
            rows << row->keyName();
        // The data rows come first and the binary rows after them, hence the expected order twice
        // over.
        QCOMPARE(rows, order + order);
    }

    // A selected key is marked by a bar 2 wide, 4 clear of the row's top and bottom.
    void selectedKeyBar()
    {
        ConfigMapKeyRow row(u"app.yaml"_s, u"a: 1"_s, false, true, {});
        row.resize(360, 30);
        QImage drawn(QSize(360, 30), QImage::Format_ARGB32);
        // The black ground gives pixels the row leaves unpainted a known colour that cannot be
        // taken for the blue of the bar.
        drawn.fill(Qt::black);
        {
            QPainter painter(&drawn);
            // Without DrawChildren the labels and the badge stay out of the picture, leaving what
            // the row paints itself.
            row.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        }
        QStringList bar;
        // A line counts when pixels 0 and 1 are the bar's blue and pixel 2 is not, which pins the
        // width to exactly 2. At a height of 30 the bar covers y 4 to 25, which is 22 lines;
        // checking first, last and count together rules out gaps.
        for (int y = 0; y < row.height(); ++y)
            if (drawn.pixel(0, y) == QColor(0x3B, 0x82, 0xF6).rgb() && drawn.pixel(1, y) == drawn.pixel(0, y)
                && drawn.pixel(2, y) != drawn.pixel(0, y))
                bar << QString::number(y);
        QCOMPARE(bar.first(), u"4"_s);
        QCOMPARE(bar.last(), QString::number(row.height() - 5));
        QCOMPARE(bar.size(), row.height() - 8);
    }

    // A key's kind reads on a faint capsule: grey text, white at 6 %, its corners rounded off.
    void keyBadgeIsACapsule()
    {
        ConfigMapKeyRow row(u"app.yaml"_s, u"a: 1"_s, false, false, {});
        row.resize(360, 30);
        // Showing the row lays it out, which gives the badge the size that the image below is made
        // from.
        row.show();
        InspStatusChip *badge = row.badge();
        QCOMPARE(badge->text(), u"yaml"_s);
        QCOMPARE(badge->color(), QColor(0x6E, 0x6E, 0x6E));
        QCOMPARE(badge->font().pixelSize(), inspFont(9, QFont::Medium).pixelSize());
        QCOMPARE(badge->font().weight(), QFont::Medium);
        QImage drawn(badge->size(), QImage::Format_ARGB32);
        drawn.fill(Qt::black);
        {
            QPainter painter(&drawn);
            // Leaving out DrawWindowBackground keeps the black ground under the capsule, so its
            // rounded corners can be told from its plate.
            badge->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        // White at 6 % over black gives 255 * 0.06 = 15.3, rounded to 15. The tolerance of 2
        // accepts 13 to 17, which leaves room for rounding in the blending.
        const int level = qRound(255 * 0.06);
        // The plate's leading edge halfway down is filled; its corners keep what lies beneath.
        QVERIFY(qAbs(qRed(drawn.pixel(1, badge->height() / 2)) - level) <= 2);
        QCOMPARE(drawn.pixel(0, 0), QColor(Qt::black).rgb());
        QCOMPARE(drawn.pixel(badge->width() - 1, badge->height() - 1), QColor(Qt::black).rgb());
    }

    void previewText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<EditorLanguage>("language");
        QTest::addColumn<bool>("emptyLayer");
        // Compare this row with the last one: both give empty text, but the empty layer belongs to
        // having no key selected, not to having nothing to show.
        QTest::newRow("nothing selected") << QString() << QString() << EditorLanguage::plainText << true;
        QTest::newRow("data key") << u"app.conf"_s << u"a: 1\nb: 2"_s << EditorLanguage::yaml << false;
        // The base64 text is previewed as stored and gets no language of its own.
        QTest::newRow("binary key, undecoded") << u"logo.png"_s << u"iVBORw0KGgo="_s << EditorLanguage::plainText
                                               << false;
        QTest::newRow("in both maps: the data value") << u"shared"_s << u"{}"_s << EditorLanguage::json << false;
        QTest::newRow("key gone: empty, no layer") << u"gone"_s << QString() << EditorLanguage::plainText << false;
    }
    void previewText()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(EditorLanguage, language);
        QFETCH(bool, emptyLayer);
        // "shared" is put in both maps with different values, so the text that comes back tells
        // which map was read.
        kube::ConfigMap map = settingsMap();
        map.data->insert(u"shared"_s, u"{}"_s);
        map.binaryData->insert(u"shared"_s, u"e30="_s);
        const ConfigMapPreviewText preview = configMapPreview(map, key);
        QCOMPARE(preview.text, text);
        QCOMPARE(preview.language, language);
        QCOMPARE(preview.showsEmptyLayer, emptyLayer);
    }

    // The first key is shown and remembered; a click selects and previews another, which is
    // shown again on coming back; a remembered key the map has lost selects no row.
    void keySelectionIsRememberedAndPreviewed()
    {
        QVERIFY(engineReady);
        const kube::ConfigMap web = settingsMap();
        // This map lacks "app.conf", so the key shown before cannot carry over to it. The maps
        // twin and later both have it and differ just in name and uid, to compare a reused panel
        // with a fresh one.
        const kube::ConfigMap other = mapOf(u"other"_s, {{u"zeta"_s, u"z"_s}, {u"Alpha"_s, u"a"_s}});
        const kube::ConfigMap onlyBinary = mapOf(u"blobs"_s, {}, {{u"c.bin"_s, u"AAEC"_s}});
        const kube::ConfigMap empty = mapOf(u"empty"_s, {});
        const kube::ConfigMap twin = mapOf(u"twin"_s, {{u"a"_s, u"x"_s}, {u"app.conf"_s, u"k: v"_s}});
        const kube::ConfigMap later = mapOf(u"later"_s, {{u"a"_s, u"x"_s}, {u"app.conf"_s, u"k: v"_s}});
        PreviewWorkspace w({web, other, onlyBinary, empty, twin, later});

        w.inspect(web);
        QVERIFY(w.preview() && w.preview()->editor());
        QCOMPARE(w.preview()->editor()->document().text, u"hello"_s);
        QVERIFY(!w.preview()->editor()->document().isEditable);
        // The default key is recorded as well as shown, though possibly after the panel appears,
        // so this is polled.
        QTRY_COMPARE_WITH_TIMEOUT(w.selected(web), u"Banner"_s, hang);

        QTest::mouseClick(keyRow(w.panel()->body(), u"app.conf"_s), Qt::LeftButton);
        // A click is remembered at once, without a wait; the mark on the row may follow later and
        // is polled.
        QCOMPARE(w.selected(web), u"app.conf"_s);
        QTRY_VERIFY_WITH_TIMEOUT(keyRow(w.panel()->body(), u"app.conf"_s)->isSelected(), hang);
        QVERIFY(!keyRow(w.panel()->body(), u"Banner"_s)->isSelected());
        QCOMPARE(w.preview()->editor()->document().text, u"a: 1\nb: 2"_s);
        QCOMPARE(w.preview()->editor()->document().language, EditorLanguage::yaml);
        // isHidden() reports whether the layer itself was hidden, whatever the state of its
        // parents, so it does not depend on the window being on screen.
        QVERIFY(w.preview()->emptyLayer()->isHidden());
        w.shot(u"inspector-configmap-selected"_s);

        // Another ConfigMap that has the shown key too and nothing remembered keeps showing it;
        // one without it shows its first key.
        w.inspect(twin);
        // The same key name was yaml in the first map and is text here: the kind depends on the
        // value too, and the single line "k: v" does not count as YAML.
        QCOMPARE(keyRows(w.panel()->body()), (QStringList{u"a=text · 1 chars"_s, u"app.conf=text · 4 chars*"_s}));
        QCOMPARE(w.preview()->editor()->document().text, u"k: v"_s);
        w.inspect(other);
        QCOMPARE(keyRows(w.panel()->body()), (QStringList{u"Alpha=text · 1 chars*"_s, u"zeta=text · 1 chars"_s}));
        w.inspect(onlyBinary);
        QCOMPARE(keyRows(w.panel()->body()), (QStringList{u"c.bin=binary · 4 chars*"_s}));
        QCOMPARE(w.preview()->editor()->document().text, u"AAEC"_s);
        QCOMPARE(w.preview()->editor()->document().language, EditorLanguage::plainText);
        w.inspect(empty);
        QVERIFY(w.panel()->body()->findChildren<ConfigMapKeyRow *>().isEmpty());
        QVERIFY(!w.preview()->emptyLayer()->isHidden());
        // With no keys there is nothing to select, and no entry is recorded for this uid either.
        QCOMPARE(w.selected(empty), u"(none)"_s);
        w.shot(u"inspector-configmap-no-keys"_s);

        w.inspect(web);
        // Four other maps have been shown or selected against since the click, yet "app.conf"
        // returns, because the memory is held per uid.
        QCOMPARE(keyRows(w.panel()->body()).filter(u"*"_s), QStringList{u"app.conf=yaml · 9 chars · 2 lines*"_s});
        // A panel opened afresh starts from the first key.
        w.f.inspector.clear();
        // Handling the pending events lets the view react to the cleared inspector before the next
        // map opens. Otherwise "app.conf" could carry over, as it did for twin.
        QCoreApplication::processEvents();
        w.inspect(later);
        QCOMPARE(keyRows(w.panel()->body()).filter(u"*"_s), QStringList{u"a=text · 1 chars*"_s});
        w.inspect(web);

        // Changing the memory from outside, without a click, must reach the panel on display. The
        // key does not exist in the map, and the panel must not fall back to the first key.
        w.keys.setSelectedKey(u"uid-web-config"_s, u"removed"_s);
        QTRY_VERIFY_WITH_TIMEOUT(keyRows(w.panel()->body()).filter(u"*"_s).isEmpty(), hang);
        QCOMPARE(w.preview()->editor()->document().text, QString());
        QVERIFY(w.preview()->emptyLayer()->isHidden());
    }

    // A ConfigMap without a uid remembers nothing, yet a click still selects and previews
    // the key, and the panel keeps it while it redraws.
    void keyOfAConfigMapWithoutUidFollowsTheClick()
    {
        QVERIFY(engineReady);
        kube::ConfigMap map = settingsMap();
        map.metadata->uid.reset();
        PreviewWorkspace w({map});
        w.inspect(map);
        QVERIFY(w.panel() && w.preview() && w.preview()->editor());
        QCOMPARE(keyRows(w.panel()->body()).filter(u"*"_s), QStringList{u"Banner=text · 5 chars*"_s});
        QTest::mouseClick(keyRow(w.panel()->body(), u"app.conf"_s), Qt::LeftButton);
        // The row is tested for null on each poll, since it may be absent for a moment while the
        // panel redraws.
        QTRY_VERIFY_WITH_TIMEOUT(keyRow(w.panel()->body(), u"app.conf"_s)
                                     && keyRow(w.panel()->body(), u"app.conf"_s)->isSelected(),
                                 hang);
        QCOMPARE(keyRows(w.panel()->body()).filter(u"*"_s).size(), 1);
        QCOMPARE(w.preview()->editor()->document().text, u"a: 1\nb: 2"_s);
        // The memory must stay wholly empty: an entry under an empty uid would be shared by every
        // ConfigMap without one.
        QVERIFY(w.keys.selectedKeys().isEmpty());
        // A newer copy of the same ConfigMap keeps the chosen key.
        map.data->insert(u"extra"_s, u"x"_s);
        w.f.store.queueUpsert(w.f.record.id, map);
        w.f.store.flushQueuedChanges();
        // Waiting for the new row proves that the redraw has taken place. Without it the next
        // comparison could pass on the old rows. A lost choice would show as "Banner", the first
        // key.
        QTRY_VERIFY_WITH_TIMEOUT(keyRow(w.panel()->body(), u"extra"_s), hang);
        QCOMPARE(keyRows(w.panel()->body()).filter(u"*"_s), QStringList{u"app.conf=yaml · 9 chars · 2 lines*"_s});
    }

    // YAML opens the drawer's YAML tab on the ConfigMap's own path.
    void yamlOpensTheObjectsPath()
    {
        WorkspaceFixture f;
        kube::ConfigMap map = mapOf(u"my-config"_s, {{u"a"_s, u"1"_s}});
        // A namespace other than the one mapOf sets shows that the path below is built from the
        // object.
        map.metadata->namespaceName = u"team-a"_s;
        f.store.queueUpsert(f.record.id, map);
        f.store.flushQueuedChanges();
        auto &view = f.open();
        view.resize(1000, 650);
        view.show();
        view.openInInspector(K8sResource::configMaps, map.id());
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel && panel->header());
        // The header button is found by its object name, which is the id of the action.
        auto *yaml = panel->header()->findChild<QWidget *>(u"yaml"_s);
        QVERIFY(yaml);
        QTest::mouseClick(yaml, Qt::LeftButton);
        // The session must exist before its path and kind are read below, so this wait comes
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(f.store.isDrawerOpen() && f.store.activeYAMLSession() && view.drawer(), hang);
        QCOMPARE(f.store.activeYAMLSession()->path, u"/api/v1/namespaces/team-a/configmaps/my-config"_s);
        QCOMPARE(f.store.activeYAMLSession()->resourceKind, u"ConfigMap"_s);
        QTRY_COMPARE_WITH_TIMEOUT(view.drawer()->tab(), K8sDrawerTab::yaml, hang);
    }

    // Follows the namespace link through its look, hover, menu and click in a view opened with the
    // fixture's own services.
    void panelInTheWorkspace()
    {
        WorkspaceFixture f;
        const kube::ConfigMap map = settingsMap();
        f.store.queueUpsert(f.record.id, map);
        f.store.flushQueuedChanges();
        auto &view = f.open();
        view.resize(1200, 800);
        view.show();
        view.openInInspector(K8sResource::configMaps, map.id());
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel);
        QVERIFY(keyRow(panel->body(), u"app.conf"_s));
        saveShot(*view.inspectorPane(), u"inspector-configmap"_s);

        // The namespace is a link to its own inspector: the name alone, underlined under the
        // pointer, with free space after it.
        auto *namespaceRow = panel->body()->findChild<InspNavRow *>(u"link:Namespace"_s);
        QVERIFY(namespaceRow);
        auto *link = qobject_cast<NamespaceLink *>(namespaceRow->valuePart());
        QVERIFY(link);
        QCOMPARE(link->text(), u"shop"_s);
        QCOMPARE(link->toolTip(), u"View namespace 'shop'"_s);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0x3B, 0x82, 0xF6));
        // A link no wider than its text keeps the free space in the row from acting as part of it.
        QCOMPARE(link->width(), link->sizeHint().width());
        QVERIFY(!link->font().underline());
        // Enter and leave are sent straight to the link, so the hover check does not depend on
        // where the real pointer is.
        QEnterEvent enter(QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)), link->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(link, &enter);
        QVERIFY(link->font().underline());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(link, &leave);
        QVERIFY(!link->font().underline());
        // Its menu copies the name alone, or opens it.
        const QList<QAction *> menu = link->menuActions();
        QCOMPARE(menu.size(), 2);
        QCOMPARE(menu.at(0)->text(), u"Copy Namespace"_s);
        QCOMPARE(menu.at(1)->text(), u"View Namespace"_s);
        // Other text is put on the clipboard first, so a leftover "shop" cannot make the copy
        // check pass.
        QGuiApplication::clipboard()->setText(u"something else"_s);
        menu.at(0)->trigger();
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"shop"_s);
        view.resize(1000, 650);
        // The resize can lay the panel out again, so the link has to be visible before it is drawn
        // and clicked.
        QTRY_VERIFY_WITH_TIMEOUT(link->isVisible(), hang);
        saveShot(view, u"workspace-configmap-namespace-link"_s);
        QTest::mouseClick(link, Qt::LeftButton);
        // The click changes what the inspector holds from the ConfigMap to a namespace object; its
        // name is read once that object is there.
        QTRY_VERIFY_WITH_TIMEOUT(f.inspector.object<kube::KubeNamespace>(), hang);
        QCOMPARE(kube::nameOrEmpty(f.inspector.object<kube::KubeNamespace>()->metadata), u"shop"_s);
    }
};

// The .moc include below is needed because a Q_OBJECT class defined in a .cpp file has its
// meta-object code compiled in with it; without that the class would not link.
OBRE_TEST(ConfigMapInspectorTest)
#include "ConfigMapInspectorTest.moc"
