/*
 * Builds a pane that takes kubeconfig text from an editor, a chosen file or the system config,
 * lists the contexts found in it and hands the chosen one to an importer callback. Text from any
 * source ends up in m_yamlText, and detectContexts then refreshes the detected contexts and the
 * choice. State changes are followed by rebuildBody, which throws away the changing widgets and
 * makes them again from the members, so the members are the truth and the widgets just a picture
 * of them. The editor, header and footer are made once and stay. An import runs through a
 * completion callback, which may arrive after the pane is gone.
 */
#include "newsession/ui/InlineKubernetesImport.h"

#include "kubernetes/connection/KubeconfigFiles.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "sessionlist/ui/WorkspaceColors.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace obre {

namespace {

using sheetParts::alpha;
using sheetParts::symbol;
using sheetParts::text;
using namespace workspaceColors;
const QString importAccent = QStringLiteral("#3B82F6");
const QString foundGreen = QStringLiteral("#34C759");
const QString errorRed = QStringLiteral("#F87171");

// Both strings are read with QString::fromLatin1 when the buttons are made, so they must stay
// within Latin-1.
struct SourcePresentation {
    InlineKubernetesImport::Source source;
    const char *label;
    const char *objectName;
};

// The array order is the order of the buttons from left to right. A new Source value needs an
// entry here and a case in buildSourcePane.
constexpr SourcePresentation sources[] = {
    {InlineKubernetesImport::Source::paste, "Paste YAML", "source.paste"},
    {InlineKubernetesImport::Source::file, "From File", "source.file"},
    {InlineKubernetesImport::Source::system, "System Config", "source.system"},
};

// The style selects the frame by its object name because Qt style sheets also reach child widgets,
// and QLabel is a QFrame: a bare QFrame rule would draw a border around each label inside. The
// name must therefore be usable as a style sheet id.
QFrame *box(const QString &objectName = QStringLiteral("box"))
{
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                             .arg(objectName, surface, border));
    return frame;
}

// The button has no parent yet; the layout it is added to gives it one. A later setStyleSheet call
// replaces the colour set here but leaves the font, which buildSourceBar relies on.
QPushButton *plainButton(const QString &label, int pixelSize, const QString &color, QFont::Weight weight)
{
    auto *button = new QPushButton(label);
    QFont font = button->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }").arg(color));
    return button;
}

// A plain widget of fixed height takes its colour from the background, so the line stretches with
// the layout's width.
QWidget *hairline()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(border));
    return line;
}

} // namespace

// The order of construction matters: rebuildBody, called last, uses the editor, the source pane,
// the body layout, the import button and the spinner, so all of them must exist by then. The two
// callbacks and the importer are called without a check and must not be empty.
InlineKubernetesImport::InlineKubernetesImport(Importer importer, std::function<void()> onBack,
                                               std::function<void()> onDone, QWidget *parent)
    : QWidget(parent)
    , m_importer(std::move(importer))
    , m_onBack(std::move(onBack))
    , m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("KubernetesImport"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#KubernetesImport { background: %1; }").arg(surface));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    m_sourceBar = buildSourceBar();
    layout->addWidget(m_sourceBar);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: %1; border: none; }").arg(surface));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("importContent"));
    content->setStyleSheet(QStringLiteral("QWidget#importContent { background: %1; }").arg(surface));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(20, 16, 20, 16);
    contentLayout->setSpacing(12);

    // An empty placeholder that marks the position in the layout. The first rebuildBody swaps it
    // for the real pane.
    m_sourcePane = new QWidget;
    contentLayout->addWidget(m_sourcePane);
    // The editor lives for the pane's whole life so that typing keeps its focus and cursor.
    m_editor = new QPlainTextEdit;
    m_editor->setObjectName(QStringLiteral("yamlText"));
    m_editor->setFixedHeight(200);
    QFont editorFont = m_editor->font();
    editorFont.setPixelSize(11);
    m_editor->setFont(editorFont);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background: %2; border: 1px solid %3; "
                                           "border-radius: 8px; padding: 6px; }")
                                .arg(primary, surface, border));
    // The signal can also fire when the text itself is the same, for instance after a formatting
    // change. Comparing first avoids a needless detection and rebuild of the body.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_editor->toPlainText() == m_yamlText)
            return;
        m_yamlText = m_editor->toPlainText();
        detectContexts();
    });
    contentLayout->addWidget(m_editor);
    m_editor->hide();

    // Contexts, details and the error go into this inner layout, so rebuildBody can empty it
    // without touching the editor above it.
    auto *body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    contentLayout->addWidget(body);
    contentLayout->addStretch();
    scroll->setWidget(content);
    // The stretch factor gives the scroll area the height left between the bars at the top and the
    // footer, so long context lists scroll and the import button stays in view.
    layout->addWidget(scroll, 1);
    layout->addWidget(buildFooter());
    rebuildBody();
}

