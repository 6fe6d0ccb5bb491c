#include "DiagnosticCapture.h"
#include "EditorPageScript.h"
#include "HelmRepoTestServer.h"
#include "RunProgram.h"
#include "SaveShot.h"
#include "StubHelm.h"
#include "HelmTestValues.h"
#include "TestRegistry.h"

#include "files/editor/ui/EditorHostView.h"
#include "files/editor/ui/EditorWebView.h"
#include "helm/catalog/HelmCatalogService.h"
#include "helm/catalog/HelmChartTableModel.h"
#include "helm/docs/HelmChartDocumentationService.h"
#include "helm/install/HelmInstallService.h"
#include "helm/releases/HelmReleaseInspectorModel.h"
#include "helm/ui/HelmCatalogView.h"
#include "helm/ui/HelmChartInspectorPanel.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/FlowLayout.h"
#include "helm/ui/HelmInstallSheet.h"
#include "helm/ui/HelmLayoutProbes.h"
#include "helm/ui/HelmMarkdownView.h"
#include "helm/ui/HelmPanelParts.h"
#include "helm/ui/HelmRepoBrandIcon.h"
#include "helm/catalog/HelmRepositoryBrand.h"
#include "helm/ui/HelmReleaseInspectorPanel.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/KubernetesStore.h"
#include "helm/ui/HelmChartTableView.h"
#include "kubernetes/ui/helm/HelmIconCache.h"
#include "kubernetes/ui/workspace/K8sTableHeader.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "platform/UserDefaults.h"

#include <QCoroTask>

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include <algorithm>
#include <tuple>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int viewHang = 120'000; // deadlines only catch hangs

// The editor page's scheme is declared before the application object exists.
const bool engineReady = [] {
    EditorWebView::prepareEngine();
    return true;
}();


// Every text shown by labels under a widget, in one string.
QString shownText(const QWidget &root)
{
    // Widgets added to a shown panel show, and replaced ones go, once posted events ran.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (label->isVisibleTo(&root))
            texts << label->text();
    return texts.join(u'\n');
}

// The value under a fact's label in the chart inspector's facts box.
QString factValue(const QWidget &panel, const QString &label)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QWidget *facts = panel.findChild<QWidget *>(u"HelmFacts"_s);
    if (!facts)
        return u"<no facts>"_s;
    const QList<QLabel *> labels = facts->findChildren<QLabel *>();
    for (qsizetype i = 0; i + 1 < labels.size(); ++i)
        if (labels[i]->text() == label)
            return labels[i + 1]->text();
    return u"<no %1>"_s.arg(label);
}

// The README view with the chart inspector's colours, but a border that shows.
HelmMarkdownView readmeView(const QColor &border = QColor(0xFF, 0x00, 0xFF))
{
    return HelmMarkdownView(QColor(0x16, 0x1B, 0x28), QColor(0x1C, 0x23, 0x33), border);
}

HelmChartEntry makeChart(const QString &repo, const QString &name, QStringList versions, QString description = {})
{
    HelmChartEntry entry{repo, name, {}};
    for (const QString &version : versions) {
        HelmChartVersion v;
        v.version = version;
        v.appVersion = u"1.25"_s;
        v.description = description;
        entry.versions << v;
    }
    return entry;
}

// The release "web" of the chart nginx in the namespace shop, at its second revision.
kube::HelmRelease webRelease()
{
    kube::HelmRelease release;
    release.name = u"web"_s;
    release.namespaceName = u"shop"_s;
    release.chart = u"nginx"_s;
    release.status = u"deployed"_s;
    release.revision = 2;
    release.appVersion = u"1.25"_s;
    return release;
}

} // namespace

// README text: inline Markdown as rich text that asks for nothing.
class HelmMarkdownViewTest : public QObject {
    Q_OBJECT
private slots:
    void inlineTextLoadsNothing()
    {
        const QString html = HelmMarkdownView::inlineHtml(
            u"Use **TLS** and `kubectl` ![logo](https://example.org/logo.png) <img src=\"file:///etc/passwd\"> "
            "[docs](https://example.org/docs)"_s);
        QVERIFY(!html.contains(u"<img"_s, Qt::CaseInsensitive));
        QVERIFY(html.contains(u"href=\"https://example.org/docs\""_s));
        QVERIFY(html.contains(u"TLS"_s));
        QVERIFY(!html.contains(u"<html"_s));

        HelmMarkdownView view = readmeView();
        view.setState({});
        QVERIFY(view.isHidden()); // idle draws nothing
        HelmDocContent content;
        content.sections = {{QUuid::createUuid(), QString(), 2, {HelmDocBlock::paragraph(u"intro"_s)}},
                            {QUuid::createUuid(), u"Deep"_s, 5, {HelmDocBlock::code(u"a: 1"_s, u"YAML"_s)}}};
        view.setState(HelmDocLoadState::from(content));
        const QString shown = shownText(view);
        QVERIFY(shown.contains(u"Deep"_s));
        QVERIFY(shown.contains(u"yaml"_s));
        QVERIFY(!shown.contains(u"YAML"_s));
        // Lists count from 1 whatever the README wrote; a notice without text keeps its title.
        content.sections = {{QUuid::createUuid(), QString(), 3,
                             {HelmDocBlock::orderedItems({u"third"_s, u"fourth"_s}),
                              HelmDocBlock::makeNotice(HelmNoticeKind::tip, QString())}}};
        view.setState(HelmDocLoadState::from(content));
        const QStringList parts = shownText(view).split(u'\n');
        QVERIFY(parts.contains(u"1."_s) && parts.contains(u"2."_s) && !parts.contains(u"3."_s));
        QVERIFY(parts.contains(u"TIP"_s));
        view.setState(HelmDocLoadState::from(HelmDocContent{}));
        QVERIFY(shownText(view).contains(u"No documentation available for this chart."_s));
    }
    // While the README loads, fails or is empty one line says so; a document shows every
    // notice under its title in capitals.
    void placeholdersAndNotices()
    {
        QWidget frame;
        frame.setStyleSheet(u"background: #161B28;"_s);
        auto *column = new QVBoxLayout(&frame);
        column->setContentsMargins(16, 16, 16, 16);
        auto *view = new HelmMarkdownView(QColor(0x16, 0x1B, 0x28), QColor(0x1C, 0x23, 0x33), QColor(0x34, 0x37, 0x3F));
        column->addWidget(view);
        column->addStretch(1);
        const QList<std::pair<HelmDocLoadState::Phase, QString>> states = {
            {HelmDocLoadState::Phase::loading, u"Loading documentation…"_s},
            {HelmDocLoadState::Phase::failed, u"Documentation unavailable."_s},
            {HelmDocLoadState::Phase::empty, u"No documentation available for this chart."_s}};
        for (const auto &[phase, text] : states) {
            view->setState({phase, std::nullopt});
            QCOMPARE(shownText(*view).split(u'\n', Qt::SkipEmptyParts), QStringList{text});
        }

        HelmDocContent content;
        content.sections = {
            {QUuid::createUuid(), u"Installing the Chart"_s, 2,
             {HelmDocBlock::paragraph(u"Install with **helm** and the `web` release name."_s),
              HelmDocBlock::code(u"helm install web bitnami/nginx --set service.type=LoadBalancer"_s, u"Console"_s),
              HelmDocBlock::makeNotice(HelmNoticeKind::note, u"Needs Kubernetes 1.23 or later."_s),
              HelmDocBlock::makeNotice(HelmNoticeKind::warning, u"Upgrades restart every pod."_s),
              HelmDocBlock::makeNotice(HelmNoticeKind::important, u"Back up the volume first."_s),
              HelmDocBlock::makeNotice(HelmNoticeKind::tip, QString())}},
            {QUuid::createUuid(), u"Parameters"_s, 3,
             {HelmDocBlock::bullets({u"`replicaCount`: pods to run"_s, u"`image.tag`: the image"_s}),
              HelmDocBlock::orderedItems({u"Add the repository"_s, u"Install"_s})}},
            {QUuid::createUuid(), u"Details"_s, 5, {HelmDocBlock::code(u"a: 1"_s, std::nullopt)}}};
        view->setState(HelmDocLoadState::from(content));
        frame.resize(1000, 650);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QStringList shown = shownText(*view).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &title : {u"NOTE"_s, u"WARNING"_s, u"IMPORTANT"_s, u"TIP"_s})
            QVERIFY2(shown.contains(title), qPrintable(shown.join(u'|')));
        QVERIFY(shown.contains(u"console"_s));
        saveShot(frame, u"helm-readme-document"_s);
    }

    // A list's number stands on the baseline of its item's first line, though it is smaller,
    // also when the line starts with a code span.
    void listNumberSharesTheItemsBaseline_data()
    {
        QTest::addColumn<QString>("itemText");
        QTest::newRow("text") << u"1024 nodes"_s;
        QTest::newRow("code span first") << u"`1024` nodes"_s;
    }
    void listNumberSharesTheItemsBaseline()
    {
        QFETCH(QString, itemText);
        QWidget frame;
        frame.setStyleSheet(u"background: black;"_s);
        auto *column = new QVBoxLayout(&frame);
        auto *view = new HelmMarkdownView(Qt::black, Qt::black, Qt::black);
        column->addWidget(view);
        column->addStretch(1);
        HelmDocContent content;
        content.sections = {{QUuid::createUuid(), QString(), 2, {HelmDocBlock::orderedItems({itemText})}}};
        view->setState(HelmDocLoadState::from(content));
        frame.resize(300, 80);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QLabel *number = nullptr;
        QLabel *item = nullptr;
        for (QLabel *label : view->findChildren<QLabel *>())
            (label->text() == u"1."_s ? number : item) = label;
        QVERIFY(number && item);
        const QImage shot = frame.grab().toImage();
        // The lowest row with ink in a label's area: digits and full stops sit on the baseline.
        const auto lowestInk = [&](QLabel *label) {
            const QRect area(label->mapTo(&frame, QPoint(0, 0)), label->size());
            for (int y = area.bottom(); y >= area.top(); --y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (qGray(shot.pixel(x, y)) > 60)
                        return y;
            return -1;
        };
        QVERIFY(lowestInk(number) > 0);
        QCOMPARE(lowestInk(number), lowestInk(item));
    }

    // A heading's look follows its level: 2 the largest, 3 the next, any other the smallest.
    void headingStyleFollowsItsLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("weight");
        QTest::newRow("2") << 2 << 13.0 << int(QFont::DemiBold);
        QTest::newRow("3") << 3 << 12.0 << int(QFont::Medium);
        QTest::newRow("4") << 4 << 11.0 << int(QFont::Medium);
        QTest::newRow("6") << 6 << 11.0 << int(QFont::Medium);
        QTest::newRow("1") << 1 << 11.0 << int(QFont::Medium);
    }

    void headingStyleFollowsItsLevel()
    {
        QFETCH(int, level);
        QFETCH(double, size);
        QFETCH(int, weight);
        HelmMarkdownView view = readmeView();
        HelmDocContent content;
        content.sections = {{QUuid::createUuid(), u"Configuration"_s, level, {HelmDocBlock::paragraph(u"body"_s)}}};
        view.setState(HelmDocLoadState::from(content));
        QLabel *heading = nullptr;
        for (QLabel *label : view.findChildren<QLabel *>())
            if (label->text() == u"Configuration"_s)
                heading = label;
        QVERIFY(heading);
        QCOMPARE(heading->font().pointSizeF(), helmParts::font(size).pointSizeF());
        QCOMPARE(int(heading->font().weight()), weight);
    }

    // A code line wider than the inspector scrolls sideways in its box; it never wraps, and
    // without a language the box has no header line.
    void longCodeLineScrollsSideways()
    {
        HelmMarkdownView view = readmeView();
        HelmDocContent content;
        const QString line = u"helm install web bitnami/nginx "_s + QString(40, u'x') + u" --set a=b"_s.repeated(8);
        content.sections = {{QUuid::createUuid(), QString(), 2, {HelmDocBlock::code(line, std::nullopt)}}};
        view.setState(HelmDocLoadState::from(content));
        view.resize(320, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *scroll = view.findChild<QScrollArea *>();
        QVERIFY(scroll);
        auto *code = qobject_cast<QLabel *>(scroll->widget());
        QVERIFY(code);
        QCOMPARE(code->text(), line);
        QVERIFY(!code->wordWrap());
        QVERIFY2(code->width() > scroll->viewport()->width(),
                 qPrintable(u"%1 in %2"_s.arg(code->width()).arg(scroll->viewport()->width())));
        QCOMPARE(code->height(), code->sizeHint().height()); // one line's height
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), code->width() - scroll->viewport()->width());
        const QStringList shown = shownText(view).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(shown, QStringList{line});
        // The box carries a half-point outline in the border colour it was handed: at one device
        // pixel per point, one pixel of it at half strength.
        auto *box = view.findChild<QWidget *>(u"HelmCodeBlock"_s);
        QVERIFY(box);
        QVERIFY(HairlineOutline::of(box));
        QCOMPARE(HairlineOutline::of(box)->color(), QColor(0xFF, 0x00, 0xFF));
        const QImage drawn = box->grab().toImage();
        QVERIFY2(drawn.pixelColor(box->width() / 2, 0).red() > 100 && drawn.pixelColor(box->width() / 2, 0).red() < 200,
                 qPrintable(drawn.pixelColor(box->width() / 2, 0).name()));
        QCOMPARE(drawn.pixelColor(box->width() / 2, 1).red(), drawn.pixelColor(box->width() / 2, 2).red());
    }

    // Block syntax inside a run of text stays text; inline syntax is still read.
    void inlineTextKeepsBlockSyntax_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("shown");
        QTest::newRow("heading") << u"# of pods to run"_s << u"# of pods to run"_s;
        QTest::newRow("numbered") << u"2024. A busy year"_s << u"2024. A busy year"_s;
        QTest::newRow("bullet") << u"- not a list"_s << u"- not a list"_s;
        QTest::newRow("quote") << u"> not a quote"_s << u"> not a quote"_s;
        QTest::newRow("rule") << u"---"_s << u"---"_s;
        QTest::newRow("indented") << u"    four blanks"_s << u"    four blanks"_s;
        QTest::newRow("two lines") << u"first line\nsecond line"_s << u"first line\nsecond line"_s;
        QTest::newRow("setext") << u"Title\n==="_s << u"Title\n==="_s;
        QTest::newRow("emphasis") << u"*important* and `code`"_s << u"important and code"_s;
        QTest::newRow("inner blanks") << u"name:    value  here"_s << u"name:    value  here"_s;
        QTest::newRow("tab") << u"key:\tvalue"_s << u"key:\tvalue"_s;
    }

    void inlineTextKeepsBlockSyntax()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, shown);
        QTextDocument document;
        document.setHtml(HelmMarkdownView::inlineHtml(markdown));
        QString text = document.toPlainText();
        text.replace(QChar(0x00A0), u' ').replace(QChar::LineSeparator, u'\n');
        QCOMPARE(text, shown);
    }
};

