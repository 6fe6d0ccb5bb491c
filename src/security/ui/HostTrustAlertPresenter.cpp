#include "HostTrustAlertPresenter.h"

#include "FingerprintCardView.h"
#include "platform/ui/PlainTextMessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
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

} // namespace

int HostTrustAlertPresenter::present(const HostTrustAlert &alert)
{
    QWidget *window = mainWindow();
    if (window) {
        window->raise();
        window->activateWindow();
    }

    QMessageBox box(alert.style == HostTrustAlert::Style::critical ? QMessageBox::Critical : QMessageBox::Warning,
                    alert.messageText, alert.messageText, QMessageBox::NoButton, window);
    box.setWindowModality(Qt::ApplicationModal);
    box.setInformativeText(alert.informativeText);
    showAsPlainText(box);
    QList<QAbstractButton *> buttons;
    for (const QString &title : alert.buttons) {
        const bool cancels = title == "Cancel" || alert.buttons.size() == 1;
        QPushButton *button = box.addButton(title, cancels ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        buttons << button;
        if (cancels)
            box.setEscapeButton(button);
    }
    if (!buttons.isEmpty())
        box.setDefaultButton(static_cast<QPushButton *>(buttons.first()));

    if (alert.showsFingerprintCard) {
        const auto primary = alert.fingerprints.isEmpty()
            ? std::nullopt
            : std::optional<HostTrustManager::ParsedFingerprint>(alert.fingerprints.first());
        auto *card = new FingerprintCardView(primary, alert.fingerprints, 380, &box);
        // The card goes above the buttons, as an accessory view does.
        if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
            auto *buttonBox = box.findChild<QDialogButtonBox *>();
            const int row = grid->rowCount();
            if (buttonBox)
                grid->removeWidget(buttonBox);
            grid->addWidget(card, row, 0, 1, grid->columnCount(), Qt::AlignCenter);
            if (buttonBox)
                grid->addWidget(buttonBox, row + 1, 0, 1, grid->columnCount());
        }
    }

    box.exec();
    const int chosen = int(buttons.indexOf(box.clickedButton()));
    if (chosen >= 0)
        return chosen;
    // Closed without a button: the answer of "Cancel" (or of the single "OK").
    for (qsizetype i = 0; i < alert.buttons.size(); ++i)
        if (alert.buttons[i] == "Cancel")
            return int(i);
    return 0;
}

} // namespace obre