QWidget *InlineKubernetesImport::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("importHeader"));
    header->setFixedHeight(52);
    header->setStyleSheet(
        QStringLiteral("QWidget#importHeader { background: %1; border-bottom: 1px solid %2; }").arg(surface, border));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);
    auto *back = plainButton(QStringLiteral("Back"), 12, secondary, QFont::Normal);
    back->setObjectName(QStringLiteral("kubernetesBack"));
    back->setIcon(Symbols::icon(QStringLiteral("chevron.left"), QColor(secondary)));
    back->setIconSize(QSize(11, 11));
    // Leaving does not stop a running import; its completion callback checks whether the pane
    // still exists.
    connect(back, &QPushButton::clicked, this, [this] { m_onBack(); });
    row->addWidget(back);
    row->addStretch();
    auto *logo = new QLabel;
    logo->setPixmap(Symbols::kubernetesLogo(18, devicePixelRatioF()));
    logo->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    row->addWidget(logo);
    row->addSpacing(6);
    logo->setObjectName(QStringLiteral("kubernetesLogo"));
    QLabel *title = text(QStringLiteral("Import Kubernetes Cluster"), 14, primary, QFont::DemiBold);
    title->setObjectName(QStringLiteral("importTitle"));
    row->addWidget(title);
    // Logo and title sit in the middle of the room right of the button, not of the whole bar.
    row->addStretch();
    return header;
}

// The look of the selected button is fixed when the bar is made, so a click replaces the bar as a
// whole instead of restyling its buttons.
QWidget *InlineKubernetesImport::buildSourceBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("sourceBar"));
    bar->setStyleSheet(
        QStringLiteral("QWidget#sourceBar { background: %1; border-bottom: 1px solid %2; }").arg(surface, border));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const SourcePresentation &presentation : sources) {
        const bool selected = presentation.source == m_source;
        auto *button = plainButton(QString::fromLatin1(presentation.label), 11, selected ? primary : secondary,
                                   selected ? QFont::DemiBold : QFont::Normal);
        button->setObjectName(QString::fromLatin1(presentation.objectName));
        button->setMinimumHeight(34);
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: none; "
                           "border-bottom: 2px solid %3; }")
                .arg(selected ? primary : secondary, surface, selected ? importAccent : QStringLiteral("transparent")));
        // The source is captured by value because the loop variable is gone when the click comes.
        // Text, contexts and any error are kept when the source changes.
        connect(button, &QPushButton::clicked, this, [this, source = presentation.source] {
            m_source = source;
            auto *old = m_sourceBar;
            m_sourceBar = buildSourceBar();
            static_cast<QVBoxLayout *>(layout())->replaceWidget(old, m_sourceBar);
            // The old bar remains a child of the pane after the swap, so it is hidden at once. Its
            // deletion must wait for the event loop because the clicked button, whose signal is
            // still being delivered, belongs to it.
            old->hide();
            old->deleteLater();
            rebuildBody();
        });
        row->addWidget(button, 1);
    }
    return bar;
}