// The keyword flow layout's rows.
class FlowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void rows()
    {
        const QSize chip(100, 14);
        // Without a proposal the width is 240: two chips fit (204), the third wraps.
        QCOMPARE(FlowLayout::measure({chip, chip, chip}, std::nullopt, 4), QSize(240, 32));
        QCOMPARE(FlowLayout::measure({}, std::nullopt, 4), QSize(240, 0));
        // Exactly on the edge stays; the widest first child stays on its row.
        QCOMPARE(FlowLayout::measure({QSize(100, 14), QSize(96, 20)}, 200, 4), QSize(200, 20));
        QCOMPARE(FlowLayout::place({QSize(300, 14), QSize(10, 14)}, QRect(5, 5, 200, 100), 4),
                 (QList<QRect>{QRect(5, 5, 300, 14), QRect(5, 23, 10, 14)}));
        QCOMPARE(FlowLayout::place({QSize(100, 14), QSize(96, 20), QSize(10, 10)}, QRect(0, 0, 200, 100), 4),
                 (QList<QRect>{QRect(0, 0, 100, 14), QRect(104, 0, 96, 20), QRect(0, 24, 10, 10)}));
    }
};

// A section's failed state keeps the first three lines of a long message.
class HelmInlineStatesTest : public QObject {
    Q_OBJECT
private slots:
    // A section's title bar is 30 high with or without a title, its title inset 12 at the
    // left, its trailing content 12 from the right, and half-point rules across it: the top
    // one at 50 %, the bottom one at 30 % (one device pixel at half that strength here).
    void sectionBarLayoutAndRules_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("titled") << QStringLiteral("MANAGED RESOURCES");
        QTest::newRow("no title") << QString();
    }
    void sectionBarLayoutAndRules()
    {
        QFETCH(QString, title);
        auto *count = new QLabel(QStringLiteral("3"));
        std::unique_ptr<QWidget> bar(helmParts::sectionBar(title, count));
        bar->resize(400, 60);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QCOMPARE(bar->height(), 30);
        QCOMPARE(count->geometry().right(), 400 - 12 - 1);
        for (QLabel *label : bar->findChildren<QLabel *>())
            if (label != count)
                QCOMPARE(label->x(), 12);

        const QImage shot = bar->grab().toImage();
        QCOMPARE(shot.devicePixelRatio(), 1.0);
        // "#34373F" at a share over "#191A1B".
        const auto over = [](double share) {
            return QColor(qRound(0x19 + (0x34 - 0x19) * share), qRound(0x1A + (0x37 - 0x1A) * share),
                          qRound(0x1B + (0x3F - 0x1B) * share));
        };
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 && qAbs(a.blue() - b.blue()) <= 1;
        };
        const int x = 200;
        QVERIFY2(near(shot.pixelColor(x, 0), over(0.25)), qPrintable(shot.pixelColor(x, 0).name()));
        QVERIFY2(near(shot.pixelColor(x, 29), over(0.15)), qPrintable(shot.pixelColor(x, 29).name()));
        QCOMPARE(shot.pixelColor(x, 1), QColor(0x19, 0x1A, 0x1B));
        QCOMPARE(shot.pixelColor(x, 28), QColor(0x19, 0x1A, 0x1B));
    }

    // The three states: the lead 14 from the left, the text 8 after it, 12 above and below
    // (10 for the error, whose faint red band covers its insets edge to edge), 14 at the right.
    void inlineStatesInsets_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<QString>("band");
        QTest::newRow("loader") << 0 << 12 << QString();
        QTest::newRow("empty") << 1 << 12 << QString();
        QTest::newRow("error") << 2 << 10 << QStringLiteral("#F87171");
    }
    void inlineStatesInsets()
    {
        QFETCH(int, kind);
        QFETCH(int, vertical);
        QFETCH(QString, band);
        const QString message = QStringLiteral("Loading managed resources");
        std::unique_ptr<QWidget> row(kind == 0 ? helmParts::inlineLoader(message)
                                     : kind == 1 ? helmParts::inlineEmpty(message, QStringLiteral("cube.box"))
                                                 : helmParts::inlineError(message));
        row->resize(400, row->heightForWidth(400));
        row->show();
        QVERIFY(QTest::qWaitForWindowExposed(row.get()));
        QWidget *lead = nullptr;
        QLabel *text = nullptr;
        for (QWidget *child : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            auto *label = qobject_cast<QLabel *>(child);
            if (label && label->text() == message)
                text = label;
            else
                lead = child;
        }
        QVERIFY(lead && text);
        QCOMPARE(lead->x(), 14);
        QCOMPARE(text->x(), lead->geometry().right() + 1 + 8);
        QCOMPARE(text->geometry().right(), 400 - 14 - 1);
        QCOMPARE(row->height(), std::max(lead->height(), text->height()) + 2 * vertical);
        QVERIFY(text->wordWrap());
        QCOMPARE(text->palette().color(QPalette::WindowText), QColor(band.isEmpty() ? u"#6E6E6E"_s : band));

        // Over the panel's colour: the band is the red at 6 %, the others leave it as it is.
        const QColor panel(0x19, 0x1A, 0x1B);
        QImage image(row->size(), QImage::Format_RGB32);
        image.fill(panel);
        row->render(&image, {}, {}, QWidget::DrawChildren);
        const QColor red(0xF8, 0x71, 0x71);
        const double share = band.isEmpty() ? 0 : 0.06;
        const auto mixed = [share](int top, int under) { return qRound(share * top + (1 - share) * under); };
        for (const QPoint corner : {QPoint(0, 0), QPoint(399, row->height() - 1)}) {
            const QColor shown = image.pixelColor(corner);
            QVERIFY2(qAbs(shown.red() - mixed(red.red(), panel.red())) <= 1
                         && qAbs(shown.green() - mixed(red.green(), panel.green())) <= 1
                         && qAbs(shown.blue() - mixed(red.blue(), panel.blue())) <= 1,
                     qPrintable(shown.name()));
        }
    }

    void errorKeepsItsFirstLines()
    {
        // Two lines of wide letters, then many lines of dots.
        QString message = QStringList(12, QStringLiteral("WWWW")).join(u' ');
        for (int i = 0; i < 600; ++i)
            message += QStringLiteral(" .");
        std::unique_ptr<QWidget> row(helmParts::inlineError(message));
        row->resize(300, row->heightForWidth(300) > 0 ? row->heightForWidth(300) : 80);
        row->show();
        QVERIFY(QTest::qWaitForWindowExposed(row.get()));
        QLabel *label = nullptr;
        for (QLabel *candidate : row->findChildren<QLabel *>())
            if (candidate->text().startsWith(u"WWWW"))
                label = candidate;
        QVERIFY(label);
        QVERIFY(label->height() <= QFontMetricsF(label->font()).lineSpacing() * 3 + 2);
        const QImage shot = label->grab().toImage();
        const int band = QFontMetrics(label->font()).lineSpacing();
        int ink = 0;
        for (int y = 0; y < std::min(band, shot.height()); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                ink += c.red() > 150 && c.red() > c.green() + 40 ? 1 : 0;
            }
        // The wide letters of the first line, not the dots of a middle one.
        QVERIFY2(ink > 150, qPrintable(QString::number(ink)));
        // Three whole lines, the third cut at its end; none drawn taller than the label.
        const QStringList shown = label->text().split(u'\n');
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown.first().startsWith(u"WWWW WWWW"));
        QVERIFY2(shown.last().endsWith(u'\u2026'), qPrintable(shown.last()));
        QVERIFY(label->height() >= QFontMetrics(label->font()).lineSpacing() * 3);

        // The message's own line breaks stay; a fourth line is cut onto the third.
        std::unique_ptr<QWidget> lines(helmParts::inlineError(u"one\ntwo\nthree"_s));
        lines->resize(300, lines->heightForWidth(300));
        lines->show();
        QVERIFY(QTest::qWaitForWindowExposed(lines.get()));
        QStringList texts;
        for (QLabel *candidate : lines->findChildren<QLabel *>())
            texts << candidate->text();
        QVERIFY2(texts.contains(u"one\ntwo\nthree"_s), qPrintable(texts.join(u'|')));
    }
};

