#include "TestRegistry.h"
#include "WizardTestParts.h"

#include "sessionimport/CSVParser.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportDropZone.h"
#include "sessionimport/ui/UploadStepView.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace obre;
using namespace obre::test;

// The CSV import's first step: what a drop or a paste hands to the import state, and how the
// step shows the outcome.
class UploadStepTest : public QObject {
    Q_OBJECT

    static QPushButton *downloadButton(UploadStepView &step)
    {
        for (QPushButton *button : step.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Download Template"))
                return button;
        return nullptr;
    }

    static void drop(ImportDropZone *zone, const QMimeData &mime)
    {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &event);
        QVERIFY(event.isAccepted());
    }

private slots:
    // A URL wins over text in the same drop, and only the first URL counts; text alone loads
    // as "dropped.csv"; a drop of CSV data alone is taken and changes nothing.
    void dropLoadsTheFirstUrlElseTheText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hosts.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("host,port\nweb1,22\nweb2,22\n");
        file.close();

        SSHImportState state;
        UploadStepView step(state);
        step.show();
        auto *zone = step.findChild<ImportDropZone *>();
        QVERIFY(zone);

        QMimeData both;
        both.setText(QStringLiteral("host\nfrom-text\n"));
        both.setUrls({QUrl::fromLocalFile(path)});
        drop(zone, both);
        QCOMPARE(state.fileName(), QStringLiteral("hosts.csv"));
        QCOMPARE(state.parseResult()->rowCount, 2);

        QMimeData text;
        text.setText(QStringLiteral("host\nfrom-text\n"));
        drop(zone, text);
        QCOMPARE(state.fileName(), QStringLiteral("dropped.csv"));
        QCOMPARE(state.parseResult()->rowCount, 1);

        // CSV data alone loads nothing, and neither does text that is not UTF-8.
        const QList<std::pair<QString, QByteArray>> ignored{{QStringLiteral("text/csv"), "host\nfrom-csv\nweb3\n"},
                                                            {QStringLiteral("text/csv"), "host\n\xff\xfe\n"},
                                                            {QStringLiteral("text/plain"), "host\nweb\xff\nweb2\n"}};
        for (const auto &[format, bytes] : ignored) {
            QMimeData nothing;
            nothing.setData(format, bytes);
            drop(zone, nothing);
            QCOMPARE(state.fileName(), QStringLiteral("dropped.csv"));
            QCOMPARE(state.parseResult()->rowCount, 1);
            QVERIFY(!state.parseError());
        }