// Makes just the part that differs between the sources and attaches nothing itself; rebuildBody
// puts the result in place of the previous pane.
QWidget *InlineKubernetesImport::buildSourcePane()
{
    auto *pane = new QWidget;
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    switch (m_source) {
    // This case adds only a caption, since the editor is a lasting widget right below the pane
    // that rebuildBody shows or hides.
    case Source::paste: {
        auto *label = new QHBoxLayout;
        label->setSpacing(5);
        label->addWidget(symbol(QStringLiteral("doc.text"), secondary, 11));
        label->addWidget(text(QStringLiteral("Paste kubeconfig YAML"), 11, secondary, QFont::Medium));
        label->addStretch();
        column->addLayout(label);
        break;
    }
    case Source::file: {
        auto *choose = new QPushButton;
        choose->setObjectName(QStringLiteral("chooseFile"));
        choose->setCursor(Qt::PointingHandCursor);
        // A QPushButton takes its size hint from its own text and icon and ignores a layout placed
        // inside it, so without this height the icon and the two lines would be squeezed.
        choose->setMinimumHeight(110);
        choose->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; }")
                .arg(surface, border));
        auto *stack = new QVBoxLayout(choose);
        stack->setAlignment(Qt::AlignCenter);
        QColor tint(importAccent);
        tint.setAlphaF(0.8f);
        auto *icon = new QLabel;
        icon->setPixmap(Symbols::icon(QStringLiteral("doc.badge.plus"), tint).pixmap(28, 28));
        icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        stack->addWidget(icon, 0, Qt::AlignHCenter);
        stack->addWidget(text(QStringLiteral("Choose kubeconfig file"), 12, primary, QFont::Medium), 0,
                         Qt::AlignHCenter);
        stack->addWidget(text(QStringLiteral(".yaml, .yml, or extensionless kubeconfig files"), 10, secondary), 0,
                         Qt::AlignHCenter);
        connect(choose, &QPushButton::clicked, this, [this] {
            QPointer<InlineKubernetesImport> self(this);
            // open() returns at once and the choice arrives later through fileSelected, so the
            // dialog must live on the heap and delete itself on closing. Cancelling emits no
            // fileSelected and changes nothing.
            auto *dialog = new QFileDialog(window(), QStringLiteral("Choose kubeconfig file"), QDir::homePath(),
                                           QStringLiteral("Kubeconfig (*.yaml *.yml *);;All files (*)"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setFileMode(QFileDialog::ExistingFile);
            connect(dialog, &QFileDialog::fileSelected, this, [self](const QString &path) {
                if (self)
                    self->loadKubeconfig(path);
            });
            dialog->open();
        });
        column->addWidget(choose);
        break;
    }
    case Source::system: {
        column->addWidget(text(QStringLiteral("Load from ~/.kube/config"), 11, secondary, QFont::Medium));
        // Path and existence are looked up each time the pane is built, so a file created
        // meanwhile appears after the next rebuild, for example on clicking the source again.
        const QString path = KubeconfigFiles::livePath();
        auto *row = box();
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(6);
        if (QFileInfo(path).isFile()) {
            line->addWidget(symbol(QStringLiteral("checkmark.circle.fill"), foundGreen, 12));
            line->addWidget(text(QStringLiteral("Found at ") + path, 10, secondary));
            line->addStretch();
            auto *load = plainButton(QStringLiteral("Load"), 11, importAccent, QFont::Medium);
            load->setObjectName(QStringLiteral("loadSystemConfig"));
            // The path is captured by value, so the button loads the very path shown beside it.
            connect(load, &QPushButton::clicked, this, [this, path] { loadKubeconfig(path); });
            line->addWidget(load);
        } else {
            line->addWidget(symbol(QStringLiteral("xmark.circle"), muted, 12));
            line->addWidget(text(QStringLiteral("No kubeconfig found at ~/.kube/config"), 11, secondary));
            line->addStretch();
        }
        column->addWidget(row);
        break;
    }
    }
    return pane;
}