// A repository's icon: its bundled artwork on a white square, else the brand's tinted square
// with its initial; the brand row beside it names the repository in its colour.
class HelmRepoBrandIconTest : public QObject {
    Q_OBJECT
private slots:
    // Ids match whole and exactly: anything else is the neutral Helm brand.
    void brandLookupIsExact_data()
    {
        QTest::addColumn<QString>("repoId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accent");
        QTest::newRow("known") << u"bitnami"_s << u"Bitnami"_s << u"#0FA9E6"_s;
        QTest::newRow("dashboard") << u"kubernetes-dashboard"_s << u"Kubernetes"_s << u"#326CE5"_s;
        QTest::newRow("capitalised") << u"Bitnami"_s << u"Helm"_s << u"#4B5563"_s;
        QTest::newRow("leading space") << u" bitnami"_s << u"Helm"_s << u"#4B5563"_s;
        QTest::newRow("longer") << u"bitnami-extra"_s << u"Helm"_s << u"#4B5563"_s;
        QTest::newRow("empty") << QString() << u"Helm"_s << u"#4B5563"_s;
        QTest::newRow("fallback's own id") << u"_fallback"_s << u"Helm"_s << u"#4B5563"_s;
    }
    void brandLookupIsExact()
    {
        QFETCH(QString, repoId);
        QFETCH(QString, name);
        QFETCH(QString, accent);
        const HelmRepositoryBrand &brand = HelmRepositoryBrand::brand(repoId);
        QCOMPARE(brand.displayName, name);
        QCOMPARE(QColor(brand.accentColor), QColor(accent));
    }
    void iconsAndRow_data()
    {
        QTest::addColumn<QString>("repoId");
        QTest::addColumn<bool>("artwork");
        QTest::addColumn<QString>("name");
        QTest::newRow("bitnami") << u"bitnami"_s << true << u"Bitnami"_s;
        QTest::newRow("prometheus") << u"prometheus-community"_s << true << u"Prometheus"_s;
        QTest::newRow("dashboard, no artwork") << u"kubernetes-dashboard"_s << false << u"Kubernetes"_s;
        QTest::newRow("unknown") << u"my-charts"_s << false << u"Helm"_s;
    }
    void iconsAndRow()
    {
        QFETCH(QString, repoId);
        QFETCH(bool, artwork);
        QFETCH(QString, name);
        const int size = 28;
        const QImage icon = helmRepoBrandIcon(repoId, size).toImage();
        const QColor edge = icon.pixelColor(2, size / 2); // inside the square, outside the artwork
        const QColor accent(HelmRepositoryBrand::brand(repoId).accentColor);
        if (artwork) {
            QCOMPARE(edge, QColor(Qt::white));
            int drawn = 0; // the artwork itself, in its own colours
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    drawn += icon.pixelColor(x, y).alpha() == 255 && icon.pixelColor(x, y) != QColor(Qt::white);
            QVERIFY2(drawn > 20, qPrintable(QString::number(drawn)));
        } else {
            QVERIFY(qAbs(edge.alphaF() - 0.16) < 0.03);
            // Premultiplied at 16 %, the tint keeps the accent up to rounding.
            QVERIFY(qAbs(edge.red() - accent.red()) + qAbs(edge.green() - accent.green())
                        + qAbs(edge.blue() - accent.blue()) < 24);
        }
        QWidget frame;
        auto *row = new HelmRepoBrandRow(repoId, &frame);
        row->resize(200, 16);
        QCOMPARE(row->nameLabel()->text(), name);
        QVERIFY(row->nameLabel()->styleSheet().contains(accent.name(), Qt::CaseInsensitive));
        row->resize(40, 16); // too narrow: the name ends in "…"
        QVERIFY(row->nameLabel()->text().endsWith(u'\u2026') || row->nameLabel()->text() == name);
        frame.resize(220, 20);
        row->resize(200, 16);
        saveShot(frame, u"helm-brand-"_s + repoId);
    }
};

// Without artwork a known repository shows its own glyph in shades of its accent; only
// "kubernetes-dashboard" and unknown ids show the first letter of their name.
class HelmRepoBrandGlyphTest : public QObject {
    Q_OBJECT
private slots:
    void glyphOrLetter()
    {
        const int size = 100;
        const auto letterOnly = [size](HelmRepositoryBrand brand) {
            brand.id = u"_no-glyph"_s;
            return helmRepoBrandCanvas(brand, size).toImage();
        };
        QWidget strip;
        auto *row = new QHBoxLayout(&strip);
        for (const HelmRepositoryBrand &brand : HelmRepositoryBrand::known()) {
            const QImage drawn = helmRepoBrandCanvas(brand, size).toImage();
            const bool hasGlyph = brand.id != u"kubernetes-dashboard";
            QVERIFY2((drawn != letterOnly(brand)) == hasGlyph, qPrintable(brand.id));
            auto *label = new QLabel(&strip);
            label->setPixmap(helmRepoBrandCanvas(brand, 56));
            row->addWidget(label);
        }
        QCOMPARE(helmRepoBrandCanvas(HelmRepositoryBrand::brand(u"my-charts"_s), size).toImage(),
                 letterOnly(HelmRepositoryBrand::fallback()));

        // The drawing area is 62 wide from 19: Bitnami's first square starts at 0.05 s, in the
        // accent at 90 %; Elastic's middle bar runs past the area's right edge, its top bar
        // ends at 0.85 w.
        const QImage bitnami = helmRepoBrandCanvas(HelmRepositoryBrand::brand(u"bitnami"_s), size).toImage();
        QVERIFY(bitnami.pixelColor(26, 26).alphaF() > 0.85);
        QVERIFY(bitnami.pixelColor(20, 20).alphaF() < 0.2);
        const QImage elastic = helmRepoBrandCanvas(HelmRepositoryBrand::brand(u"elastic"_s), size).toImage();
        QVERIFY(elastic.pixelColor(85, 43).alphaF() > 0.95);
        QVERIFY(elastic.pixelColor(85, 25).alphaF() < 0.2);
        QVERIFY(elastic.pixelColor(60, 25).alphaF() > 0.95);
        strip.resize(strip.sizeHint());
        saveShot(strip, u"helm-brand-glyphs"_s);
    }
};

// The install sheet over a stub helm and the chart repository test server.
class HelmInstallSheetTest : public QObject {
    Q_OBJECT

    HelmRepoTestServer m_server;
    StubHelm m_helm;
    std::unique_ptr<HelmInstallService> m_service;

