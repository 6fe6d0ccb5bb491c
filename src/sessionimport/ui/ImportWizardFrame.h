#pragma once

#include "appstate/AppState.h"
#include "model/ui/ConfirmationDialogs.h"
#include "platform/ui/Motion.h"
#include "sessionimport/ImportReviewState.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace obre {

// How one import sheet differs from the other in its frame.
struct ImportWizardLook {
    QString objectName;
    QString symbolName; // beside the title
    QSize largest;      // where the window has the room; a smaller window gets a smaller sheet
    QString backTitle;
    bool cancelButton = false; // in the footer, between Back and the forward button
    int footerSpacing = -1;    // -1: the style's
};

// The frame of an import sheet: the header with its title and subtitle (the sheet adds its
// step indicator under them), the current step, and the footer with Back and the step's
// forward button. The sheet says what Back and forward do and which step shows.
class ImportWizardFrame : public QWidget {
    Q_OBJECT
public:
    QWidget *stepView() const { return m_stepView; }
    QPushButton *backButton() const { return m_back; }
    QSize sizeHint() const override { return m_largest; }

protected:
    ImportWizardFrame(const ImportWizardLook &look, std::function<void()> dismiss, QWidget *parent);

    virtual void goBack() = 0;
    virtual void goForward() = 0;

    // Puts `step` in the old one's place, fading in as `motion` says (none: at once); on the
    // result step the footer goes. The first step shows as it is.
    void replaceStep(QWidget *step, bool result, std::optional<Motion> motion);
    // Imports once the typed confirmation a move into or out of PROD asks for is given.
    template <class State>
    static void importAfterConfirmation(State *state, AppState &appState)
    {
        const std::optional<SafeguardConfirmation> confirmation =
            state->importConfirmation(appState.inventory().sessions());
        if (!confirmation) {
            state->performImport(appState);
            return;
        }
        QPointer<State> held(state);
        requireTypedConfirmation(confirmation->title, confirmation->message, confirmation->phrase.value_or(QString()),
                                 confirmation->buttonTitle, [held, &appState] {
                                     if (held)
                                         held->performImport(appState);
                                 });
    }

    std::function<void()> m_dismiss;
    QVBoxLayout *m_header;
    QLabel *m_title;
    QLabel *m_subtitle;
    QPushButton *m_back;
    QPushButton *m_forward;

private:
    QSize m_largest;
    QVBoxLayout *m_stepHolder;
    QWidget *m_stepView = nullptr;
    QWidget *m_footer;
    QWidget *m_footerRule;
};

} // namespace obre