// Called only while there is text, so an empty list here means that the text yielded no contexts,
// not that nothing was entered.
QWidget *InlineKubernetesImport::buildContextsBlock()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(
        text(QStringLiteral("Detected contexts (%1)").arg(m_detected.names.size()), 10, secondary, QFont::DemiBold));
    // This is the context the kubeconfig itself marks as current; the row highlighted below
    // follows m_contextName and can be another one.
    if (!m_detected.current.isEmpty()) {
        auto *capsule = text(QStringLiteral("current: ") + m_detected.current, 9, importAccent);
        capsule->setObjectName(QStringLiteral("currentContext"));
        capsule->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 7px; padding: 1px 6px;")
                                   .arg(importAccent, alpha(importAccent, 0.10)));
        heading->addWidget(capsule);
    }
    heading->addStretch();
    column->addLayout(heading);
    if (m_detected.names.isEmpty()) {
        auto *none = text(QStringLiteral("No contexts detected — check your YAML"), 10, errorRed);
        none->setObjectName(QStringLiteral("noContexts"));
        column->addWidget(none);
        return block;
    }
    for (const QString &name : m_detected.names) {
        const bool selected = name == m_contextName;
        auto *row = new QPushButton;
        row->setObjectName(QStringLiteral("context:") + name);
        row->setCursor(Qt::PointingHandCursor);
        // As with the file button, the row's own layout does not count towards the button's size,
        // so the height is set by hand.
        row->setMinimumHeight(26);
        row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 5px; }")
                               .arg(selected ? alpha(importAccent, 0.08) : surface,
                                    selected ? alpha(importAccent, 0.30) : QStringLiteral("transparent")));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 5, 8, 5);
        line->setSpacing(8);
        auto *square = new QWidget;
        square->setFixedSize(5, 5);
        square->setStyleSheet(QStringLiteral("background: %1;").arg(selected ? importAccent : muted));
        line->addWidget(square);
        line->addWidget(text(name, 10, selected ? primary : secondary));
        line->addStretch();
        if (selected)
            line->addWidget(symbol(QStringLiteral("checkmark"), importAccent, 9));
        // The name is copied into the handler because the loop reference points into m_detected,
        // which the next detection replaces.
        connect(row, &QPushButton::clicked, this, [this, name] { selectContext(name); });
        column->addWidget(row);
    }
    return block;
}

// Shows the settings the import will use. The environment can be chosen even when no context was
// detected; the context field and the plug-in notice need at least one.
QWidget *InlineKubernetesImport::buildDetailsBlock()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(hairline());
    column->addWidget(text(QStringLiteral("Cluster Details"), 11, secondary, QFont::DemiBold));
    // Captures by reference, which is fine because the lambda is used only during this call. The
    // fixed label width lines up the fields of separate rows.
    auto addRow = [&](const QString &label, QWidget *field) {
        auto *row = new QHBoxLayout;
        auto *name = text(label, 11, secondary, QFont::Medium);
        name->setFixedWidth(100);
        row->addWidget(name);
        row->addWidget(field, 1);
        column->addLayout(row);
    };
    if (!m_detected.names.isEmpty()) {
        auto *context = text(m_contextName.isEmpty() ? m_detected.names.first() : m_contextName, 12, primary);
        context->setObjectName(QStringLiteral("contextField"));
        context->setTextInteractionFlags(Qt::TextSelectableByMouse);
        context->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 6px; "
                                              "padding: 6px 8px;")
                                   .arg(primary, surface, border));
        addRow(QStringLiteral("Context"), context);
    }
    auto *segments = new QWidget;
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    for (EnvironmentID environment : allEnvironments) {
        const bool selected = environment == m_environment;
        auto *segment = new QPushButton(displayName(environment));
        segment->setObjectName(QStringLiteral("environment.") + toRaw(environment));
        segment->setCursor(Qt::PointingHandCursor);
        segment->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                                              "padding: 4px 10px; font-size: 11px; }")
                                   .arg(selected ? primary : secondary, selected ? border : surface, border));
        // A click stores the environment and rebuilds the body, which is how the highlight moves
        // to the new segment.
        connect(segment, &QPushButton::clicked, this, [this, environment] { setEnvironment(environment); });
        segmentRow->addWidget(segment, 1);
    }
    addRow(QStringLiteral("Environment"), segments);

    if (!m_detected.names.isEmpty()) {
        // An empty context name makes the importer take the current context, so the lookup falls
        // back to the same one and the notice shows the command that belongs to it.
        const QString chosen = m_contextName.isEmpty() ? m_detected.current : m_contextName;
        if (const auto exec = m_detected.execCommandLines.constFind(chosen); exec != m_detected.execCommandLines.cend()) {
            // What connecting will run on this computer, shown before the user imports.
            auto *notice = box(QStringLiteral("execPlugin"));
            auto *lines = new QVBoxLayout(notice);
            lines->setContentsMargins(10, 8, 10, 8);
            lines->setSpacing(4);
            lines->addWidget(text(QStringLiteral("Connecting runs this credential plug-in on this computer:"), 11,
                                  secondary, QFont::Medium));
            auto *command = text(*exec, 11, primary);
            command->setObjectName(QStringLiteral("execCommand"));
            command->setWordWrap(true);
            // The command can be selected with the mouse, so that it can be copied and examined
            // before importing.
            command->setTextInteractionFlags(Qt::TextSelectableByMouse);
            QFont mono = command->font();
            mono.setFamily(QStringLiteral("monospace"));
            command->setFont(mono);
            lines->addWidget(command);
            column->addWidget(notice);
        }
    }
    return block;
}