    HelmInstallSheet::Inputs inputs(const QUuid &clusterId)
    {
        return {makeChart(u"bitnami"_s, u"nginx"_s, {u"1.0.0"_s}), u"web"_s, u"shop"_s, u"1.0.0"_s, clusterId, std::nullopt};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_helm.install(makeTestFolder(u"helm"_s)));
        QVERIFY(m_server.listen());
        QVERIFY(m_server.addChart(u"bitnami"_s, {u"nginx"_s, u"1.0.0"_s, u"1.25"_s, u"Web"_s, {}, u"replicaCount: 1\n"_s, {}}));
        HelmInstallService::Environment environment;
        environment.kubeconfigPath = [](const QUuid &) { return std::optional<QString>(u"/snapshots/k.yaml"_s); };
        environment.repositories = {{u"bitnami"_s, u"Bitnami"_s, m_server.repositoryUrl(u"bitnami"_s)}};
        m_service = std::make_unique<HelmInstallService>(environment);
    }
    void cleanupTestCase()
    {
        m_service.reset();
        m_helm.restore();
    }
    void init()
    {
        m_helm.clearRuns();
        m_helm.setCanned({});
    }

    // Commands in orange with "$ ", output lines, the failure's text, the badge and button.
    void streamsAndFails()
    {
        m_helm.setCanned({{u"install"_s, helmValues::answer(u"Release \"web\" pending\n"_s,
                                                u"Error: INSTALLATION FAILED: namespaces \"shop\" is forbidden\n"_s, 1)}});
        const KubernetesClusterRecord record = helmValues::shopCluster();
        int dismissed = 0;
        HelmInstallSheet sheet(inputs(record.id), *m_service, [record](const QUuid &) { return std::optional(record); },
                               nullptr, [&dismissed] { ++dismissed; });
        sheet.setKubeconfigCheck([](const QUuid &) { return true; });
        sheet.show();
        QCOMPARE(sheet.progress().badgeText(), u"INSTALLING"_s);
        QVERIFY(!sheet.button()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(int(sheet.progress().state), int(HelmInstallProgress::State::failed), viewHang);
        const QString shown = shownText(sheet);
        QVERIFY(shown.contains(u"$ helm repo add bitnami"_s));
        QVERIFY(shown.contains(u"$ helm install web bitnami/nginx --version 1.0.0 --namespace shop --create-namespace"_s));
        QVERIFY(shown.contains(u"namespaces \"shop\" is forbidden"_s));
        QVERIFY(shown.contains(u"FAILED"_s));
        QVERIFY(!shown.contains(u"Running…"_s));
        QCOMPARE(sheet.button()->text(), u"Close"_s);
        QVERIFY(sheet.button()->isEnabled());
        saveShot(sheet, u"helm-install-sheet-failed"_s);
        sheet.button()->click();
        QCOMPARE(dismissed, 1);
    }

    void succeeds()
    {
        m_helm.setCanned({{u"install"_s, helmValues::answer(u"NAME: web\nSTATUS: deployed\n"_s)}});
        const KubernetesClusterRecord record = helmValues::shopCluster();
        HelmInstallSheet sheet(inputs(record.id), *m_service, [record](const QUuid &) { return std::optional(record); },
                               nullptr, {});
        sheet.setKubeconfigCheck([](const QUuid &) { return true; });
        sheet.show();
        QTRY_COMPARE_WITH_TIMEOUT(int(sheet.progress().state), int(HelmInstallProgress::State::succeeded),
                                  viewHang);
        QVERIFY(sheet.progress().lines.contains(u"STATUS: deployed"_s));
        QCOMPARE(sheet.button()->text(), u"Done"_s);
        saveShot(sheet, u"helm-install-sheet-installed"_s);
    }

    // A log longer than the sheet follows its newest entry down to the bottom.
    void logFollowsNewEntries()
    {
        QString output;
        for (int i = 1; i <= 80; ++i)
            output += u"line %1\n"_s.arg(i);
        m_helm.setCanned({{u"install"_s, helmValues::answer(output)}});
        const KubernetesClusterRecord record = helmValues::shopCluster();
        HelmInstallSheet sheet(inputs(record.id), *m_service, [record](const QUuid &) { return std::optional(record); },
                               nullptr, {});
        sheet.setKubeconfigCheck([](const QUuid &) { return true; });
        sheet.show();
        QTRY_COMPARE_WITH_TIMEOUT(int(sheet.progress().state), int(HelmInstallProgress::State::succeeded),
                                  viewHang);
        QScrollBar *bar = sheet.findChild<QScrollArea *>()->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() == bar->maximum(), viewHang);
        saveShot(sheet, u"helm-install-sheet-long-log"_s);
    }

    // A running install offers Cancel: it ends helm and the sheet says the install was cancelled.
    void cancelStopsARunningInstall()
    {
        const QString never = m_helm.folder() + u"/never-released"_s;
        QJsonObject held = helmValues::answer(u"NAME: web\n"_s);
        held.insert(u"holdUntil"_s, never);
        m_helm.setCanned({{u"install"_s, held}});
        const KubernetesClusterRecord record = helmValues::shopCluster();
        HelmInstallSheet sheet(inputs(record.id), *m_service, [record](const QUuid &) { return std::optional(record); },
                               nullptr, {});
        sheet.setKubeconfigCheck([](const QUuid &) { return true; });
        sheet.show();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.progress().lines.contains(
                                     u"helm install web bitnami/nginx --version 1.0.0 --namespace shop --create-namespace"_s),
                                 viewHang);
        QTRY_VERIFY_WITH_TIMEOUT(m_helm.lastArguments().value(0) == u"install"_s, viewHang);
        QVERIFY(sheet.cancelButton()->isVisible() && sheet.cancelButton()->isEnabled());
        QVERIFY(!sheet.button()->isEnabled());
        saveShot(sheet, u"helm-install-sheet-running"_s);
        sheet.cancelButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(int(sheet.progress().state), int(HelmInstallProgress::State::failed), viewHang);
        QVERIFY(shownText(sheet).contains(HelmInstallStream::cancelledText()));
        QVERIFY(!sheet.cancelButton()->isVisible());
        QVERIFY(sheet.button()->isEnabled());
        QVERIFY(!QFile::exists(never));
    }

    // A sheet closed while helm runs ends that install: the next install gets its turn.
    void closingTheSheetEndsItsInstall()
    {
        QJsonObject held = helmValues::answer(u"NAME: web\n"_s);
        held.insert(u"holdUntil"_s, m_helm.folder() + u"/never-released"_s);
        m_helm.setCanned({{u"install"_s, held}});
        const KubernetesClusterRecord record = helmValues::shopCluster();
        const auto lookup = [record](const QUuid &) { return std::optional(record); };
        auto first = std::make_unique<HelmInstallSheet>(inputs(record.id), *m_service, lookup, nullptr,
                                                        std::function<void()>());
        first->setKubeconfigCheck([](const QUuid &) { return true; });
        first->show();
        QTRY_VERIFY_WITH_TIMEOUT(m_helm.lastArguments().value(0) == u"install"_s, viewHang);
        first.reset();

        m_helm.setCanned({{u"install"_s, helmValues::answer(u"NAME: web\nSTATUS: deployed\n"_s)}});
        HelmInstallSheet next(inputs(record.id), *m_service, lookup, nullptr, {});
        next.setKubeconfigCheck([](const QUuid &) { return true; });
        next.show();
        // Well inside the minute a held stub helm waits before it answers by itself.
        QTRY_COMPARE_WITH_TIMEOUT(int(next.progress().state), int(HelmInstallProgress::State::succeeded), 30'000);
    }

    void unknownClusterRunsNothing()
    {
        const QUuid id = QUuid::createUuid();
        HelmInstallSheet sheet(inputs(id), *m_service, [](const QUuid &) { return std::optional<KubernetesClusterRecord>(); },
                               nullptr, {});
        sheet.show();
        QCOMPARE(sheet.progress().lines,
                 QStringList{u"Error: cluster not found for id "_s + id.toString(QUuid::WithoutBraces).toUpper()});
        QCOMPARE(sheet.progress().failure, u"Cluster record not found"_s);
        QVERIFY(sheet.button()->isEnabled());

        // A saved cluster without its kubeconfig snapshot: no install either.
        const KubernetesClusterRecord record = helmValues::shopCluster();
        HelmInstallSheet noSnapshot(inputs(record.id), *m_service,
                                    [record](const QUuid &) { return std::optional(record); }, nullptr, {});
        noSnapshot.setKubeconfigCheck([](const QUuid &) { return false; });
        noSnapshot.show();
        QCOMPARE(noSnapshot.progress().lines, QStringList{u"Error: kubeconfig not found"_s});
        QCOMPARE(noSnapshot.progress().failure, u"kubeconfig not found for this cluster"_s);
        QCOMPARE(noSnapshot.progress().badgeText(), u"FAILED"_s);
        QCoreApplication::sendPostedEvents();
        QVERIFY(m_helm.runs().isEmpty());
    }
};

// The catalog table over the chart repository test server.
// A view of the kind the window survey measures: its class name says it hosts other content.
class FixedHostingView : public QWidget {
    Q_OBJECT
public:
    explicit FixedHostingView(int width) : m_width(width) {}
    QSize sizeHint() const override { return {m_width, 20}; }

private:
    int m_width;
};

class HelmCatalogViewTest : public QObject {
    Q_OBJECT

    // What the workspace gives a catalog view: the service over the given repositories, the
    // column layout over a fresh defaults file, and an empty icon cache.
    struct CatalogParts {
        explicit CatalogParts(const HelmCatalogService::Options &options)
            : service(options)
            , defaults(makeTestFolder(u"catalog"_s) + u"/defaults.ini"_s)
            , layout(u"helmcatalog"_s, helmCatalogColumns().columns, defaults)
            , icons({})
        {
        }
        HelmCatalogService service;
        UserDefaults defaults;
        K8sColumnLayout layout;
        HelmIconCache icons;
    };

    HelmRepoTestServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        QVERIFY(m_server.addChart(u"bitnami"_s, {u"nginx"_s, u"15.0.0"_s, u"1.25"_s, u"Web server"_s, {}, u"a: 1\n"_s, {}}));
        QVERIFY(m_server.addChart(u"bitnami"_s, {u"redis"_s, u"18.1.0"_s, u"7.2"_s, u"Key-value store"_s, {}, u"a: 1\n"_s, {}}));
        QVERIFY(m_server.addChart(u"grafana"_s, {u"loki"_s, u"5.0.0"_s, u"2.9"_s, u"Logs"_s, {}, u"a: 1\n"_s, {}}));
    }

    void loadsFiltersSortsAndSelects()
    {
        HelmCatalogService::Options options;
        options.repositories = {{u"bitnami"_s, u"Bitnami"_s, m_server.repositoryUrl(u"bitnami"_s)},
                                {u"grafana"_s, u"Grafana"_s, m_server.repositoryUrl(u"grafana"_s)}};
        CatalogParts parts(options);
        auto &[service, defaults, layout, icons] = parts;
        HelmCatalogView view(service, layout, icons);
        view.resize(900, 400);
        view.show();
        QVERIFY(shownText(view).contains(u"Loading Helm repositories…"_s));
        // The column titles stay above the loading view.
        QVERIFY(view.table()->horizontalHeader()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(view.countText(), u"3 of 3"_s, viewHang);
        QVERIFY(!shownText(view).contains(u"Loading Helm repositories…"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!view.viewModel().isLoading(), viewHang);
        saveShot(view, u"helm-catalog"_s);

        // The search field 5 in from its box's top and bottom, the box within the toolbar.
        const QWidget *box = view.findChild<QWidget *>(u"HelmSearchBox"_s);
        QVERIFY(box);
        const QRect field = view.searchField()->geometry();
        QCOMPARE(field.top(), 5);
        QCOMPARE(box->height() - 1 - field.bottom(), 5);
        QCOMPARE(box->sizeHint().height(), view.searchField()->sizeHint().height() + 10);
        QVERIFY2(box->y() >= 0 && box->geometry().bottom() < box->parentWidget()->height(),
                 qPrintable(u"%1 %2"_s.arg(box->y()).arg(box->height())));

        const auto names = [&view] {
            QStringList out;
            for (const HelmChartEntry &makeChart : view.table()->charts()->charts())
                out << makeChart.name;
            return out;
        };
        QCOMPARE(names(), (QStringList{u"loki"_s, u"nginx"_s, u"redis"_s}));

        // Stripes of a row's height behind the rows, on below the last one.
        const QImage rows = view.table()->viewport()->grab().toImage();
        for (int stripe = 0; stripe < 5; ++stripe)
            QCOMPARE(rows.pixelColor(rows.width() - 3, stripe * 36 + 18),
                     QColor(stripe % 2 == 0 ? 0x252525 : 0x1E1E1E));

        // Search on every keystroke; a search of spaces filters nothing.
        view.searchField()->setText(u"re"_s);
        QCOMPARE(names(), (QStringList{u"redis"_s}));
        QCOMPARE(view.countText(), u"1 of 3"_s);
        view.searchField()->setText(u"zzz"_s);
        QVERIFY(names().isEmpty());
        QVERIFY(shownText(view).contains(u"No charts match \"zzz\""_s));
        // The line stays centred across the list, 40 below its top, as the table narrows.
        const auto *noMatch = view.findChild<QLabel *>(u"HelmNoMatch"_s);
        QVERIFY(noMatch);
        const int wide = view.table()->viewport()->width();
        view.resize(600, 400);
        QTRY_VERIFY_WITH_TIMEOUT(view.table()->viewport()->width() < wide, viewHang);
        QCOMPARE(noMatch->geometry(), QRect(0, 40, view.table()->viewport()->width(), noMatch->height()));
        QCOMPARE(noMatch->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        view.resize(1000, 650);
        QTRY_VERIFY_WITH_TIMEOUT(view.table()->viewport()->width() > wide, viewHang);
        QCOMPARE(noMatch->geometry(), QRect(0, 40, view.table()->viewport()->width(), noMatch->height()));
        saveShot(view, u"helm-catalog-no-match"_s);
        view.resize(900, 400);
        view.searchField()->setText(u"  "_s);
        QCOMPARE(names().size(), 3);
        QVERIFY(!shownText(view).contains(u"No charts match"_s));
        view.searchField()->clear();

        // A repository.
        view.repositoryPicker()->setCurrentIndex(view.repositoryPicker()->findData(u"grafana"_s));
        QCOMPARE(names(), QStringList{u"loki"_s});
        view.repositoryPicker()->setCurrentIndex(0);

        // From the default order the first click on NAME turns it round.
        layout.toggleSort(u"name"_s);
        QCOMPARE(names(), (QStringList{u"redis"_s, u"nginx"_s, u"loki"_s}));
        layout.toggleSort(u"name"_s);
        QCOMPARE(names(), (QStringList{u"loki"_s, u"nginx"_s, u"redis"_s}));

        // Sorting goes through the layout: ascending, descending, then back to name.
        layout.toggleSort(u"version"_s);
        QCOMPARE(names(), (QStringList{u"loki"_s, u"nginx"_s, u"redis"_s}));
        layout.toggleSort(u"version"_s);
        QCOMPARE(names(), (QStringList{u"redis"_s, u"nginx"_s, u"loki"_s}));
        layout.toggleSort(u"version"_s);
        QCOMPARE(view.sortState(), HelmChartSortState{});
        QCOMPARE(layout.sortColumnId(), std::optional<QString>(u"name"_s));
        QVERIFY(layout.sortAscending());
        QCOMPARE(names(), (QStringList{u"loki"_s, u"nginx"_s, u"redis"_s}));
        layout.toggleSort(u"name"_s);
        QCOMPARE(names(), (QStringList{u"redis"_s, u"nginx"_s, u"loki"_s}));
        layout.toggleSort(u"name"_s);

        // Two tables on one layout keep its order.
        HelmCatalogView second(service, layout, icons);
        for (int click = 0; click < 3; ++click) {
            layout.toggleSort(u"repository"_s);
            QCOMPARE(second.sortState(), view.sortState());
        }
        QCOMPARE(view.sortState(), HelmChartSortState{});

        // A table made later starts in name order, whatever order the layout holds.
        layout.toggleSort(u"version"_s);
        {
            HelmCatalogView later(service, layout, icons);
            QCOMPARE(later.sortState(), HelmChartSortState{});
            QCOMPARE(layout.sortColumnId(), std::optional<QString>(u"name"_s));
            QVERIFY(layout.sortAscending());
            QCOMPARE(view.sortState(), HelmChartSortState{});
        }
        QCOMPARE(names(), (QStringList{u"loki"_s, u"nginx"_s, u"redis"_s}));

        // A click opens the chart in the inspector; a second click on it closes it.
        QSignalSpy selected(&view, &HelmCatalogView::chartSelected);
        QSignalSpy cleared(&view, &HelmCatalogView::inspectorCleared);
        view.selectChart(u"bitnami/redis"_s);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0][0].value<HelmChartEntry>().name, u"redis"_s);
        QCOMPARE(view.table()->charts()->selectedId(), u"bitnami/redis"_s);
        view.selectChart(u"bitnami/redis"_s);
        QCOMPARE(cleared.size(), 1);
        QVERIFY(view.table()->charts()->selectedId().isEmpty());
    }

    // The toolbar's refresh closes the inspector and stays disabled while the load runs; the
    // error view's refresh only loads again.
    void refreshButtons()
    {
        HelmCatalogService::Options options;
        options.repositories = {{u"bitnami"_s, u"Bitnami"_s, m_server.repositoryUrl(u"bitnami"_s)}};
        CatalogParts parts(options);
        auto &[service, defaults, layout, icons] = parts;
        HelmCatalogView view(service, layout, icons);
        view.resize(900, 400);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(!view.viewModel().isLoading() && view.countText() == u"2 of 2"_s, viewHang);
        auto *refresh = view.findChild<QToolButton *>(u"HelmCatalogRefresh"_s);
        QVERIFY(refresh && refresh->isEnabled());
        view.selectChart(u"bitnami/redis"_s);
        QSignalSpy cleared(&view, &HelmCatalogView::inspectorCleared);
        refresh->click();
        QCOMPARE(cleared.size(), 1);
        QVERIFY(view.table()->charts()->selectedId().isEmpty());
        QVERIFY(view.viewModel().isLoading());
        QVERIFY(!refresh->isEnabled());
        QVERIFY(!shownText(view).contains(u"Loading Helm repositories…"_s)); // the list stays
        QTRY_VERIFY_WITH_TIMEOUT(!view.viewModel().isLoading(), viewHang);
        QVERIFY(refresh->isEnabled());

        HelmCatalogService::Options missing;
        missing.repositories = {{u"gone"_s, u"Gone"_s, m_server.repositoryUrl(u"gone"_s)}};
        HelmCatalogService failing(missing);
        HelmCatalogView empty(failing, layout, icons);
        empty.resize(900, 400);
        empty.show();
        QTRY_VERIFY_WITH_TIMEOUT(!empty.viewModel().isLoading(), viewHang);
        QVERIFY(shownText(empty).contains(u"Could not load Helm catalog"_s));
        QSignalSpy notCleared(&empty, &HelmCatalogView::inspectorCleared);
        auto *retry = empty.findChild<QToolButton *>(u"HelmCatalogRetry"_s);
        QVERIFY(retry);
        retry->click();
        QVERIFY(empty.viewModel().isLoading());
        QVERIFY(notCleared.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!empty.viewModel().isLoading(), viewHang);
    }

    // The layout probes write whether or not the performance monitor is on, from the moment
    // the table comes on screen.
    void probesWriteWithoutASwitch()
    {
        HelmCatalogService::Options options;
        options.repositories = {{u"bitnami"_s, u"Bitnami"_s, m_server.repositoryUrl(u"bitnami"_s)}};
        CatalogParts parts(options);
        auto &[service, defaults, layout, icons] = parts;
        K8sPerfMonitor monitor;
        QStringList layoutLines, widthLines, windowLines;
        TaggedLineCapture layoutCapture(u"HELM-LAYOUT", layoutLines);
        TaggedLineCapture widthCapture(u"HELM-WIDTH", widthLines);
        TaggedLineCapture windowCapture(u"HELM-WIN", windowLines);
        HelmCatalogView view(service, layout, icons, &monitor);
        view.resize(700, 300);
        QVERIFY(layoutLines.isEmpty() && widthLines.isEmpty()); // not on screen yet
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(view.countText(), u"2 of 2"_s, viewHang);
        QCOMPARE(layoutLines.count(u"[HELM-LAYOUT] geoProposed.w=700"_s), 1);
        QCOMPARE(widthLines.count(u"[HELM-WIDTH] table w=700.0"_s), 1);
        QVERIFY(std::ranges::any_of(widthLines, [](const QString &line) {
            return line.startsWith(u"[HELM-WIDTH] header w="_s);
        }));
        view.resize(800, 300);
        QCoreApplication::sendPostedEvents();
        QVERIFY(layoutLines.contains(u"[HELM-LAYOUT] geoProposed.w=800"_s));
        QVERIFY(widthLines.contains(u"[HELM-WIDTH] table w=800.0"_s));
        QVERIFY(std::ranges::any_of(layoutLines, [](const QString &line) {
            return line.startsWith(u"[HELM-LAYOUT] updateFlex container="_s);
        }));
        QTRY_VERIFY(windowLines.size() >= 2);
        // A width that stays the same writes nothing; coming on screen again writes it again.
        layoutLines.clear();
        widthLines.clear();
        view.resize(800, 300);
        QCoreApplication::sendPostedEvents();
        QVERIFY(widthLines.isEmpty());
        QVERIFY(!layoutLines.contains(u"[HELM-LAYOUT] geoProposed.w=800"_s));
        view.hide();
        view.show();
        QCOMPARE(layoutLines.count(u"[HELM-LAYOUT] geoProposed.w=800"_s), 1);
        QCOMPARE(widthLines.count(u"[HELM-WIDTH] table w=800.0"_s), 1);
        layoutLines.clear();
        widthLines.clear();
        windowLines.clear();

        monitor.setEnabled(true);
        const qint64 passesBefore = monitor.columnLayoutPasses;
        view.resize(900, 300);
        QCoreApplication::sendPostedEvents();
        QVERIFY(layoutLines.contains(u"[HELM-LAYOUT] geoProposed.w=900"_s));
        QVERIFY(widthLines.contains(u"[HELM-WIDTH] table w=900.0"_s));
        // One line and one counted pass for each recomputation of the flexible width.
        const auto flexLines = std::ranges::count_if(layoutLines, [](const QString &line) {
            return line.startsWith(u"[HELM-LAYOUT] updateFlex container="_s);
        });
        QVERIFY(flexLines > 0);
        QCOMPARE(monitor.columnLayoutPasses - passesBefore, qint64(flexLines));
        QCOMPARE(monitor.lastResolvedFlex, layout.lastFlex()->resolved);
        // A width the flexible column does not follow (it is at its widest) still counts.
        view.resize(1600, 300);
        QCoreApplication::sendPostedEvents();
        const qint64 settled = monitor.columnLayoutPasses;
        const double resolved = layout.resolvedFlexWidth();
        view.resize(1601, 300);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(layout.resolvedFlexWidth(), resolved);
        QVERIFY(monitor.columnLayoutPasses > settled);
        view.hide();
        view.show();
        QTRY_VERIFY(windowLines.size() >= 2);
        QVERIFY(windowLines.last().endsWith(u"widestHostingFitting.w=-1"_s));

        // Every update of the table surveys the window again, once the update is done.
        QTest::qWait(20);
        windowLines.clear();
        view.searchField()->setText(u"redis"_s);
        QVERIFY(windowLines.isEmpty());
        QTRY_COMPARE(windowLines.size(), 2);
        QVERIFY(windowLines.first().startsWith(u"[HELM-WIN] root contentMinSize.w="_s));
        QTest::qWait(20);
        QCOMPARE(windowLines.size(), 2); // once for the update, however many parts it changed
    }

    // The window report: the window's sizes, then each scroll area, depth first with the last
    // child first, and whether its document is wider than its clip by more than half a point.
    void windowReportSurveysTheScrollAreas()
    {
        HelmLayoutProbes probes;
        QStringList windowLines, scrollLines;
        TaggedLineCapture windowCapture(u"HELM-WIN", windowLines);
        TaggedLineCapture scrollCapture(u"HELM-SCROLL", scrollLines);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *wide = new QScrollArea;
        auto *document = new QWidget;
        document->setFixedSize(900, 40);
        wide->setWidget(document);
        auto *fitting = new QScrollArea;
        fitting->setWidgetResizable(true);
        fitting->setWidget(new QWidget);
        auto *bare = new QScrollArea;
        column->addWidget(wide);
        column->addWidget(fitting);
        column->addWidget(bare);
        window.resize(400, 300);
        probes.windowReport(&window, u"root"_s); // not in a window yet
        QVERIFY(windowLines.isEmpty() && scrollLines.isEmpty());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        probes.windowReport(&window, u"root"_s);
        QCOMPARE(windowLines.size(), 2);
        QVERIFY(windowLines.first().startsWith(u"[HELM-WIN] root contentMinSize.w="_s));
        QCOMPARE(windowLines.last(), u"[HELM-WIN] root widestHostingFitting.w=-1"_s);
        QCOMPARE(scrollLines.size(), 3);
        const auto clip = [](QScrollArea *area) { return QString::number(area->viewport()->width()); };
        QCOMPARE(scrollLines[0], u"[HELM-SCROLL] #0 clip.w=%1 doc.frame.w=-1 doc.fitting.w=-1 doc.intrinsic.w=-1 "
                                 u"docOverflowsClip=false"_s.arg(clip(bare)));
        QVERIFY2(scrollLines[1].startsWith(u"[HELM-SCROLL] #1 clip.w=%1 doc.frame.w=%1 "_s.arg(clip(fitting)))
                     && scrollLines[1].endsWith(u"docOverflowsClip=false"_s),
                 qPrintable(scrollLines[1]));
        QVERIFY2(scrollLines[2].startsWith(u"[HELM-SCROLL] #2 clip.w=%1 doc.frame.w=900 "_s.arg(clip(wide)))
                     && scrollLines[2].endsWith(u"docOverflowsClip=true"_s),
                 qPrintable(scrollLines[2]));

        // Without scroll areas: the two window lines only.
        QWidget plain;
        plain.resize(200, 100);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        windowLines.clear();
        scrollLines.clear();
        probes.windowReport(&plain, u"root"_s);
        QCOMPARE(windowLines.size(), 2);
        QVERIFY(scrollLines.isEmpty());

        // Hosting views, however deep: the widest fitting width of them all.
        auto *row = new QHBoxLayout(&plain);
        row->addWidget(new FixedHostingView(150));
        auto *nested = new QWidget;
        (new QVBoxLayout(nested))->addWidget(new FixedHostingView(321));
        row->addWidget(nested);
        row->addWidget(new FixedHostingView(90));
        windowLines.clear();
        probes.windowReport(&plain, u"root"_s);
        QCOMPARE(windowLines.last(), u"[HELM-WIN] root widestHostingFitting.w=321"_s);
    }

    void errorViewWhenNothingLoads()
    {
        HelmCatalogService::Options options;
        options.repositories = {{u"gone"_s, u"Gone"_s, m_server.repositoryUrl(u"gone"_s)}};
        m_server.setIndexMode(u"gone"_s, HelmRepoTestServer::IndexMode::notFound);
        CatalogParts parts(options);
        auto &[service, defaults, layout, icons] = parts;
        HelmCatalogView view(service, layout, icons);
        view.resize(700, 300);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(shownText(view).contains(u"Could not load Helm catalog"_s), viewHang);
        QVERIFY(view.countText().isEmpty());
        // Under the column titles, filling the rest of the table.
        QVERIFY(view.table()->horizontalHeader()->isVisible());
        auto *state = view.findChild<QWidget *>(u"HelmCatalogState"_s, Qt::FindChildrenRecursively);
        QVERIFY(state);
        QCOMPARE(state->parentWidget()->size(), view.table()->viewport()->size());
        // Narrower than its columns, the table cuts them at its edge rather than scroll sideways.
        QVERIFY(view.table()->header()->length() > view.table()->viewport()->width());
        QVERIFY(!view.table()->horizontalScrollBar()->isVisible());
        // A search over no catalog at all keeps the error view, with no line about matches.
        view.searchField()->setText(u"web"_s);
        QVERIFY(shownText(view).contains(u"Could not load Helm catalog"_s));
        QVERIFY(!shownText(view).contains(u"No charts match"_s));
        view.searchField()->clear();
        saveShot(view, u"helm-catalog-error"_s);
    }

    // The catalog's column titles: the sorted one carries a blue mark; the title under the
    // pointer lights up and shows the pointing hand; away from it, neither.
    void headerTitlesOfTheCatalog()
    {
        CatalogParts parts({});
        auto &[service, defaults, layout, icons] = parts;
        HelmCatalogView view(service, layout, icons);
        view.resize(900, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *header = static_cast<K8sTableHeader *>(view.table()->horizontalHeader());
        const int name = header->sectionOf(u"name"_s);
        const QRect cell(header->sectionViewportPosition(name), 0, header->sectionSize(name), header->height());
        const auto cellImage = [&] { return header->viewport()->grab(cell).toImage(); };
        const auto count = [](const QImage &image, auto &&match) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += match(image.pixelColor(x, y)) ? 1 : 0;
            return n;
        };
        const QImage still = cellImage();
        QVERIFY(count(still, [](const QColor &c) { return c.blue() - c.red() > 120; }) > 0);
        QCOMPARE(count(still, [](const QColor &c) { return c.red() - c.blue() > 120; }), 0);

        const QColor bare = still.pixelColor(still.width() - 8, 2);
        QMouseEvent move(QEvent::MouseMove, QPointF(cell.center()), header->viewport()->mapToGlobal(QPointF(cell.center())),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &move);
        QCOMPARE(header->hoveredLabel(), name);
        QCOMPARE(header->viewport()->cursor().shape(), Qt::PointingHandCursor);
        const QColor lit = cellImage().pixelColor(still.width() - 8, 2);
        QVERIFY2(lit.red() > bare.red() + 8, qPrintable(lit.name() + u" over "_s + bare.name()));

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(header, &leave);
        QCOMPARE(header->hoveredLabel(), -1);
        QCOMPARE(header->viewport()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(cellImage().pixelColor(still.width() - 8, 2), bare);
    }
};

// The chart inspector: its README from the documentation endpoint, its form, its sheet.
class HelmChartInspectorTest : public QObject {
    Q_OBJECT

    HelmRepoTestServer m_server;
    StubHelm m_helm;

    // The documentation and install services over the test repository.
    struct ChartWorld {
        HelmChartDocumentationService docs;
        HelmInstallService install;

        explicit ChartWorld(HelmRepoTestServer &server)
            : docs([&server] {
                HelmChartDocumentationService::Options options;
                options.baseUrl = [base = server.baseUrl()] { return base; };
                return options;
            }())
            , install([&server] {
                HelmInstallService::Environment environment;
                environment.kubeconfigPath = [](const QUuid &) { return std::optional<QString>(u"/snapshots/k.yaml"_s); };
                environment.repositories = {{u"bitnami"_s, u"Bitnami"_s, server.repositoryUrl(u"bitnami"_s)}};
                return environment;
            }())
        {
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(m_helm.install(makeTestFolder(u"helm"_s)));
        QVERIFY(m_server.listen());
        QVERIFY(m_server.addChart(u"bitnami"_s, {u"nginx"_s, u"16.0.0"_s, u"1.25"_s, u"Web"_s, {}, u"replicaCount: 2\n"_s,
                                                 u"# NGINX\n\nA web server with `TLS`.\n\n## Install\n\n"
                                                 "```yaml\nreplicaCount: 2\n```\n\n- one\n- two\n\n"
                                                 "> [!WARNING]\n> Mind the ports.\n"_s}));
    }
    void cleanupTestCase() { m_helm.restore(); }

    void showsTheChartAndItsReadme()
    {
        ChartWorld world(m_server);
        HelmChartDocumentationService &docs = world.docs;
        HelmInstallService &install = world.install;

        HelmChartEntry nginx = makeChart(u"bitnami"_s, u"nginx"_s, {u"16.0.0"_s, u"15.0.0"_s},
                                     u"NGINX Open Source is a web server"_s);
        nginx.versions[0].keywords = QStringList{u"nginx"_s, u"http"_s, u"web"_s, u"www"_s, u"proxy"_s, u"tls"_s};
        nginx.versions[0].home = u"https://nginx.org/http://mirror"_s;
        nginx.versions[1].sources = QStringList{u"not an address"_s, u"https://github.com/bitnami/charts"_s};
        HelmChartInspectorPanel panel(nginx, QUuid::createUuid(), {docs, install, {}, nullptr, {}});
        panel.resize(360, 900);
        panel.show();
        QCOMPARE(panel.docState().phase, HelmDocLoadState::Phase::loading);
        QTRY_COMPARE_WITH_TIMEOUT(panel.docState().phase, HelmDocLoadState::Phase::loaded, viewHang);
        const QString shown = shownText(panel);
        QVERIFY(shown.contains(u"DEPLOY TO CLUSTER"_s));
        QVERIFY(shown.contains(u"Releases"_s));
        QVERIFY(shown.contains(u"Keywords"_s)); // six keywords: the ABOUT block lists them
        QVERIFY(shown.contains(u"nginx.org/mirror"_s));
        QVERIFY(shown.contains(u"WARNING"_s));
        QVERIFY(shown.contains(u"yaml"_s));
        QVERIFY(shown.contains(u"helm install nginx bitnami/nginx"_s));
        saveShot(panel, u"helm-chart-inspector"_s);
        // Install: the symbol, 7 points, then the label, the pair centred in the button.
        {
            auto *button = panel.findChild<QToolButton *>(u"HelmInstallButton"_s);
            auto *symbol = button->findChild<QLabel *>(u"HelmInstallSymbol"_s);
            auto *label = button->findChild<QLabel *>(u"HelmInstallLabel"_s);
            QVERIFY(symbol && label);
            QCOMPARE(label->text(), u"Install"_s);
            QCOMPARE(button->height(), 38);
            QCOMPARE(label->x() - (symbol->x() + symbol->width()), 7);
            const int before = symbol->x();
            const int after = button->width() - (label->x() + label->width());
            QVERIFY2(qAbs(before - after) <= 1, qPrintable(u"%1 %2"_s.arg(before).arg(after)));
        }
        // Too narrow for the whole address, a link is cut in its middle; its tooltip keeps it all.
        QLabel *home = nullptr;
        for (QLabel *label : panel.findChildren<QLabel *>(u"HelmLink"_s))
            if (label->toolTip() == u"https://nginx.org/http://mirror"_s)
                home = label;
        QVERIFY(home);
        QVERIFY(!home->text().contains(u"…"_s));
        home->resize(60, home->height());
        QVERIFY(home->text().contains(u"…"_s));
        QVERIFY(!home->text().contains(u"nginx.org/mirror"_s));

        // Another version: the flag appears; the sources follow the selection, while the facts
        // still describe the current version.
        panel.findChild<QComboBox *>(u"HelmVersionMenu"_s)->setCurrentText(u"15.0.0"_s);
        QVERIFY(shownText(panel).contains(u"helm install nginx bitnami/nginx --version 15.0.0"_s));
        QVERIFY(shownText(panel).contains(u"github.com/bitnami/charts"_s));
        QVERIFY(!shownText(panel).contains(u"not an address"_s));
        QCOMPARE(factValue(panel, u"Chart"_s), u"16.0.0"_s);
        QCOMPARE(factValue(panel, u"Releases"_s), u"2"_s);

        // The defaults come through the install service (helm show values): the repository has
        // no 15.0.0, so the editor gets the comment; 16.0.0 has its values.
        QVERIFY(!shownText(panel).contains(u"Overrides merged over the chart defaults"_s)); // folded at first
        panel.loadChartDefaults();
        QVERIFY(panel.form().loadingDefaults);
        // The button's symbol is drawn at its 9-point size, not the style's icon size.
        QCOMPARE(panel.findChild<QToolButton *>(u"HelmLoadDefaults"_s)->iconSize(), QSize(11, 11));
        QWidget *spinner = panel.findChild<QWidget *>(u"HelmDefaultsSpinner"_s);
        QVERIFY(spinner && !spinner->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!panel.form().loadingDefaults, viewHang);
        QVERIFY(spinner->isHidden());
        QCOMPARE(panel.form().customValues, u"# Could not fetch chart defaults \u2014 enter overrides here.\n"_s);
        panel.findChild<QComboBox *>(u"HelmVersionMenu"_s)->setCurrentText(u"16.0.0"_s);
        panel.loadChartDefaults();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.form().loadingDefaults, viewHang);
        QCOMPARE(panel.form().customValues.trimmed(), u"replicaCount: 2"_s);
        QVERIFY(panel.form().showValuesEditor);
        // The editor fades in rather than appearing at once.
        QVERIFY(panel.isValuesEditorFading());
        QTRY_VERIFY(!panel.isValuesEditorFading());
        QVERIFY(shownText(panel).contains(u"• edited"_s));
        // The editor sits in the form's rounded, hairline-outlined frame.
        const HairlineOutline *editorOutline = HairlineOutline::of(panel.findChild<EditorHostView *>());
        QVERIFY(editorOutline);
        QCOMPARE(editorOutline->cornerRadius(), 7.0);
        QCOMPARE(editorOutline->color(), QColor(255, 255, 255, 18));
        saveShot(panel, u"helm-chart-inspector-values"_s);

        // Defaults that arrive once another chart is shown are not that chart's.
        for (QToolButton *button : panel.findChildren<QToolButton *>())
            if (button->text() == u"Clear"_s)
                button->click();
        QVERIFY(panel.form().customValues.isEmpty());
        auto *defaultsButton = panel.findChild<QToolButton *>(u"HelmLoadDefaults"_s);
        defaultsButton->click();
        QVERIFY(panel.form().loadingDefaults);
        // While it loads, the arc stands 4 before "Loading…".
        QCOMPARE(defaultsButton->text(), u"Loading…"_s);
        QTRY_COMPARE(defaultsButton->x() - (spinner->x() + spinner->width()), 4);
        saveShot(panel, u"helm-chart-inspector-loading-defaults"_s);
        const QString typed = panel.form().customValues;
        panel.setChart(makeChart(u"bitnami"_s, u"other"_s, {u"1.0.0"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(!panel.form().loadingDefaults, viewHang);
        QCOMPARE(panel.form().customValues, typed);
        QCOMPARE(panel.form().releaseName, u"other"_s);
        QVERIFY(!shownText(panel).contains(u"Releases"_s)); // one version: no count of them

        // Another chart without a README: the namespace stays, the release name follows.
        panel.findChild<QLineEdit *>(u"HelmNamespaceField"_s)->setText(u"apps"_s);
        emit panel.findChild<QLineEdit *>(u"HelmNamespaceField"_s)->textEdited(u"apps"_s);
        panel.setChart(makeChart(u"bitnami"_s, u"redis"_s, {}));
        QCOMPARE(panel.form().releaseName, u"redis"_s);
        QCOMPARE(panel.form().namespaceName, u"apps"_s);
        QCOMPARE(panel.form().resolvedVersion(), u"—"_s);
        QCOMPARE(factValue(panel, u"Chart"_s), u"—"_s);
        QCOMPARE(factValue(panel, u"App version"_s), u"—"_s);
        QTRY_VERIFY_WITH_TIMEOUT(panel.docState().phase != HelmDocLoadState::Phase::loading, viewHang);
        QCOMPARE(panel.docState().phase, HelmDocLoadState::Phase::failed);
        QVERIFY(shownText(panel).contains(u"Documentation unavailable."_s));
    }

    // Values typed just before Install go with it: the editor page tells of an edit a moment
    // after it is made, and the panel asks it for what it holds before the sheet takes them.
    void installTakesTheValuesTypedJustBefore()
    {
        QVERIFY(engineReady);
        m_helm.clearRuns();
        ChartWorld world(m_server);
        HelmChartDocumentationService &docs = world.docs;
        HelmInstallService &install = world.install;
        const KubernetesClusterRecord record = helmValues::shopCluster();
        QVERIFY(KubeconfigSnapshot::write(u"apiVersion: v1\nkind: Config\n"_s, record.id).has_value());

        QWidget window;
        window.resize(420, 1100);
        auto *panel = new HelmChartInspectorPanel(makeChart(u"bitnami"_s, u"nginx"_s, {u"16.0.0"_s}), record.id,
                                                  {docs, install, [record](const QUuid &) { return std::optional(record); },
                                                   nullptr, {}},
                                                  &window);
        panel->resize(window.size());
        window.show();
        panel->findChild<QToolButton *>(u"HelmValuesToggle"_s)->click();
        EditorHostView *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = panel->findChild<EditorHostView *>()) && editor->host().webView(), viewHang);
        QWebEnginePage *page = editor->host().webView()->page();
        QTRY_VERIFY_WITH_TIMEOUT(runEditorScript(page, u"typeof monaco !== 'undefined' && monaco.editor.getEditors().length > 0"_s)
                                     .toBool(),
                                 editorPageDeadline);

        runEditorScript(page, u"monaco.editor.getEditors()[0].getModel().setValue('replicaCount: 7\\n'); true"_s);
        panel->findChild<QToolButton *>(u"HelmInstallButton"_s)->click();
        HelmInstallSheet *sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = window.findChild<HelmInstallSheet *>()), viewHang);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->progress().state != HelmInstallProgress::State::running, viewHang);
        const QList<QJsonObject> runs = m_helm.runs();
        const auto installRun = std::ranges::find_if(runs, [](const QJsonObject &run) {
            return run.value(u"args"_s).toArray().first().toString() == u"install"_s;
        });
        QVERIFY(installRun != runs.end());
        QCOMPARE(installRun->value(u"values"_s).toString().trimmed(), u"replicaCount: 7"_s);
        KubeconfigSnapshot::remove(record.id);
    }
};

