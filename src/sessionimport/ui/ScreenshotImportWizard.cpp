/*
 * Runs the import of sessions from a picture as a wizard of six steps over one
 * SSHImageImportState. Buttons and step views act on the state, and its changed signal brings the
 * wizard up to date: a new step replaces the view, and titles, step bar and footer are refreshed
 * on every signal. goForward does the work that belongs between steps, in order: recognition after
 * upload, the suggested subgroup after detect, preview rows after details, the import from
 * confirm. The wizard keeps the picture itself, while the state is given the form prepared for
 * recognition.
 */
#include "sessionimport/ui/ScreenshotImportWizard.h"

#include "activity/ui/RecentValuesCompletion.h"
#include "appstate/AppState.h"
#include "core/BlankText.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/ui/DetectStepView.h"
#include "sessionimport/ui/ImageConfirmStepView.h"
#include "sessionimport/ui/ImageDetailsStepView.h"
#include "sessionimport/ui/ImageForRecognition.h"
#include "sessionimport/ui/ImageResultStepView.h"
#include "sessionimport/ui/ImageReviewStepView.h"
#include "sessionimport/ui/ImageUploadStepView.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace obre {

using namespace importParts;

namespace {

// The six steps in a row, joined by lines: done ones checked in green, the current one amber.
class StepBar : public QWidget {
public:
    explicit StepBar(const SSHImageImportState &state)
        : m_state(state)
    {
        setObjectName(QStringLiteral("stepBar"));
        setFixedHeight(22);
    }

protected:
    // Two passes: the first measures the items to find the space left for the connectors, the
    // second draws from left to right. Both must choose the same font weight for an item, or its
    // label would not fit the width measured for it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int current = int(m_state.step());
        QFont number = font();
        number.setPixelSize(9);
        number.setBold(true);
        QFont title = font();
        title.setPixelSize(10);
        // Each item takes its natural width; the connectors share what is left.
        QList<int> widths;
        int used = 0;
        for (ImageImportStep step : allImageImportSteps) {
            QFont f = title;
            f.setWeight(int(step) == current ? QFont::DemiBold : QFont::Normal);
            // Badge of 20, gap of 4, then the text: a title 60 pixels wide takes 84.
            const int width = 20 + 4 + QFontMetrics(f).horizontalAdvance(imageImportSteps.displayName(step));
            widths << width;
            used += width;
        }
        const int connectors = int(allImageImportSteps.size()) - 1;
        // With a bar 800 wide and items using 500, the five connectors get 60 each. The floor of 8
        // keeps the items apart when space runs out, and the row may then run past the right edge.
        const double connector = std::max(8.0, double(width() - used) / connectors);
        double x = 0;
        const double middle = height() / 2.0;
        for (int i = 0; i < int(allImageImportSteps.size()); ++i) {
            const ImageImportStep step = allImageImportSteps[i];
            // Steps before the current one count as done by position alone, so going back turns
            // the later badges from checks into numbers again.
            const bool done = i < current;
            const char *colour = i == current ? accent : done ? success : mutedText;
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint(colour, done ? 0.20 : i == current ? 0.15 : 0.08));
            const QRectF badge(x, middle - 10, 20, 20);
            painter.drawEllipse(badge);
            if (done) {
                const QPixmap check = Symbols::icon(QStringLiteral("checkmark"), tint(success)).pixmap(8, 8);
                painter.drawPixmap(QPointF(badge.center().x() - 4, badge.center().y() - 4), check);
            } else {
                painter.setPen(tint(colour));
                painter.setFont(number);
                painter.drawText(badge, Qt::AlignCenter, QString::number(i + 1));
            }
            QFont f = title;
            f.setWeight(i == current ? QFont::DemiBold : QFont::Normal);
            painter.setFont(f);
            painter.setPen(tint(colour));
            const QRectF label(x + 24, 0, widths[i] - 24, height());
            painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, imageImportSteps.displayName(step));
            x += widths[i];
            if (i < connectors) {
                // The line stops 4 pixels short of the item on either side, so a connector of 60
                // shows a line of 52. At the minimum of 8 nothing is left to draw and only the gap
                // remains.
                painter.fillRect(QRectF(x + 4, middle - 0.5, connector - 8, 1), tint(line));
                x += connector;
            }
        }
    }

