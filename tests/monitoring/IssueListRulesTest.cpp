/*
 * Checks the list rules for issues as plain functions and values: filtering and sorting, the sort
 * menu, paging, age and date texts, target labels and percentages. The filter and sort tests share
 * one constant fixture of five issues and compare only the resulting titles, so a failure shows
 * which rows are wrong or out of order. QTest runs each slot whose name ends in _data first and
 * then calls its partner once per row. The remaining tests build their own small values, and no
 * slot depends on another having run.
 */
#include "TestRegistry.h"
#include "issues/IssueListRules.h"

#include <QLocale>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// Must stay above listFixture, whose initialisation reads it; globals in one source file are
// initialised from top to bottom.
const QDateTime listT0 = QDateTime::fromString(u"2026-03-01T10:00:00Z"_s, Qt::ISODate);

// The title repeats the id, so titles() can identify a row.
AppIssue listIssue(const QString &id, IssueSeverity severity, int secondsAfterT0, IssueCategory category,
                   std::optional<QString> target = std::nullopt, const QString &message = {})
{
    AppIssue issue;
    issue.id = id;
    issue.title = id;
    issue.severity = severity;
    issue.detectedAt = listT0.addSecs(secondsAfterT0);
    issue.category = category;
    issue.targetName = target;
    issue.message = message;
    // Source and details hold "disk" in every row, so a search that looked there would return all
    // five issues instead of one.
    issue.source = u"Disk source"_s;
    issue.details = {{u"Note"_s, u"disk"_s}};
    return issue;
}

// In the store's order: by severity, then as gathered.
const QList<AppIssue> listFixture{
    listIssue(u"Root volume full"_s, IssueSeverity::critical, 10, IssueCategory::metrics, u"web-01"_s),
    listIssue(u"agent stopped"_s, IssueSeverity::critical, 30, IssueCategory::system),
    listIssue(u"Zombie tunnel"_s, IssueSeverity::warning, 30, IssueCategory::tunnel, u"db"_s),
    listIssue(u"PROD locked"_s, IssueSeverity::warning, 0, IssueCategory::auth, std::nullopt, u"Unlock with DISK key"_s),
    listIssue(u"Pod pending"_s, IssueSeverity::info, 20, IssueCategory::kubernetes, u"Api"_s),
};

QStringList titles(const QList<AppIssue> &issues)
{
    QStringList out;
    for (const AppIssue &issue : issues)
        out << issue.title;
    return out;
}

} // namespace

// QTest carries column values through the meta-type system. The macro has to stand at global scope
// with qualified type names.
Q_DECLARE_METATYPE(obre::IssueListFilter)
Q_DECLARE_METATYPE(obre::IssueSortColumn)

class IssueListRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Values are streamed in the order the columns are added. The flag reverses the comparison,
    // not the finished list: rows with equal keys keep the fixture's order either way.
    void filterAndSort_data()
    {
        QTest::addColumn<IssueListFilter>("filter");
        QTest::addColumn<IssueSortColumn>("column");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QStringList>("expected");
        const IssueListFilter none;
        using C = IssueSortColumn;
        // Equal times keep the store's order: critical before warning.
        QTest::newRow("newest first") << none << C::date << true
                                      << QStringList{u"agent stopped"_s, u"Zombie tunnel"_s, u"Pod pending"_s,
                                                     u"Root volume full"_s, u"PROD locked"_s};
        // agent stopped and Zombie tunnel are both at 30 s and stay in that order here too, so
        // this is not the previous row read backwards.
        QTest::newRow("oldest first") << none << C::date << false
                                      << QStringList{u"PROD locked"_s, u"Root volume full"_s, u"Pod pending"_s,
                                                     u"agent stopped"_s, u"Zombie tunnel"_s};
        QTest::newRow("subject A to Z ignores case") << none << C::subject << false
                                      << QStringList{u"agent stopped"_s, u"Pod pending"_s, u"PROD locked"_s,
                                                     u"Root volume full"_s, u"Zombie tunnel"_s};
        QTest::newRow("status true: critical first") << none << C::status << true
                                      << QStringList{u"Root volume full"_s, u"agent stopped"_s, u"Zombie tunnel"_s,
                                                     u"PROD locked"_s, u"Pod pending"_s};
        QTest::newRow("status false: info first") << none << C::status << false
                                      << QStringList{u"Pod pending"_s, u"Zombie tunnel"_s, u"PROD locked"_s,
                                                     u"Root volume full"_s, u"agent stopped"_s};
        // The two issues without a target come first in fixture order, then Api, db, web-01,
        // compared without regard to case.
        QTest::newRow("target false: missing targets first") << none << C::target << false
                                      << QStringList{u"agent stopped"_s, u"PROD locked"_s, u"Pod pending"_s,
                                                     u"Zombie tunnel"_s, u"Root volume full"_s};
        // Read backwards, the categories run tunnel, system, metrics, kubernetes, auth.
        QTest::newRow("category by its word, Z to A") << none << C::category << true
                                      << QStringList{u"Zombie tunnel"_s, u"agent stopped"_s, u"Root volume full"_s,
                                                     u"Pod pending"_s, u"PROD locked"_s};
        IssueListFilter search;
        search.searchText = u"DISK"_s; // message matches; source and details are not searched
        QTest::newRow("search is case-blind, not in source or details")
            << search << C::date << true << QStringList{u"PROD locked"_s};
        IssueListFilter target;
        // The stored target is web-01, so this row needs both a case-blind comparison and a match
        // on part of the name.
        target.searchText = u"WEB-0"_s;
        QTest::newRow("search finds target names") << target << C::date << true << QStringList{u"Root volume full"_s};
        IssueListFilter blank;
        blank.searchText = u" "_s;
        QTest::newRow("a blank is searched as it is")
            << blank << C::subject << false
            << QStringList{u"agent stopped"_s, u"Pod pending"_s, u"PROD locked"_s, u"Root volume full"_s,
                           u"Zombie tunnel"_s};
        IssueListFilter both;
        both.category = IssueCategory::tunnel;
        // Both conditions must hold: severity alone would also let PROD locked through.
        both.severity = IssueSeverity::warning;
        QTest::newRow("category and severity") << both << C::date << true << QStringList{u"Zombie tunnel"_s};
        IssueListFilter nothing;
        nothing.category = IssueCategory::rdp;
        QTest::newRow("a category without issues") << nothing << C::date << true << QStringList{};
    }
    void filterAndSort()
    {
        QFETCH(IssueListFilter, filter);
        QFETCH(IssueSortColumn, column);
        QFETCH(bool, flag);
        QFETCH(QStringList, expected);
        // The empty set ignores no id, so filter and sort alone shape the result.
        QCOMPARE(titles(filteredIssues(listFixture, {}, filter, {column, flag})), expected);
    }

    void ignoredIssuesShowOnlyWhenAsked()
    {
        const QSet<QString> ignored{u"agent stopped"_s, u"Pod pending"_s};
        IssueListFilter filter;
        filter.severity = IssueSeverity::critical;
        QCOMPARE(titles(filteredIssues(listFixture, ignored, filter, {})), QStringList{u"Root volume full"_s});
        filter.showIgnored = true;
        // Asking for ignored issues does not lift the severity filter: Pod pending is info and
        // stays out. The default sort is newest first, so agent stopped (30 s) precedes Root
        // volume full (10 s).
        QCOMPARE(titles(filteredIssues(listFixture, ignored, filter, {})),
                 (QStringList{u"agent stopped"_s, u"Root volume full"_s}));
    }

    // The sort menu and the column titles drive one sort.
    void sortMenuAndColumnTitles()
    {
        QCOMPARE(sortFor(IssueSortMode::oldestFirst), (IssueSort{IssueSortColumn::date, false}));
        QCOMPARE(sortFor(IssueSortMode::severity), (IssueSort{IssueSortColumn::status, true}));
        IssueSort sort;
        // A default sort is by date with true. Clicking the current column flips the flag, giving
        // false; clicking status next starts it at true instead of carrying the false over, and a
        // second click there flips it to false.
        sort = clickedColumn(sort, IssueSortColumn::date);
        QCOMPARE(sort, (IssueSort{IssueSortColumn::date, false}));
        QCOMPARE(sortModeOf(sort), IssueSortMode::oldestFirst);
        sort = clickedColumn(sort, IssueSortColumn::status);
        QCOMPARE(sort, (IssueSort{IssueSortColumn::status, true}));
        QCOMPARE(sortModeOf(sort), IssueSortMode::severity);
        sort = clickedColumn(sort, IssueSortColumn::status);
        // The menu has no entry for status with false, so the title falls back to the column's
        // name and an arrow.
        QCOMPARE(sortModeOf(sort), std::nullopt);
        QCOMPARE(sortMenuTitle(sort), u"Status ↑"_s);
        QCOMPARE(sortMenuTitle(clickedColumn(sort, IssueSortColumn::subject)), u"Subject ↓"_s);
        QCOMPARE(sortMenuTitle(sortFor(IssueSortMode::oldestFirst)), u"Oldest first"_s);
        QCOMPARE(issueSortColumns.fromRaw(u"Date"), std::nullopt);
    }

    void paging()
    {
        // The values are the issue count, the page size and the page number counted from 1. An
        // empty list still has one page.
        IssuePaging empty{0, 20, 1};
        QCOMPARE(empty.totalPages(), 1);
        QCOMPARE(empty.rangeText(), u"0–0 of 0"_s);
        QVERIFY(!empty.canGoBack() && !empty.canGoForward());
        IssuePaging last{45, 20, 3};
        QCOMPARE(last.totalPages(), 3);
        // Page 3 starts at (3 - 1) * 20 = 40, counted from 0, and end() is exclusive. The text
        // counts from 1, hence 41–45.
        QCOMPARE(last.first(), 40);
        QCOMPARE(last.end(), 45);
        QCOMPARE(last.rangeText(), u"41–45 of 45"_s);
        QVERIFY(last.canGoBack() && !last.canGoForward());
        // 30 issues fill two pages, and page 3 would start at 40. The range must come out empty,
        // not negative.
        IssuePaging beyond{30, 20, 3};
        QCOMPARE(beyond.end() - beyond.first(), 0);
        QCOMPARE(beyond.totalPages(), 2);
    }

    void ages_data()
    {
        // QTest insists that a streamed value has exactly the column's type, hence the LL
        // suffixes.
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0LL << u"0 secs ago"_s;
        QTest::newRow("1") << 1000LL << u"1 sec ago"_s;
        // Ages are cut down to whole units, never rounded up: 59.9 s gives 59 secs, 119 s gives 1
        // min, and 200000 s, about 2.3 days, gives 2d.
        QTest::newRow("59.9") << 59900LL << u"59 secs ago"_s;
        QTest::newRow("119") << 119000LL << u"1 min ago"_s;
        QTest::newRow("120") << 120000LL << u"2 mins ago"_s;
        QTest::newRow("3599") << 3599000LL << u"59 mins ago"_s;
        QTest::newRow("3600") << 3600000LL << u"1h ago"_s;
        QTest::newRow("86399") << 86399000LL << u"23h ago"_s;
        QTest::newRow("200000") << 200000000LL << u"2d ago"_s;
        QTest::newRow("future") << -5000LL << u"-5 secs ago"_s;
    }
    void ages()
    {
        QFETCH(qint64, msecs);
        QFETCH(QString, text);
        // The detection time comes first and the present second, so a present 5 s before detection
        // gives -5.
        QCOMPARE(issueAge(listT0, listT0.addMSecs(msecs)), text);
    }

    // The day of detection near the present goes by its word, the others by their date; the
    // time follows in every case.
    void detectedDays()
    {
        const QDateTime now(QDate(2026, 3, 10), QTime(15, 0), Qt::LocalTime);
        // Formatted with the default locale, so the expected text follows the machine's settings.
        const QString time = QLocale().toString(QTime(9, 30), QLocale::ShortFormat);
        // Days are added to the date, not seconds to the time, which keeps 09:30 across a clock
        // change. Calendar days decide the word: yesterday's 09:30 is about 29.5 hours before now,
        // yet still Yesterday.
        const auto at = [&](int days) { return QDateTime(now.date().addDays(days), QTime(9, 30), Qt::LocalTime); };
        QCOMPARE(issueDetectedText(at(0), now), u"Today at "_s + time);
        QCOMPARE(issueDetectedText(at(-1), now), u"Yesterday at "_s + time);
        QCOMPARE(issueDetectedText(at(1), now), u"Tomorrow at "_s + time);
        QCOMPARE(issueDetectedText(at(-2), now), QLocale().toString(QDate(2026, 3, 8), u"MMM d, yyyy"_s) + u" at "_s + time);
    }

    void targetLabels()
    {
        // One issue is changed step by step, so each check builds on the state left by the one
        // before. With both entries present, Cluster wins over host.
        AppIssue issue;
        issue.details = {{u"Cluster"_s, u"prod-eu"_s}, {u"host"_s, u"web-01"_s}};
        QCOMPARE(issueTargetLabel(issue), u"prod-eu"_s);
        // A Cluster entry without text is passed over and host answers.
        issue.details[u"Cluster"_s] = QString();
        QCOMPARE(issueTargetLabel(issue), u"web-01"_s);
        issue.details.clear();
        // With no details left, the label is the title's text after the colon, trimmed. No colon,
        // or only white space after it, gives no label.
        issue.title = u"High CPU: web-01"_s;
        QCOMPARE(issueTargetLabel(issue), u"web-01"_s);
        issue.title = u"Disk nearly full"_s;
        QCOMPARE(issueTargetLabel(issue), std::nullopt);
        issue.title = u"Disk: \t "_s;
        QCOMPARE(issueTargetLabel(issue), std::nullopt);
        issue.targetName = u"db-1"_s;
        QCOMPARE(issueTargetLabel(issue), u"db-1"_s);
    }

    void attentionPercent()
    {
        // 1 of 8 is 12.5 %, which rounds up to 13; 2 of 3 is 66.7 %, giving 67. A total of zero
        // gives 0% without dividing.
        QCOMPARE((IssueAttention{1, 8}.percentText()), u"13%"_s);
        QCOMPARE((IssueAttention{2, 3}.percentText()), u"67%"_s);
        QCOMPARE((IssueAttention{0, 0}.percentText()), u"0%"_s);
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included below the class, or its
// meta-object is missing at link time.
OBRE_TEST(IssueListRulesTest)
#include "IssueListRulesTest.moc"