// The release inspector's sections against a stub helm and the store's live lists.
class HelmReleaseInspectorPanelTest : public QObject {
    Q_OBJECT

    StubHelm m_helm;

    // A release service whose gate says yes, and the inspector's model over it; charts come
    // from `repository`.
    struct ReleaseWorld {
        HelmReleaseDataService::Environment environment = [] {
            HelmReleaseDataService::Environment e;
            e.kubeconfigPath = [](const QUuid &) { return std::optional<QString>(u"/snapshots/k.yaml"_s); };
            e.gate.confirm = [](SafeguardConfirmation) -> QCoro::Task<bool> { co_return true; };
            e.relist = [](QUuid) -> QCoro::Task<> { co_return; };
            return e;
        }();
        HelmReleaseDataService service{environment};
        HelmReleaseInspectorModel model;

        explicit ReleaseWorld(const QString &repository)
            : model(service, {environment.relist, [repository](const kube::HelmRelease &r) {
                                  return std::optional(HelmChartReference{repository, r.chart, {}});
                              }})
        {
        }
    };

private slots:
    void initTestCase() { QVERIFY(m_helm.install(makeTestFolder(u"helm"_s))); }
    void cleanupTestCase() { m_helm.restore(); }
    // Each case reads only the helm runs it made.
    void init() { m_helm.clearRuns(); }

