#include "identity/DataTruth.h"
#include "HashCheck.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "identity/ui/SourceBadgePopover.h"

#include <QLabel>
#include <QLayout>
#include <QTest>

using namespace obre;

namespace {

// The texts of the card's labels, top to bottom and left to right.
QStringList cardTexts(const SourceBadgePopover &card)
{
    QList<QLabel *> labels = card.findChildren<QLabel *>();
    std::sort(labels.begin(), labels.end(),
              [](QLabel *a, QLabel *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    QStringList texts;
    for (QLabel *label : labels)
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

QLabel *labelWithText(const SourceBadgePopover &card, const QString &text)
{
    for (QLabel *label : card.findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

void show(SourceBadgePopover &card)
{
    card.adjustSize();
    card.show();
    QCoreApplication::processEvents();
}

} // namespace

class DataTruthTest : public QObject {
    Q_OBJECT

private slots:
    void statusFromRaw_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<DataTruthStatus>>("status");
        QTest::newRow("verified") << "verified" << std::optional(DataTruthStatus::verified);
        QTest::newRow("unavailable") << "unavailable" << std::optional(DataTruthStatus::unavailable);
        QTest::newRow("label, capitalised") << "Verified" << std::optional<DataTruthStatus>();
        QTest::newRow("padded") << " stale" << std::optional<DataTruthStatus>();
        QTest::newRow("other word") << "unknown" << std::optional<DataTruthStatus>();
        QTest::newRow("empty") << "" << std::optional<DataTruthStatus>();
    }
    void statusFromRaw()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<DataTruthStatus>, status);
        QCOMPARE(dataTruthStatusFromRaw(raw), status);
    }

    void statusLooks()
    {
        using enum DataTruthStatus;
        QCOMPARE(allDataTruthStatuses(), (QList{verified, partial, missing, mismatch, stale, unavailable}));
        QStringList looks;
        for (DataTruthStatus status : allDataTruthStatuses())
            looks << QStringList{toRaw(status), label(status), colourHex(status), symbolName(status)}.join(' ');
        QCOMPARE(looks,
                 (QStringList{"verified Verified #34C759 checkmark.shield.fill",
                              "partial Partial #64B5F6 shield.lefthalf.filled",
                              "missing Missing #F59E0B exclamationmark.circle",
                              "mismatch Mismatch #F87171 exclamationmark.triangle.fill",
                              "stale Stale #F59E0B clock.badge.exclamationmark",
                              "unavailable Unavailable #6E6E6E minus.circle"}));
        QCOMPARE(colourHex(unavailable), QString(dataTruthDimGrey));
        QCOMPARE(qHash(stale, 3), qHash(QStringLiteral("stale"), 3));
    }

    void recordEqualityAndHash()
    {
        const DataTruthSource full{"kubectl", "from the API server", DataTruthStatus::verified, "kubectl get pods",
                                   QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC)};
        test::verifyHashCoversEveryField<DataTruthSource>(
            full,
            {{"label", [](DataTruthSource &r) { r.label = "ssh"; }},
             {"detail", [](DataTruthSource &r) { r.detail.reset(); }},
             {"status", [](DataTruthSource &r) { r.status = DataTruthStatus::stale; }},
             {"command", [](DataTruthSource &r) { r.command.reset(); }},
             {"updatedAt", [](DataTruthSource &r) { r.updatedAt.reset(); }}});
        // An absent note differs from an empty one.
        DataTruthSource emptyDetail = full;
        emptyDetail.detail = QString();
        DataTruthSource noDetail = full;
        noDetail.detail.reset();
        QVERIFY(!(emptyDetail == noDetail));
        QVERIFY(qHash(emptyDetail, 1) != qHash(noDetail, 1));
    }

    void cardShowsOnlyWhatTheRecordHas()
    {
        SourceBadgePopover minimal(
            {"Cluster API", std::nullopt, DataTruthStatus::verified, std::nullopt, std::nullopt});
        show(minimal);
        QCOMPARE(cardTexts(minimal), (QStringList{"Verified", "Source:", "Cluster API"}));
        test::saveShot(minimal, "source-card-minimal");

        const QDateTime otherDay(QDate(2020, 2, 29), QTime(7, 5, 9), Qt::LocalTime);
        SourceBadgePopover full({"kubectl", "Counted from the last list; watch events may be missing.",
                                 DataTruthStatus::stale, "kubectl get pods -A", otherDay});
        show(full);
        const QString clock = provenanceClockTime(otherDay);
        QCOMPARE(cardTexts(full),
                 (QStringList{"Stale", "Source:", "kubectl", "Command:", "kubectl get pods -A",
                              "Counted from the last list; watch events may be missing.", "Updated:", clock}));
        // Only the clock time of another day: hours, minutes and seconds, no date.
        QVERIFY2(clock.contains("05") && clock.contains("09") && !clock.contains("2020") && !clock.contains("29"),
                 qPrintable(clock));
        test::saveShot(full, "source-card-full");
    }

    void cardWidthAndLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << "ok";
        QTest::newRow("long") << QString("a very long source description that goes on and on ").repeated(4);
    }
    void cardWidthAndLines()
    {
        QFETCH(QString, text);
        SourceBadgePopover card({text, text, DataTruthStatus::mismatch, text, std::nullopt});
        show(card);
        QVERIFY2(card.width() >= 200 && card.width() <= 280, qPrintable(QString::number(card.width())));
        QLabel *command = nullptr;
        for (QLabel *label : card.findChildren<QLabel *>())
            if (label->text() == text && label->objectName() != "detail")
                command = label;
        QLabel *detail = card.findChild<QLabel *>("detail");
        QVERIFY(command && detail);
        if (text.size() > 100)
            test::saveShot(card, "source-card-long");
        const int oneLine = command->fontMetrics().height();
        QVERIFY(command->height() < 2 * oneLine);
        QCOMPARE(detail->height() > 2 * oneLine, text.size() > 100);
        QVERIFY(labelWithText(card, "Mismatch"));
    }

    void missingAndStaleDifferByLook()
    {
        SourceBadgePopover missing({"rsyslog", std::nullopt, DataTruthStatus::missing, std::nullopt, std::nullopt});
        SourceBadgePopover stale({"rsyslog", std::nullopt, DataTruthStatus::stale, std::nullopt, std::nullopt});
        SourceBadgePopover unavailable(
            {"rsyslog", "No agent answered.", DataTruthStatus::unavailable, std::nullopt, std::nullopt});
        show(missing);
        show(stale);
        show(unavailable);
        const auto colourOf = [](QLabel *label) { return label->palette().color(QPalette::WindowText); };
        QCOMPARE(colourOf(labelWithText(missing, "Missing")), colourOf(labelWithText(stale, "Stale")));
        QVERIFY(missing.findChild<QLabel *>("statusSymbol")->toolTip()
                != stale.findChild<QLabel *>("statusSymbol")->toolTip());
        QCOMPARE(colourOf(labelWithText(unavailable, "Unavailable")),
                 colourOf(unavailable.findChild<QLabel *>("detail")));
        test::saveShot(missing, "source-card-missing");
        test::saveShot(unavailable, "source-card-unavailable");
    }
};

OBRE_TEST(DataTruthTest)

#include "DataTruthTest.moc"