// Creates the import button and spinner that rebuildBody updates, so it must run before the first
// rebuild. The footer itself is never rebuilt, and both pointers stay valid as long as the pane.
QWidget *InlineKubernetesImport::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("importFooter"));
    footer->setFixedHeight(56);
    footer->setStyleSheet(
        QStringLiteral("QWidget#importFooter { background: %1; border-top: 1px solid %2; }").arg(surface, border));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 0, 20, 0);
    auto *cancel = plainButton(QStringLiteral("Cancel"), 12, secondary, QFont::Normal);
    cancel->setObjectName(QStringLiteral("kubernetesCancel"));
    // Does the same as the Back button in the header.
    connect(cancel, &QPushButton::clicked, this, [this] { m_onBack(); });
    row->addWidget(cancel);
    row->addStretch();
    m_importButton = new QPushButton;
    m_importButton->setObjectName(QStringLiteral("kubernetesImport"));
    m_importButton->setCursor(Qt::PointingHandCursor);
    m_spinner = new ProgressArc(14, 9, Qt::black, 50); // turns while the import runs
    m_spinner->setObjectName(QStringLiteral("importSpinner"));
    // The spinner is a child of the button but in no layout, so rebuildBody has to place it by
    // hand.
    m_spinner->setParent(m_importButton);
    m_spinner->hide();
    connect(m_importButton, &QPushButton::clicked, this, &InlineKubernetesImport::runImport);
    row->addWidget(m_importButton);
    return footer;
}

// Brings all changing widgets in line with the members. Call it after changing any member that is
// shown; it reads state and alters none of it apart from the pointer to the source pane.
void InlineKubernetesImport::rebuildBody()
{
    m_editor->setVisible(m_source == Source::paste);
    // Deleting a layout item does not delete its widget, so the widget is dealt with first. It is
    // hidden at once and deleted later because a rebuild is often started by a click on one of
    // these very widgets.
    while (QLayoutItem *item = m_body->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QWidget *source = buildSourcePane();
    // The editor's parent is the scrolled content widget, so this reaches the layout that holds
    // the source pane. The swap must come before m_sourcePane is reassigned, because the old
    // pointer tells the layout which place to fill.
    m_editor->parentWidget()->layout()->replaceWidget(m_sourcePane, source);
    m_sourcePane->hide();
    m_sourcePane->deleteLater();
    m_sourcePane = source;
    // Without text there is nothing to report, so neither block is shown, not even the message
    // about missing contexts.
    if (!m_yamlText.isEmpty()) {
        m_body->addWidget(buildContextsBlock());
        m_body->addWidget(buildDetailsBlock());
    }
    if (m_errorMessage) {
        auto *error = text(*m_errorMessage, 11, errorRed);
        error->setObjectName(QStringLiteral("importError"));
        error->setWordWrap(true);
        error->setTextInteractionFlags(Qt::TextSelectableByMouse);
        error->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 8px;")
                                 .arg(errorRed, alpha(errorRed, 0.08)));
        m_body->addWidget(error);
    }

    // Readiness depends on text alone, not on a detected context; text without contexts can still
    // be submitted, and the importer decides the outcome.
    const bool ready = !m_yamlText.isEmpty() && !m_isImporting;
    m_importButton->setEnabled(ready);
    m_importButton->setText(m_isImporting ? QStringLiteral("Importing…") : QStringLiteral("Import Cluster"));
    // The spinner sits before the text, in room the left padding makes for it.
    m_importButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border-radius: 7px; "
                                                 "padding: 7px 14px 7px %3px; font-size: 12px; font-weight: 600; }")
                                      .arg(m_yamlText.isEmpty() ? secondary : QStringLiteral("black"),
                                           m_yamlText.isEmpty() ? border : importAccent)
                                      .arg(m_isImporting ? 14 + 14 + 6 : 14));
    // While importing, the left padding is 14 + 14 + 6 = 34 pixels, so the text moves right and
    // the spinner at x = 14 takes the place where it would otherwise begin.
    m_spinner->setVisible(m_isImporting);
    // The size hint is read after text and style are set, because both affect it, and it is
    // available before the layout has resized the button. With a hint of 30 and a spinner 14 high,
    // y becomes 8.
    m_spinner->move(14, (m_importButton->sizeHint().height() - m_spinner->height()) / 2);
}

