#include "HostTrustAlertPresenter.h"

#include "FingerprintCardView.h"
#include "platform/ui/PlainTextMessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace obre {

namespace {

QWidget *mainWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->inherits("QMainWindow"))
            return widget;
    return nullptr;
}

// A message box whose Escape presses the alert's cancelling button, which lives outside the
// box's own button box.
class AlertBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    QPushButton *escapeButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            if (escapeButton)
                escapeButton->click();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
};

} // namespace

int HostTrustAlertPresenter::present(const HostTrustAlert &alert)
{
    QWidget *window = mainWindow();
    if (window) {
        window->raise();
        window->activateWindow();
    }

    AlertBox box(alert.style == HostTrustAlert::Style::critical ? QMessageBox::Critical : QMessageBox::Warning,
                 alert.messageText, alert.messageText, QMessageBox::NoButton, window);
    box.setWindowModality(Qt::ApplicationModal);
    box.setInformativeText(alert.informativeText);
    showAsPlainText(box);
    box.setStandardButtons(QMessageBox::NoButton); // and no automatic "OK"

    // The box's button box would order the buttons by role, differently on each desktop; the
    // alert's order is part of what it says (the first button is the default, and the STAGING
    // risk alert puts "Cancel" first), so the buttons sit in a row of their own.
    auto *row = new QWidget(&box);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addStretch();
    int chosen = -1;
    QList<QPushButton *> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        const QString &title = alert.buttons[i];
        auto *button = new QPushButton(title, row);
        rowLayout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, &box, [&chosen, &box, i] {
            chosen = int(i);
            box.accept();
        });
        if (title == QLatin1String("Cancel") || alert.buttons.size() == 1)
            box.escapeButton = button;
        buttons << button;
    }
    if (!buttons.isEmpty()) {
        buttons.first()->setDefault(true);
        buttons.first()->setFocus();
    }

    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (auto *buttonBox = box.findChild<QDialogButtonBox *>()) {
        grid->removeWidget(buttonBox);
        buttonBox->hide();
    }
    int row0 = grid->rowCount();
    if (alert.showsFingerprintCard) {
        const auto primary = alert.fingerprints.isEmpty()
            ? std::nullopt
            : std::optional<HostTrustManager::ParsedFingerprint>(alert.fingerprints.first());
        // The card goes above the buttons, as an accessory view does.
        auto *card = new FingerprintCardView(primary, alert.fingerprints, 380, &box);
        grid->addWidget(card, row0++, 0, 1, grid->columnCount(), Qt::AlignCenter);
    }
    grid->addWidget(row, row0, 0, 1, grid->columnCount());

    box.exec();
    if (chosen >= 0)
        return chosen;
    // Closed without a button: the answer of "Cancel" (or of the single "OK").
    for (qsizetype i = 0; i < alert.buttons.size(); ++i)
        if (alert.buttons[i] == QLatin1String("Cancel"))
            return int(i);
    return 0;
}

} // namespace obre
