/*
 * Checks a fingerprint card: its texts, its fold-out list of further key types, its colours and
 * the room its texts get. The tests build it at width 380 from a primary fingerprint plus the full
 * list, then read back the widgets it exposes. One test puts the card in a shown window, because
 * the growth of that window is what it measures; the others work on a card without a parent.
 * Expected heights are fixed numbers, so a change to the card's layout has to be repeated here.
 */
#include "SaveShot.h"
#include "TestRegistry.h"
#include "platform/ui/Color.h"
#include "security/ui/FingerprintCardView.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

using namespace obre;

class FingerprintCardViewTest : public QObject {
    Q_OBJECT
private slots:
    void singleFingerprintHasNoDisclosure()
    {
        const HostTrustManager::ParsedFingerprint only{"ED25519", "SHA256:abc", "line"};
        FingerprintCardView card(only, {only}, 380);
        QCOMPARE(card.primaryField()->text(), QString("ED25519  SHA256:abc"));
        QVERIFY(card.primaryField()->isReadOnly());
        QVERIFY(!card.disclosureButton());
        QVERIFY(!card.detailsLabel());
        // With one fingerprint there is nothing to unfold: toggling has to leave the state and the
        // height of 86 alone although button and label don't exist.
        card.toggleDetails();
        QVERIFY(!card.isExpanded());
        QCOMPARE(card.height(), 86);

        FingerprintCardView unavailable(std::nullopt, {}, 380);
        QCOMPARE(unavailable.primaryField()->text(), QString("(fingerprint unavailable)"));
    }

    void otherKeyTypesUnfoldAndTheWindowGrowsDownward()
    {
        // The primary fingerprint is in the full list too, and the card has to leave it out of the
        // details: of three entries two lines remain, 16 pixels each for the 32 expected below.
        const QList<HostTrustManager::ParsedFingerprint> all{
            {"ED25519", "SHA256:e", "1"}, {"ECDSA", "SHA256:c", "2"}, {"RSA", "SHA256:r", "3"}};
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *card = new FingerprintCardView(all.first(), all, 380);
        layout->addWidget(card);
        window.setGeometry(100, 100, 420, 200);
        window.show();
        // The starting geometry is read after the window is on screen, since it may still change
        // while the window opens.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(card->detailsLabel()->height(), 32);
        QCOMPARE(card->detailsLabel()->text(), QString("ECDSA  SHA256:c\nRSA  SHA256:r"));
        QVERIFY(card->detailsLabel()->isHidden());
        const QRect before = window.geometry();

        card->disclosureButton()->click();
        QVERIFY(card->isExpanded());
        QVERIFY(!card->detailsLabel()->isHidden());
        QCOMPARE(card->disclosureButton()->text(), QString("▼  Hide other offered key types"));
        // The card goes from 86 to 130, and the window has to take up that difference of 44 with
        // its top edge fixed, so the growth goes downward.
        QCOMPARE(card->height(), 130);
        QCOMPARE(window.geometry().top(), before.top());
        QCOMPARE(window.geometry().height(), before.height() + 44);

        // Folding goes through the method instead of a click, so both ways in are covered.
        card->toggleDetails();
        QCOMPARE(card->disclosureButton()->text(), QString("▶  Show other offered key types"));
        QCOMPARE(window.geometry().height(), before.height());
    }

    // The note and the disclosure title are drawn in the secondary text colour, the other key
    // types in the tertiary one (the button before and after it unfolds): what each paints is
    // what is compared, so a colour its style overrides is caught too.
    void secondaryTextsAreDrawnDim()
    {
        const QList<HostTrustManager::ParsedFingerprint> all{{"ED25519", "SHA256:e", "1"}, {"RSA", "SHA256:r", "2"}};
        FingerprintCardView card(all.first(), all, 380);
        QLabel *note = nullptr;
        for (QLabel *label : card.findChildren<QLabel *>())
            if (label->text().startsWith("Verify this fingerprint"))
                note = label;
        QVERIFY(note);
        // Sum of the channel differences, 0 for equal colours: (10, 20, 30) against (12, 18, 35)
        // gives 2 + 2 + 5 = 9.
        const auto distance = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        // The colour farthest from the background: the full ink of the glyphs.
        const auto ink = [&](QWidget *widget) {
            const QImage image = widget->grab().toImage();
            // Sampled at the right edge, halfway down: a widget checked this way must keep its
            // text clear of that pixel.
            const QColor background = image.pixelColor(image.width() - 1, image.height() / 2);
            QColor found = background;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (distance(image.pixelColor(x, y), background) > distance(found, background))
                        found = image.pixelColor(x, y);
            return found;
        };
        const QList<std::tuple<const char *, QWidget *, QColor>> texts{
            {"note", note, Color::textSecondary()},
            {"disclosure", card.disclosureButton(), Color::textSecondary()},
            {"details", card.detailsLabel(), Color::textTertiary()},
        };
        // The first pass sees the folded card and the second the unfolded one. The details label
        // can be measured in both, as grab() paints a hidden widget too.
        for (int pass = 0; pass < 2; ++pass) {
            // The margin of 24 allows for smoothed glyph edges, where even the strongest pixel may
            // miss the full text colour.
            for (const auto &[name, widget, expected] : texts)
                QVERIFY2(distance(ink(widget), expected) <= 24, qPrintable(QString(name) + " " + ink(widget).name()));
            test::saveShot(card, pass == 0 ? "trust-card-collapsed" : "trust-card-expanded");
            card.toggleDetails();
        }
    }

    // Every text of the card fits the height of the frame it is laid out in (font sizes are in
    // the same units as the frames), and a whole SHA-256 fingerprint fits the field's width.
    void textsFitTheirFrames()
    {
        const QList<HostTrustManager::ParsedFingerprint> all{
            {"ED25519", "SHA256:3ZkqXmT0pQ4b8hJ2vW9sLrY6cN1dF5gA7eK0uO8iBxM", "1"}, {"RSA", "SHA256:r", "2"}};
        FingerprintCardView card(all.first(), all, 380);
        const QList<std::pair<QWidget *, int>> texts{{card.primaryField(), Qt::TextSingleLine},
                                                     {card.findChild<QLabel *>(), Qt::TextWordWrap},
                                                     {card.disclosureButton(), Qt::TextSingleLine}};
        for (const auto &[widget, flags] : texts) {
            QVERIFY(widget);
            // QWidget has no text() of its own, so the text of these different classes is read
            // through their Qt property.
            const QString text = widget->property("text").toString();
            // The 1000 is merely more height than the texts need: the width decides the wrapping,
            // and the resulting height is compared.
            const QRect needed = widget->fontMetrics().boundingRect(QRect(0, 0, widget->width(), 1000), flags, text);
            QVERIFY2(needed.height() <= widget->height(), qPrintable(text));
        }
        const QLabel *details = card.detailsLabel();
        // Two detail lines share a label 32 high, which leaves 16 for a line.
        QVERIFY(details->fontMetrics().height() <= 16);
        QLineEdit *field = card.primaryField();
        const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
        // The frame on both sides and 4 more pixels are not available to the text: with a frame of
        // 2, the field's width less 8 remains.
        QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) <= field->width() - 2 * frame - 4,
                 qPrintable(QString::number(field->fontMetrics().horizontalAdvance(field->text()))));
        QCOMPARE(field->toolTip(), field->text());
        // pixelSize() is -1 for a font sized in points, so this also demands a size set in pixels.
        QVERIFY(field->font().pixelSize() >= 9);
    }
};

OBRE_TEST(FingerprintCardViewTest)
#include "FingerprintCardViewTest.moc"