        // A second file after an address that is no file is not tried.
        QMimeData later;
        later.setUrls({QUrl(QStringLiteral("https://example.com/hosts.csv")), QUrl::fromLocalFile(path)});
        drop(zone, later);
        QCOMPARE(state.fileName(), QStringLiteral("dropped.csv"));
    }

    // Blank clipboard text does nothing; other text loads as it is, blank lines and all.
    void pasteLoadsUntrimmedTextUnlessBlank()
    {
        SSHImportState state;
        UploadStepView step(state);
        QApplication::clipboard()->setText(QStringLiteral("  \n\t\n "));
        step.paste();
        QVERIFY(!state.parseResult());
        QVERIFY(!state.parseError());
        QVERIFY(state.fileName().isEmpty());

        const QString text = QStringLiteral("\n\nhost,port\nweb1,22\n\n");
        QApplication::clipboard()->setText(text);
        step.paste();
        QCOMPARE(state.fileName(), QStringLiteral("clipboard.csv"));
        QVERIFY(state.parseResult());
        QCOMPARE(state.parseResult()->rowCount, 1);
    }

    // "Download Template" offers the template's own file name; a cancelled panel writes
    // nothing, a chosen file gets the template's 240 bytes.
    void templateDownloadWritesTheFileOrNothing()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("obre_ssh_import_template.csv"));
        SSHImportState state;
        UploadStepView step(state);
        QPushButton *download = downloadButton(step);
        QVERIFY(download);
        for (const bool save : {false, true}) {
            QString offered;
            QTimer answer;
            answer.setInterval(20);
            connect(&answer, &QTimer::timeout, this, [&] {
                auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!panel)
                    return;
                answer.stop();
                offered = QFileInfo(panel->selectedFiles().value(0)).fileName();
                if (save) {
                    panel->setDirectory(dir.path()); // keeping the offered name
                    static_cast<QDialog *>(panel)->accept();
                } else {
                    panel->reject();
                }
            });
            answer.start();
            download->click(); // returns once the panel is closed
            QCOMPARE(offered, QStringLiteral("obre_ssh_import_template.csv"));
            QCOMPARE(QFile::exists(target), save);
        }
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QCOMPARE(bytes.size(), 240);
        QCOMPARE(bytes, CSVParser::templateText().toUtf8());
    }

    // A write that fails does not close quietly as if the template were saved.
    void templateThatCannotBeWrittenIsReported()
    {
        SSHImportState state;
        UploadStepView step(state);
        QPushButton *download = downloadButton(step);
        QVERIFY(download);
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                answer.stop();
                // Nothing can be created in /proc, not even by root.
                panel->setDirectory(QStringLiteral("/proc"));
                panel->selectFile(QStringLiteral("obre_ssh_import_template.csv"));
                static_cast<QDialog *>(panel)->accept();
            }
        });
        answer.start();
        download->click();
        auto *box = step.findChild<QMessageBox *>(QStringLiteral("templateNotSaved"));
        QVERIFY(box);
        QVERIFY2(box->text().startsWith(QStringLiteral("The template could not be saved: ")), qPrintable(box->text()));
        box->close();
        QVERIFY(!QFile::exists(QStringLiteral("/proc/obre_ssh_import_template.csv")));
    }

    // One row and one column: the drop zone keeps " columns", the success box counts in the
    // singular. A failed load afterwards leaves only the error box and the empty drop zone;
    // the session type does not touch what is loaded.
    void outcomeTexts()
    {
        SSHImportState state;
        UploadStepView step(state);
        step.show();
        QCOMPARE(step.findChild<ImportDropZone *>()->layout()->spacing(), 12);
        state.loadText(QStringLiteral("host\nweb1"), QStringLiteral("one.csv"));
        QVERIFY(showsText(&step, QStringLiteral("Loaded: one.csv")));
        QVERIFY(showsText(&step, QStringLiteral("1 row \u00B7 1 columns \u2014 drag a different file to replace")));
        QVERIFY(showsText(&step, QStringLiteral("Parsed successfully")));
        QVERIFY(showsText(&step, QStringLiteral("1 data row \u00B7 1 column detected")));
        QVERIFY(!showsText(&step, QStringLiteral("Failed to parse CSV")));

        state.setSessionType(SessionType::rdp);
        QVERIFY(showsText(&step, QStringLiteral("1 data row \u00B7 1 column detected")));
        state.setSessionType(SessionType::ssh);

        state.loadText(QStringLiteral("host,port\nweb1,22\nweb2,22"), QStringLiteral("two.csv"));
        QVERIFY(showsText(&step, QStringLiteral("2 rows \u00B7 2 columns \u2014 drag a different file to replace")));
        QVERIFY(showsText(&step, QStringLiteral("2 data rows \u00B7 2 columns detected")));

        state.loadFile(QStringLiteral("/nonexistent/obre/hosts.csv"));
        QVERIFY(state.parseError());
        QVERIFY(state.parseError()->startsWith(QStringLiteral("Could not read file: ")));
        QVERIFY(showsText(&step, QStringLiteral("Failed to parse CSV")));
        QVERIFY(showsText(&step, *state.parseError()));
        QVERIFY(!showsText(&step, QStringLiteral("Parsed successfully")));
        QVERIFY(showsText(&step, QStringLiteral("Drop a CSV file here")));
        QVERIFY(showsText(&step, QStringLiteral("or click Browse to choose a file")));
    }
};

OBRE_TEST(UploadStepTest)
#include "UploadStepTest.moc"