private:
    const SSHImageImportState &m_state;
};

// True once at least one entry has a host that is more than blanks. An empty list gives false,
// which keeps the forward button disabled on the detect and details steps.
bool hasNamedHost(const SSHImageImportState &state)
{
    for (const EditableHostEntry &entry : state.detectedEntries())
        if (!trimmedBlanks(entry.host).isEmpty())
            return true;
    return false;
}

} // namespace

SSHScreenshotImportWizard::SSHScreenshotImportWizard(AppState &appState, std::function<void()> dismiss,
                                                     QWidget *parent)
    : ImportWizardFrame({QStringLiteral("SSHScreenshotImportWizard"), QStringLiteral("camera.viewfinder"), {840, 640},
                         QStringLiteral("\u2190 Back")},
                        std::move(dismiss), parent)
    , m_appState(appState)
    , m_state(new SSHImageImportState(this))
{
    m_stepBar = new StepBar(*m_state);
    m_header->addWidget(m_stepBar);
    styleScreenshotPrimary(m_forward);

    // Paste reaches the upload step whatever has the focus there.
    const auto pasteOnUpload = [this] { paste(); };
    installWizardKeys(this, pasteOnUpload, m_forward);
    // Ctrl+V with Alt or Meta held as well is still a paste (with Shift it is another key).
    for (const QKeyCombination keys :
         {Qt::CTRL | Qt::ALT | Qt::Key_V, Qt::CTRL | Qt::META | Qt::Key_V, Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_V}) {
        // The shortcut's context limits it to the time when the focus is in the wizard or one of
        // its children, so other parts of the window keep these keys.
        auto *pasteKey = new QShortcut(QKeySequence(keys), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(pasteKey, &QShortcut::activated, this, pasteOnUpload);
    }

    connect(m_state, &SSHImageImportState::changed, this, [this] {
        // Compared as numbers with the step last shown. A change within a step, such as
        // recognition finishing or a host being edited, must leave the view alone, or the field
        // being edited would vanish.
        if (int(m_state->step()) != m_shownStep)
            showStep();
        refresh();
    });
    showStep();
    refresh();
}

SSHScreenshotImportWizard::~SSHScreenshotImportWizard() = default;

void SSHScreenshotImportWizard::paste()
{
    if (auto *upload = qobject_cast<ImageUploadStepView *>(stepView()))
        upload->paste();
}

void SSHScreenshotImportWizard::acceptImage(const QImage &image, const QString &name)
{
    // The state is given the result of imageForRecognition, so the picture as received is kept
    // here for the preview when the upload step is built again.
    m_image = image;
    m_state->loadImage(imageForRecognition(image), name);
}

void SSHScreenshotImportWizard::showStep()
{
    // Keeps the step being left, which the choice of motion below needs, and records the new one
    // before any view is built. On the first call the old value is -1, which matches no step.
    const int from = std::exchange(m_shownStep, int(m_state->step()));
    QWidget *step = nullptr;
    switch (m_state->step()) {
    case ImageImportStep::upload:
        // m_image is not cleared when the state lets its picture go, so the state decides: without
        // an image there, the step starts with an empty preview.
        step = new ImageUploadStepView(*m_state, m_state->hasImage() ? m_image : QImage(),
                                       [this](const QImage &image, const QString &name) { acceptImage(image, name); });
        break;
    case ImageImportStep::detect:
        step = new DetectStepView(*m_state);
        break;
    case ImageImportStep::details:
        // The details view hands over a field and gets completion from recently used usernames
        // attached to it. Without a store of recent values the field stays a plain one.
        step = new DetailsStepView(*m_state, [this](QLineEdit *field) {
            if (HistoryStore *recent = m_appState.services().recentValues)
                RecentValuesCompletion::attach(field, HistoryStore::Category::usernames, *recent);
        });
        break;
    case ImageImportStep::review:
        step = new ImageReviewStepView(*m_state, [this] { return m_appState.inventory().sessions(); });
        break;
    case ImageImportStep::confirm:
        step = new ImageConfirmStepView(*m_state);
        break;
    case ImageImportStep::result:
        step = new ImageResultStepView(*m_state, [this] { m_dismiss(); });
        break;
    }
    // The result comes in a little slower; "Retry with new image" (which lets the picture go)
    // puts the upload step back at once, where Back fades it in like any other move.
    const bool result = m_state->step() == ImageImportStep::result;
    // Both a retry and Back lead from detect to upload, and the picture tells them apart: after
    // Back the state still has one, after a retry it does not. Retry therefore gets no motion,
    // Back the usual 0.15 seconds.
    const bool retried = from == int(ImageImportStep::detect) && m_state->step() == ImageImportStep::upload
        && !m_state->hasImage();
    replaceStep(step, result,
                retried ? std::nullopt : std::optional(Motion::easeInOut(result ? 0.2 : 0.15)));
}

void SSHScreenshotImportWizard::goBack()
{
    // Steps are numbered in the order they are shown, so one less is the step before: review leads
    // back to details. The lower bound keeps the value a valid step on upload.
    m_state->setStep(ImageImportStep(std::max(0, int(m_state->step()) - 1)));
}

void SSHScreenshotImportWizard::refresh()
{
    const QString type = m_state->sessionType() == SessionType::rdp ? QStringLiteral("RDP") : QStringLiteral("SSH");
    m_title->setText(QStringLiteral("Import ") + type + QStringLiteral(" Sessions from Screenshot"));
    m_subtitle->setText(type + QStringLiteral(" sessions  \u00B7  Screenshot / image import wizard"));
    // The step bar reads the state only while painting and listens to no signal, so without this
    // call it would go on showing the previous step.
    m_stepBar->update();
    const ImageImportStep step = m_state->step();
    m_back->setVisible(step != ImageImportStep::upload && step != ImageImportStep::result);
    switch (step) {
    case ImageImportStep::upload:
        m_forward->setText(QStringLiteral("Next: Detect Hostnames \u2192"));
        m_forward->setEnabled(m_state->hasImage());
        break;
    case ImageImportStep::detect:
        m_forward->setText(QStringLiteral("Next: Set Shared Details \u2192"));
        // Recognition may still be filling the list, so the button waits until it is over and a
        // named host is there.
        m_forward->setEnabled(!m_state->isProcessing() && hasNamedHost(*m_state));
        break;
    case ImageImportStep::details:
        m_forward->setText(QStringLiteral("Next: Review \u2192"));
        m_forward->setEnabled(hasNamedHost(*m_state));
        break;
    case ImageImportStep::review:
        m_forward->setText(QStringLiteral("Next: Confirm \u2192"));
        m_forward->setEnabled(!m_state->previewRows().isEmpty());
        break;
    case ImageImportStep::confirm: {
        // Only importable rows count, which can be fewer than the preview listed. Three rows in an
        // RDP import read "Import 3 RDP Sessions", one drops the plural, and none disables the
        // button.
        const qsizetype count = m_state->importableRows().size();
        m_forward->setText(QStringLiteral("Import ") + QString::number(count) + QLatin1Char(' ') + type
                           + QStringLiteral(" Session") + (count == 1 ? QString() : QStringLiteral("s")));
        m_forward->setEnabled(count > 0);
        break;
    }
    case ImageImportStep::result:
        break;
    }
}

void SSHScreenshotImportWizard::goForward()
{
    switch (m_state->step()) {
    case ImageImportStep::upload:
        // The step moves first, so recognition starts with detect already the current step.
        m_state->setStep(ImageImportStep::detect);
        m_state->runRecognition();
        break;
    case ImageImportStep::detect:
        // Done on leaving detect, so the details view is built with the subgroup in place. As the
        // call's name says, it is meant for a subgroup not yet set.
        m_state->adoptSuggestedSubgroupIfUnset();
        m_state->setStep(ImageImportStep::details);
        break;
    case ImageImportStep::details:
        // Built from the sessions saved at this moment, before review is shown. Going back from
        // confirm to review keeps these rows; passing through details again rebuilds them.
        m_state->buildPreviewRows(m_appState.inventory().sessions());
        m_state->setStep(ImageImportStep::review);
        break;
    case ImageImportStep::review:
        m_state->setStep(ImageImportStep::confirm);
        break;
    case ImageImportStep::confirm:
        // Moving saved sessions into or out of PROD asks for the typed confirmation first.
        importAfterConfirmation(m_state, m_appState);
        break;
    case ImageImportStep::result:
        break;
    }
}

} // namespace obre

#include "moc_ScreenshotImportWizard.cpp"