    void sectionsAndOutcomes()
    {
        ReleaseWorld world(u"bitnami"_s);
        HelmReleaseInspectorModel &model = world.model;
        m_helm.setCanned({{u"get values"_s, helmValues::answer(u"replicaCount: 2\n"_s)},
                          {u"get notes"_s, helmValues::answer(u"Visit http://web.shop.svc\n  kubectl get pods -l app=<name> && echo ok\n"_s)},
                          {u"history"_s, helmValues::answer(u"REVISION\tUPDATED\tSTATUS\tCHART\tAPP VERSION\tDESCRIPTION\n"
                                                "1\tMon Jan  1 10:00:00 2024\tsuperseded\tnginx-with-a-chart-name-far-wider-than-its-column-15.0.0\t1.25\tInstall\n"
                                                "2\tTue Jan  2 10:00:00 2024\tdeployed\tnginx-16.0.0\t1.25\tUpgrade\n"_s)},
                          {u"uninstall"_s, helmValues::answer({}, u"Error: uninstall: timed out waiting for the condition\n"_s, 1)}});
        const kube::HelmRelease release = webRelease();
        KubernetesStore store;
        HelmReleaseInspectorPanel panel(model, store);
        QSignalSpy closing(&panel, &HelmReleaseInspectorPanel::closeRequested);
        const KubernetesClusterRecord shop = helmValues::shopCluster();
        model.show(release, shop);
        panel.resize(420, 1200);
        panel.show();
        QVERIFY(shownText(panel).contains(u"Loading history…"_s));
        QTRY_VERIFY_WITH_TIMEOUT(model.historyState().phase == HelmTextState::Phase::loaded
                                     && model.notesState().phase == HelmTextState::Phase::loaded
                                     && model.valuesState().phase == HelmTextState::Phase::loaded,
                                 viewHang);
        QString shown = shownText(panel);
        for (const QString &text : {u"OVERVIEW"_s, u"VALUES"_s, u"NOTES"_s, u"MANAGED RESOURCES"_s, u"REVISION HISTORY"_s,
                                    u"Visit http://web.shop.svc"_s, u"No labeled resources found for this release."_s,
                                    u"current"_s, u"rev 2"_s, u"app 1.25"_s, u"Chart Ver"_s})
            QVERIFY2(shown.contains(text), qPrintable(text));
        QCOMPARE(panel.findChildren<QToolButton *>(u"HelmRollback"_s).size(), 1);
        // The notes read as helm printed them, 3 points apart, and can be selected.
        auto *notes = panel.findChild<QLabel *>(u"HelmNotesText"_s);
        QVERIFY(notes);
        QTextDocument notesDocument;
        notesDocument.setHtml(notes->text());
        QCOMPARE(notesDocument.toPlainText(), u"Visit http://web.shop.svc\n  kubectl get pods -l app=<name> && echo ok"_s);
        for (QTextBlock block = notesDocument.begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
            QCOMPARE(block.blockFormat().lineHeight(), 3.0);
        }
        QVERIFY(notes->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        // A chart name wider than its column stays on one line, cut at its end.
        const auto longChart = [&]() -> QString {
            for (auto *label : panel.findChildren<QLabel *>(u"HelmRevisionChart"_s))
                if (label->toolTip().startsWith(u"nginx-with"_s))
                    return label->text();
            return {};
        };
        QVERIFY2(longChart().startsWith(u"nginx-with"_s) && longChart().endsWith(u'\u2026'), qPrintable(longChart()));
        // An overview value wider than its cell stays on one line, cut in its middle.
        kube::HelmRelease longNamed = release;
        longNamed.chart = u"chart-"_s + QString(80, u'c') + u"-end"_s;
        model.show(longNamed, shop);
        const auto chartFact = [&]() -> QString {
            for (auto *label : panel.findChildren<QLabel *>(u"HelmFactValue"_s))
                if (label->toolTip() == longNamed.chart)
                    return label->text();
            return {};
        };
        QTRY_VERIFY2_WITH_TIMEOUT(chartFact().startsWith(u"chart-"_s) && chartFact().endsWith(u"-end"_s)
                                      && chartFact().contains(u'\u2026'),
                                  qPrintable(chartFact()), viewHang);
        model.show(release, shop);
        QTRY_VERIFY_WITH_TIMEOUT(model.historyState().phase == HelmTextState::Phase::loaded, viewHang);
        saveShot(panel, u"helm-release-inspector"_s);

        // The managed resources follow the store's lists.
        kube::Deployment web;
        web.metadata.emplace();
        web.metadata->name = u"web-nginx"_s;
        web.metadata->namespaceName = u"shop"_s;
        web.metadata->labels = kube::Labels{{u"app.kubernetes.io/instance"_s, u"web"_s}};
        web.spec.emplace();
        web.spec->replicas = 2;
        // A name far wider than the panel stays on one line, shortened in its middle, and its
        // readiness keeps its place beside it.
        kube::Deployment wide = web;
        wide.metadata->name = u"web-"_s + QString(120, u'x') + u"-end"_s;
        store.mergeListing<kube::Deployment>(shop.id, {web, wide});
        shown = shownText(panel);
        QVERIFY(shown.contains(u"DEPLOYMENT"_s));
        QVERIFY(shown.contains(u"web-nginx"_s));
        QVERIFY(shown.contains(u"0/2"_s));
        QVERIFY(!shown.contains(u"No labeled resources found for this release."_s));
        // What is wrong with the long name's row; empty once it is shortened in place.
        const auto wideRow = [&]() -> QString {
            for (auto *label : panel.findChildren<QLabel *>()) {
                if (!label->text().startsWith(u"web-x"_s))
                    continue;
                const QRect box = label->geometry();
                QWidget *row = label->parentWidget();
                const bool besideIt = std::ranges::any_of(row->findChildren<QLabel *>(), [&](QLabel *other) {
                    return other->text() == u"0/2"_s && other->isVisible() && other->geometry().left() >= box.right()
                        && other->geometry().right() <= row->width();
                });
                if (label->text().contains(u'\u2026') && label->text().endsWith(u"-end"_s)
                    && !label->wordWrap() && besideIt)
                    return {};
                return u"%1 (%2 wide in a row %3 wide)"_s.arg(label->text().left(12)).arg(box.width()).arg(row->width());
            }
            return u"no row for the long name"_s;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(wideRow().isEmpty(), qPrintable(wideRow()), viewHang);

        // A failed uninstall says why and keeps the panel open.
        panel.findChild<QToolButton *>(u"HelmReleaseUninstall"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(model.uninstallError().has_value(), viewHang);
        QVERIFY(shownText(panel).contains(u"timed out waiting for the condition"_s));
        QCOMPARE(closing.size(), 0);
        saveShot(panel, u"helm-release-inspector-uninstall-failed"_s);

        // A failed rollback shows its error in place of the history.
        m_helm.setCanned({{u"rollback"_s, helmValues::answer({}, u"Error: release has no 1 version\n"_s, 1)}});
        panel.findChild<QToolButton *>(u"HelmRollback"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(model.historyState().phase, HelmTextState::Phase::failed, viewHang);
        QVERIFY(shownText(panel).contains(u"release has no 1 version"_s));
    }

    // The row of the release's own revision reads "current" and offers no rollback; every other
    // row rolls back to its own revision. A release whose revision is not listed marks no row.
    void historyMarksTheCurrentRevision()
    {
        ReleaseWorld world(u"bitnami"_s);
        HelmReleaseInspectorModel &model = world.model;
        m_helm.setCanned({{u"history"_s, helmValues::answer(u"REVISION\tUPDATED\tSTATUS\tCHART\tAPP VERSION\tDESCRIPTION\n"
                                                            "1\tMon Jan  1 10:00:00 2024\tsuperseded\tnginx-15.0.0\t1.25\tInstall\n"
                                                            "2\tTue Jan  2 10:00:00 2024\tsuperseded\tnginx-16.0.0\t1.25\tUpgrade\n"
                                                            "3\tWed Jan  3 10:00:00 2024\tdeployed\tnginx-17.0.0\t1.25\tUpgrade\n"_s)},
                          {u"rollback"_s, helmValues::answer(u"Rollback was a success!\n"_s)}});
        KubernetesStore store;
        HelmReleaseInspectorPanel panel(model, store);
        panel.resize(420, 1200);
        panel.show();
        // The revision shown at the start of the row an action cell belongs to.
        const auto rowRevision = [](QWidget *cell) {
            QWidget *row = cell->parentWidget()->parentWidget();
            return row->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).value(0)->text();
        };
        const auto marked = [&] {
            QStringList current;
            for (QLabel *label : panel.findChildren<QLabel *>())
                if (label->text() == u"current"_s)
                    current << rowRevision(label);
            return current;
        };
        const auto offered = [&] {
            QStringList revisions;
            for (QToolButton *button : panel.findChildren<QToolButton *>(u"HelmRollback"_s))
                revisions << rowRevision(button);
            revisions.sort();
            return revisions;
        };
        kube::HelmRelease release = webRelease();
        for (const auto &[revision, current, rollbacks] :
             {std::tuple{qint64(2), QStringList{u"2"_s}, QStringList{u"1"_s, u"3"_s}},
              std::tuple{qint64(9), QStringList{}, QStringList{u"1"_s, u"2"_s, u"3"_s}}}) {
            release.revision = revision;
            model.show(release, helmValues::shopCluster());
            QTRY_VERIFY_WITH_TIMEOUT(model.historyState().phase == HelmTextState::Phase::loaded, viewHang);
            QTRY_COMPARE_WITH_TIMEOUT(offered(), rollbacks, viewHang);
            QCOMPARE(marked(), current);
        }

        release.revision = 2;
        model.show(release, helmValues::shopCluster());
        QTRY_COMPARE_WITH_TIMEOUT(offered(), (QStringList{u"1"_s, u"3"_s}), viewHang);
        // The show's own loads have ended, so the first run from here is the click's.
        QTRY_VERIFY_WITH_TIMEOUT(model.valuesState().phase != HelmTextState::Phase::loading
                                     && model.notesState().phase != HelmTextState::Phase::loading,
                                 viewHang);
        m_helm.clearRuns();
        for (QToolButton *button : panel.findChildren<QToolButton *>(u"HelmRollback"_s))
            if (rowRevision(button) == u"3"_s)
                button->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_helm.runs().isEmpty(), viewHang);
        QStringList first;
        for (const QJsonValue &value : m_helm.runs().first().value(u"args"_s).toArray())
            first << value.toString();
        QCOMPARE(first.mid(0, 3), (QStringList{u"rollback"_s, u"web"_s, u"3"_s}));
    }

    // VALUES: its three controls in every state; the editor hidden under a spinner until its
    // page is ready; the progress row while helm upgrades; the red and green outcomes above
    // the editor, and Reset taking them away.
    void valuesSectionStatesAndOutcomes()
    {
        QVERIFY(engineReady);
        ReleaseWorld world(u"community"_s);
        HelmReleaseInspectorModel &model = world.model;
        m_helm.setCanned({{u"get values"_s, helmValues::answer(u"null\n"_s)}});
        KubernetesStore store;
        HelmReleaseInspectorPanel panel(model, store);
        model.show(webRelease(), helmValues::shopCluster());
        panel.resize(420, 1200);
        panel.show();
        const auto button = [&](const QString &name) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return panel.findChild<QToolButton *>(name);
        };
        QTRY_COMPARE_WITH_TIMEOUT(model.valuesState().phase, HelmTextState::Phase::empty, viewHang);
        QTRY_VERIFY_WITH_TIMEOUT(shownText(panel).contains(u"No user-supplied values."_s), viewHang);
        QVERIFY(button(u"HelmValuesCopy"_s) && button(u"HelmValuesReset"_s) && button(u"HelmValuesUpgrade"_s));
        QCOMPARE(button(u"HelmValuesCopy"_s)->toolTip(), u"Copy"_s);
        QCOMPARE(button(u"HelmValuesReset"_s)->toolTip(), u"Reset"_s);
        QCOMPARE(button(u"HelmValuesUpgrade"_s)->toolTip(), QString());

        // The failing upgrade is held until the progress row has been seen.
        const QString release = m_helm.folder() + u"/let-the-upgrade-go"_s;
        QJsonObject failing = helmValues::answer({}, u"Error: UPGRADE FAILED: no deployed releases\n"_s, 1);
        failing.insert(u"holdUntil"_s, release);
        m_helm.setCanned({{u"get values"_s, helmValues::answer(u"replicaCount: 2\n"_s)}, {u"upgrade"_s, failing}});
        model.refreshRelease();
        QTRY_COMPARE_WITH_TIMEOUT(model.valuesState().phase, HelmTextState::Phase::loaded, viewHang);
        QCoreApplication::sendPostedEvents();
        auto *cover = panel.findChild<QWidget *>(u"HelmEditorCover"_s);
        auto *editor = panel.findChild<EditorHostView *>();
        QVERIFY(cover && editor);
        QCOMPARE(cover->geometry(), editor->geometry());
        QCOMPARE(cover->height(), 300);
        QVERIFY(cover->isVisible());
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(editor->graphicsEffect());
        QVERIFY(fade && fade->opacity() == 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(!cover->isVisible(), editorPageDeadline);
        QCOMPARE(fade->opacity(), 1.0);

        button(u"HelmValuesUpgrade"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(model.isSavingUpgrade(), viewHang);
        QVERIFY(shownText(panel).contains(u"Upgrading…"_s));
        QVERIFY(!button(u"HelmValuesUpgrade"_s));
        QFile let(release);
        QVERIFY(let.open(QIODevice::WriteOnly));
        let.close();
        QTRY_VERIFY_WITH_TIMEOUT(model.upgradeError().has_value(), viewHang);
        QVERIFY(shownText(panel).contains(u"no deployed releases"_s));
        QVERIFY(button(u"HelmValuesUpgrade"_s));

        m_helm.setCanned({{u"get values"_s, helmValues::answer(u"replicaCount: 2\n"_s)}});
        button(u"HelmValuesUpgrade"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(model.upgradeDone(), viewHang);
        QString shown = shownText(panel);
        QVERIFY(shown.contains(u"Upgrade applied successfully."_s));
        QVERIFY(!shown.contains(u"no deployed releases"_s));

        button(u"HelmValuesReset"_s)->click();
        QVERIFY(!shownText(panel).contains(u"Upgrade applied successfully."_s));
        QVERIFY(editor->isVisible());
    }

    // Values typed just before Upgrade go with it: the editor page tells of an edit a moment
    // after it is made, and the panel asks it for what it holds first.
    void upgradeTakesTheValuesTypedJustBefore()
    {
        QVERIFY(engineReady);
        ReleaseWorld world(u"community"_s);
        HelmReleaseInspectorModel &model = world.model;
        m_helm.setCanned({{u"get values"_s, helmValues::answer(u"replicaCount: 2\n"_s)}});
        const kube::HelmRelease release = webRelease();
        KubernetesStore store;
        HelmReleaseInspectorPanel panel(model, store);
        model.show(release, helmValues::shopCluster());
        panel.resize(420, 1200);
        panel.show();
        EditorHostView *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = panel.findChild<EditorHostView *>()) && editor->host().webView(), viewHang);
        QWebEnginePage *page = editor->host().webView()->page();
        const QString value = u"typeof monaco !== 'undefined' && monaco.editor.getEditors().length > 0"
                              " ? monaco.editor.getEditors()[0].getModel().getValue() : null"_s;
        QTRY_COMPARE_WITH_TIMEOUT(runEditorScript(page, value).toString().trimmed(), u"replicaCount: 2"_s, editorPageDeadline);

        runEditorScript(page, u"monaco.editor.getEditors()[0].getModel().setValue('replicaCount: 5\\n'); true"_s);
        panel.findChild<QToolButton *>(u"HelmValuesUpgrade"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(model.upgradeDone() || model.upgradeError(), viewHang);
        QVERIFY2(!model.upgradeError(), qPrintable(model.upgradeError().value_or(QString())));
        const QList<QJsonObject> runs = m_helm.runs();
        const auto upgrade = std::ranges::find_if(runs, [](const QJsonObject &run) {
            return run.value(u"args"_s).toArray().first().toString() == u"upgrade"_s;
        });
        QVERIFY(upgrade != runs.end());
        QCOMPARE(upgrade->value(u"values"_s).toString(), u"replicaCount: 5\n"_s);

        // Copy, too, takes what the editor holds, edits not yet told of included.
        runEditorScript(page, u"monaco.editor.getEditors()[0].getModel().setValue('replicaCount: 7\\n'); true"_s);
        panel.findChild<QToolButton *>(u"HelmValuesCopy"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(), u"replicaCount: 7\n"_s, viewHang);
    }
};

OBRE_TEST(HelmMarkdownViewTest)
OBRE_TEST(HelmInlineStatesTest)
OBRE_TEST(FlowLayoutTest)
OBRE_TEST(HelmRepoBrandIconTest)
OBRE_TEST(HelmRepoBrandGlyphTest)
OBRE_TEST(HelmInstallSheetTest)
OBRE_TEST(HelmCatalogViewTest)
OBRE_TEST(HelmChartInspectorTest)
OBRE_TEST(HelmReleaseInspectorPanelTest)

#include "HelmViewsTest.moc"