// Entry point for text that does not come from typing. The member is set first, and the editor
// follows with its signals blocked, so detection runs once, at the end. If the editor already
// holds the same text it is left alone, which preserves the cursor and undo history.
void InlineKubernetesImport::setYAMLText(const QString &text)
{
    m_yamlText = text;
    if (m_editor->toPlainText() != text) {
        const QSignalBlocker block(m_editor);
        m_editor->setPlainText(text);
    }
    detectContexts();
}

void InlineKubernetesImport::loadKubeconfig(const QString &path)
{
    // Unreadable or not UTF-8: nothing changes.
    if (const auto text = KubeconfigFiles::readText(path)) {
        // The importer receives this folder along with the text. It is set before setYAMLText so
        // that both belong to the same file by the time the body is rebuilt. The selected source
        // stays as it is, and the loaded text appears in the editor on switching to Paste YAML.
        m_sourceFolder = QFileInfo(path).absolutePath();
        setYAMLText(*text);
    }
}

// Must run after each change of m_yamlText, since the context list and choice derive from it. For
// empty text the earlier choice is kept, so clearing the editor and pasting again offers that name
// to chooseKubeContext once more.
void InlineKubernetesImport::detectContexts()
{
    m_detected = detectKubeContexts(m_yamlText);
    if (!m_yamlText.isEmpty())
        m_contextName = chooseKubeContext(m_contextName, m_detected);
    rebuildBody();
}

void InlineKubernetesImport::selectContext(const QString &name)
{
    // The name is stored without comparing it to the detected ones. The context rows pass detected
    // names; other callers have to do the same.
    m_contextName = name;
    rebuildBody();
}

void InlineKubernetesImport::setEnvironment(EnvironmentID environment)
{
    m_environment = environment;
    rebuildBody();
}

void InlineKubernetesImport::runImport()
{
    // The button is disabled in both cases, but the method is public and can be called without it,
    // so the check is repeated here.
    if (m_yamlText.isEmpty() || m_isImporting)
        return;
    m_errorMessage.reset();
    // Set before the importer is called, because the importer may finish within the call and its
    // callback clears the flag. Setting it afterwards would leave the pane importing for good.
    m_isImporting = true;
    rebuildBody();
    // The importer shows a credential plug-in the context names and asks before it can run.
    QPointer<InlineKubernetesImport> self(this);
    // The text, folder and context are passed as references to members, so an importer that goes
    // on working after it returns must copy them. It must call the callback on the GUI thread, as
    // widgets are rebuilt there, and must call it in the end, since m_isImporting blocks further
    // imports until then.
    m_importer(m_yamlText, m_sourceFolder, m_contextName, m_environment, [self](std::optional<QString> error) {
        if (!self)
            return;
        self->m_isImporting = false;
        if (!error) {
            // The owner may destroy the pane in this call, so nothing touches self afterwards and
            // the body is not rebuilt.
            self->m_onDone();
            return;
        }
        self->m_errorMessage = *error;
        // Shows the message and enables the button again, with text, context and environment kept
        // for another try.
        self->rebuildBody();
    });
}

} // namespace obre

#include "moc_InlineKubernetesImport.cpp"
