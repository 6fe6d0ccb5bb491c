#include "helm/ui/HelmRepoBrandIcon.h"
#include "helm/ui/HelmChartInspectorPanel.h"

#include "files/editor/ui/EditorHostView.h"
#include "helm/catalog/HelmRepositoryBrand.h"
#include "helm/docs/HelmChartDocumentationService.h"
#include "helm/install/HelmInstallService.h"
#include "helm/ui/HelmChartIcon.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/FlowLayout.h"
#include "helm/ui/HelmMarkdownView.h"
#include "helm/ui/HelmPanelParts.h"
#include "platform/ui/DismissableModal.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace Qt::StringLiterals;

namespace obre {

namespace {

using namespace helmParts::palette;

const QString surfaceCss = u"#1C2333"_s;
const QColor borderColor(255, 255, 255, 18); // white at 0.07

using helmParts::text;

QLabel *sectionHeader(const QString &title) { return text(title, 9.5, helmParts::whiteLevel(0.35), QFont::Bold, 0.7); }

QWidget *rule(double opacity, int padH)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(padH, 0, padH, 0);
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: rgba(255,255,255,%1);"_s.arg(opacity));
    layout->addWidget(line);
    return holder;
}

QLabel *chip(const QString &keyword)
{
    auto *label = text(keyword, 9.5, helmParts::whiteLevel(0.55));
    label->setStyleSheet(u"color: %1; background: rgba(255,255,255,0.06); border-radius: 4px; padding: 3px 6px;"_s.arg(
        helmParts::rgba(helmParts::whiteLevel(0.55))));
    return label;
}

QWidget *chips(const QStringList &keywords)
{
    auto *box = new QWidget;
    auto *flow = new FlowLayout(4, box);
    for (const QString &keyword : keywords)
        flow->addWidget(chip(keyword));
    return box;
}

QLineEdit *field(const QString &placeholder)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    edit->setFont(helmParts::font(11));
    edit->setStyleSheet(u"QLineEdit { color: #E8E8E8; background: %1; border: none; border-radius: 6px;"
                        " padding: 7px 9px; }"_s.arg(surfaceCss));
    HairlineOutline::apply(edit, borderColor, 6);
    return edit;
}

QWidget *labelled(const QString &label, QWidget *control)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(text(label, 10, secondary, QFont::Medium));
    column->addWidget(control);
    return box;
}

// A web address fit to open: http or https with a host.
std::optional<QUrl> webAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != "https"_L1 && url.scheme() != "http"_L1))
        return std::nullopt;
    return url;
}

// A link whose address is cut in its middle when the row is too narrow for all of it.
class HelmLinkLabel : public QLabel {
public:
    HelmLinkLabel(const QUrl &url, QString shown)
        : m_url(url)
        , m_shown(std::move(shown))
    {
        setObjectName(u"HelmLink"_s);
        setTextFormat(Qt::RichText);
        setWordWrap(false);
        showWithin(QWIDGETSIZE_MAX);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_shown) + 2, metrics.height()};
    }
    QSize minimumSizeHint() const override { return {10, QFontMetrics(font()).height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        showWithin(width());
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            showWithin(width());
    }

private:
    void showWithin(int width)
    {
        const QString fitted = fontMetrics().elidedText(m_shown, Qt::ElideMiddle, width);
        const QString html = u"<a href=\"%1\" style=\"color:#60A5FA; text-decoration:none\">%2</a>"_s.arg(
            m_url.toString(QUrl::FullyEncoded).toHtmlEscaped(), fitted.toHtmlEscaped());
        if (html != text())
            setText(html);
    }

    QUrl m_url;
    QString m_shown;
};

QLabel *link(const QUrl &url, const QString &address)
{
    QString shown = address;
    shown.remove(u"https://"_s);
    shown.remove(u"http://"_s);
    auto *label = new HelmLinkLabel(url, shown);
    label->setFont(helmParts::font(11));
    label->setStyleSheet(u"background: transparent;"_s);
    label->setToolTip(address);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    QObject::connect(label, &QLabel::linkActivated, label, [url] { QDesktopServices::openUrl(url); });
    return label;
}

QWidget *linkRow(const QString &symbol, const QString &title, QWidget *content)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *icon = helmParts::symbol(symbol, 10, muted);
    icon->setFixedWidth(14);
    icon->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(text(title, 10, muted, QFont::Medium));
    column->addWidget(content);
    layout->addLayout(column, 1);
    return row;
}

QWidget *fact(const QString &label, const QString &value)
{
    auto *cell = new QWidget;
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(3);
    column->addWidget(text(label, 9.5, muted));
    column->addWidget(text(value, 13, primary, QFont::DemiBold));
    return cell;
}

QToolButton *plainButton(const QString &label, const QColor &color, double size, QFont::Weight weight)
{
    auto *button = new QToolButton;
    button->setText(label);
    button->setFont(helmParts::font(size, weight));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setStyleSheet(u"QToolButton { color: %1; background: transparent; border: none; }"_s.arg(
        helmParts::rgba(color)));
    return button;
}

} // namespace

HelmChartInspectorPanel::HelmChartInspectorPanel(const HelmChartEntry &chart, const QUuid &clusterId,
                                                 Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_clusterId(clusterId)
    , m_outer(new QVBoxLayout(this))
{
    setObjectName(u"HelmChartInspector"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#HelmChartInspector { background: #161B28; }"_s);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);

    QScrollArea *scroll = helmParts::scrollColumn(QColor(0x16, 0x1B, 0x28), m_column);

    m_form.chart = chart;
    m_form.resetForChart(chart);
    m_column->addWidget(deployForm());
    m_column->addWidget(rule(0.05, 16));
    m_docRule = rule(0.05, 16);
    m_docSection = new QWidget;
    auto *doc = new QVBoxLayout(m_docSection);
    doc->setContentsMargins(16, 14, 16, 24);
    doc->setSpacing(10);
    doc->addWidget(sectionHeader(u"DOCUMENTATION"_s));
    QColor border(Qt::white);
    border.setAlphaF(0.07f);
    m_markdown = new HelmMarkdownView(QColor(u"#161B28"_s), QColor(surfaceCss), border);
    doc->addWidget(m_markdown);
    m_column->addWidget(m_docRule);
    m_column->addWidget(m_docSection);
    m_column->addStretch(1);

    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: rgba(255,255,255,0.08);"_s);
    m_outer->addWidget(divider);
    m_outer->addWidget(scroll, 1);
    rebuildChart();
    loadDocumentation();
}

void HelmChartInspectorPanel::setChart(const HelmChartEntry &chart)
{
    const bool another = chart.id() != m_form.chart.id();
    if (another)
        m_form.resetForChart(chart);
    else
        m_form.chart = chart;
    rebuildChart();
    if (another)
        loadDocumentation();
}

void HelmChartInspectorPanel::rebuildChart()
{
    if (m_header) {
        m_outer->removeWidget(m_header);
        m_header->deleteLater();
    }
    m_header = header();
    m_outer->insertWidget(0, m_header);
    if (m_about) {
        m_column->removeWidget(m_about);
        m_about->deleteLater();
    }
    m_about = about();
    m_column->insertWidget(2, m_about);

    // The form follows the chart: its versions, its name, its release name.
    const QSignalBlocker blockRelease(m_releaseField);
    const QSignalBlocker blockVersion(m_versionMenu);
    m_releaseField->setText(m_form.releaseName);
    m_releaseField->setPlaceholderText(m_form.chart.name);
    m_versionMenu->clear();
    m_versionMenu->addItems(m_form.versionChoices());
    m_versionMenu->setCurrentIndex(m_versionMenu->findText(m_form.selectedVersion));
    updateForm();
}

QWidget *HelmChartInspectorPanel::header()
{
    const HelmChartEntry &chart = m_form.chart;
    const HelmChartVersion *current = chart.current();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(new HelmChartIcon(current && current->icon ? *current->icon : QString(), chart.repoId, 52,
                                     m_services.icons),
                   0, Qt::AlignTop);
    top->addSpacing(13);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    auto *name = text(chart.name, 15, primary, QFont::DemiBold);
    name->setWordWrap(true);
    name->setMaximumHeight(qRound(QFontMetricsF(name->font()).lineSpacing() * 2 + 2));
    names->addWidget(name);
    auto *brandRow = new QHBoxLayout;
    brandRow->setSpacing(5);
    brandRow->addWidget(new HelmRepoBrandRow(chart.repoId));
    if (current && current->deprecated.value_or(false))
        brandRow->addWidget(helmParts::badge(u"deprecated"_s, QColor(0xF8, 0x71, 0x71), 9, QFont::DemiBold, 0.12, false));
    brandRow->addStretch(1);
    names->addLayout(brandRow);
    top->addLayout(names, 1);
    top->addSpacing(8);
    auto *close = new QToolButton;
    close->setObjectName(u"HelmChartClose"_s);
    close->setIcon(Symbols::icon(u"xmark"_s, muted));
    close->setIconSize(QSize(9, 9));
    close->setFixedSize(20, 20);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(u"QToolButton { background: rgba(255,255,255,0.07); border: none; border-radius: 10px; }"_s);
    connect(close, &QToolButton::clicked, this, &HelmChartInspectorPanel::closeRequested);
    top->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(top);
    if (current && current->description && !current->description->isEmpty()) {
        auto *description = text(*current->description, 11, helmParts::whiteLevel(0.62));
        description->setWordWrap(true);
        description->setMaximumHeight(qRound(QFontMetricsF(description->font()).lineSpacing() * 4 + 2));
        column->addSpacing(10);
        column->addWidget(description);
    }
    if (current && current->keywords && !current->keywords->isEmpty()) {
        column->addSpacing(8);
        column->addWidget(chips(current->keywords->mid(0, 5)));
    }
    return box;
}

QWidget *HelmChartInspectorPanel::deployForm()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(10);
    column->addWidget(sectionHeader(u"DEPLOY TO CLUSTER"_s));

    m_releaseField = field(m_form.chart.name);
    m_releaseField->setObjectName(u"HelmReleaseNameField"_s);
    connect(m_releaseField, &QLineEdit::textEdited, this, [this](const QString &value) {
        m_form.releaseName = value;
        updateForm();
    });
    column->addWidget(labelled(u"Release name"_s, m_releaseField));

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_namespaceField = field(u"default"_s);
    m_namespaceField->setObjectName(u"HelmNamespaceField"_s);
    m_namespaceField->setText(m_form.namespaceName);
    connect(m_namespaceField, &QLineEdit::textEdited, this, [this](const QString &value) {
        m_form.namespaceName = value;
        updateForm();
    });
    row->addWidget(labelled(u"Namespace"_s, m_namespaceField), 1);
    m_versionMenu = new QComboBox;
    m_versionMenu->setObjectName(u"HelmVersionMenu"_s);
    m_versionMenu->setFont(helmParts::font(11));
    m_versionMenu->setStyleSheet(u"QComboBox { color: #E8E8E8; background: %1; border: none;"
                                 " border-radius: 6px; padding: 5px 6px; }"
                                 "QComboBox::drop-down { border: none; width: 14px; }"_s.arg(surfaceCss));
    HairlineOutline::apply(m_versionMenu, borderColor, 6);
    connect(m_versionMenu, &QComboBox::currentTextChanged, this, [this](const QString &value) {
        m_form.selectedVersion = value;
        updateForm();
        if (m_about) { // the source and maintainer rows follow the selection
            m_column->removeWidget(m_about);
            m_about->deleteLater();
            m_about = about();
            m_column->insertWidget(2, m_about);
        }
    });
    row->addWidget(labelled(u"Version"_s, m_versionMenu), 1);
    column->addLayout(row);

    auto *install = new QToolButton;
    install->setObjectName(u"HelmInstallButton"_s);
    install->setAccessibleName(u"Install"_s);
    install->setFixedHeight(38);
    // The symbol and the label sit together in the middle of the full-width button.
    auto *installRow = new QHBoxLayout(install);
    installRow->setContentsMargins(0, 0, 0, 0);
    installRow->setSpacing(7);
    installRow->addStretch(1);
    auto *installSymbol = helmParts::symbol(u"arrow.down.circle.fill"_s, 13, Qt::white);
    installSymbol->setObjectName(u"HelmInstallSymbol"_s);
    installRow->addWidget(installSymbol);
    auto *installLabel = text(u"Install"_s, 13, Qt::white, QFont::DemiBold);
    installLabel->setObjectName(u"HelmInstallLabel"_s);
    installRow->addWidget(installLabel);
    installRow->addStretch(1);
    install->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    install->setCursor(Qt::PointingHandCursor);
    install->setStyleSheet(u"QToolButton { color: white; background: #F97316; border: none; border-radius: 8px; }"_s);
    // Values typed just before the click go with the install: the editor hands them over first.
    connect(install, &QToolButton::clicked, this, [this] {
        if (!m_editor) {
            openInstallSheet();
            return;
        }
        m_editor->catchUpWithPage([self = QPointer<HelmChartInspectorPanel>(this)] {
            if (self)
                self->openInstallSheet();
        });
    });
    column->addWidget(install);

    // The values toggle and, when open, the values editor.
    auto *toggle = new QToolButton;
    toggle->setObjectName(u"HelmValuesToggle"_s);
    toggle->setFixedHeight(30);
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setStyleSheet(u"QToolButton { background: %1; border: none; border-radius: 7px; }"_s.arg(surfaceCss));
    HairlineOutline::apply(toggle, borderColor, 7);
    auto *toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(10, 0, 10, 0);
    toggleRow->setSpacing(6);
    m_toggleChevron = new QLabel;
    toggleRow->addWidget(m_toggleChevron);
    toggleRow->addWidget(helmParts::symbol(u"slider.horizontal.3"_s, 10, secondary));
    toggleRow->addWidget(text(u"Custom values.yaml"_s, 11, secondary, QFont::Medium));
    m_editedMark = text(u"• edited"_s, 10, accent);
    toggleRow->addWidget(m_editedMark);
    toggleRow->addStretch(1);
    connect(toggle, &QToolButton::clicked, this, [this] { setValuesEditorShown(!m_form.showValuesEditor); });
    column->addWidget(toggle);

    m_valuesEditor = new QWidget;
    m_valuesEditor->hide(); // until the toggle opens it
    auto *editorColumn = new QVBoxLayout(m_valuesEditor);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(6);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(8);
    auto *hint = text(u"Overrides merged over the chart defaults at install time."_s, 10, muted);
    hint->setWordWrap(true);
    tools->addWidget(hint, 1);
    m_defaultsButton = plainButton(u"Load chart defaults"_s, accent, 10, QFont::Medium);
    m_defaultsButton->setObjectName(u"HelmLoadDefaults"_s);
    m_defaultsButton->setIconSize(QSize(11, 11)); // the 9-point symbol, as helmParts::symbol sizes it
    connect(m_defaultsButton, &QToolButton::clicked, this, &HelmChartInspectorPanel::loadChartDefaults);
    // While the defaults load, a small turning arc stands where the symbol was.
    m_defaultsSpinner = helmParts::spinner(9, accent);
    m_defaultsSpinner->setObjectName(u"HelmDefaultsSpinner"_s);
    m_defaultsSpinner->hide();
    // The arc and "Loading…" sit 4 apart, as the symbol and its label do inside the button.
    auto *defaults = new QHBoxLayout;
    defaults->setSpacing(4);
    defaults->addWidget(m_defaultsSpinner);
    defaults->addWidget(m_defaultsButton);
    tools->addLayout(defaults);
    m_clearButton = plainButton(u"Clear"_s, muted, 10, QFont::Medium);
    connect(m_clearButton, &QToolButton::clicked, this, [this] {
        m_form.customValues.clear();
        updateForm();
    });
    tools->addWidget(m_clearButton);
    editorColumn->addLayout(tools);
    m_valuesEditor->hide();
    column->addWidget(m_valuesEditor);

    auto *commandBox = new QWidget;
    commandBox->setObjectName(u"HelmCommandBox"_s);
    commandBox->setAttribute(Qt::WA_StyledBackground);
    commandBox->setStyleSheet(u"#HelmCommandBox { background: rgba(0,0,0,0.35); border-radius: 6px; }"_s);
    auto *commandRow = new QHBoxLayout(commandBox);
    commandRow->setContentsMargins(10, 10, 10, 10);
    commandRow->setSpacing(8);
    m_command = text(QString(), 9, helmParts::whiteLevel(0.45));
    m_command->setObjectName(u"HelmInstallCommand"_s);
    m_command->setWordWrap(true);
    m_command->setMaximumHeight(qRound(QFontMetricsF(m_command->font()).lineSpacing() * 4 + 2));
    commandRow->addWidget(m_command, 1, Qt::AlignTop);
    auto *copy = new QToolButton;
    copy->setIcon(Symbols::icon(u"doc.on.clipboard"_s, muted));
    copy->setIconSize(QSize(12, 12));
    copy->setAutoRaise(true);
    copy->setToolTip(u"Copy install command"_s);
    copy->setStyleSheet(u"QToolButton { background: transparent; border: none; }"_s);
    connect(copy, &QToolButton::clicked, this, [this] { QApplication::clipboard()->setText(m_form.installCommand()); });
    commandRow->addWidget(copy, 0, Qt::AlignTop);
    column->addWidget(commandBox);
    return box;
}

void HelmChartInspectorPanel::updateForm()
{
    m_command->setText(m_form.installCommand());
    const bool edited = m_form.hasCustomValues();
    m_editedMark->setVisible(edited);
    m_clearButton->setVisible(edited);
    m_toggleChevron->setPixmap(Symbols::icon(m_form.showValuesEditor ? u"chevron.down"_s : u"chevron.right"_s, secondary)
                                   .pixmap(11, 11));
    m_defaultsButton->setEnabled(!m_form.loadingDefaults);
    m_defaultsButton->setText(m_form.loadingDefaults ? u"Loading…"_s : u"Load chart defaults"_s);
    m_defaultsButton->setIcon(m_form.loadingDefaults ? QIcon() : Symbols::icon(u"arrow.down.doc"_s, accent));
    m_defaultsSpinner->setVisible(m_form.loadingDefaults);
    if (m_form.showValuesEditor != m_valuesShown) {
        m_valuesShown = m_form.showValuesEditor;
        if (isVisible())
            fadeValuesEditor();
        else
            m_valuesEditor->setVisible(m_valuesShown);
    }
    if (m_editor && m_editorText != m_form.customValues) {
        m_editorText = m_form.customValues;
        m_editor->setDocument({m_editorText, EditorLanguage::yaml, true, std::nullopt});
    }
}

void HelmChartInspectorPanel::fadeValuesEditor()
{
    // The effect lives only while the editor fades: the embedded editor draws without one.
    auto *fade = new QGraphicsOpacityEffect;
    fade->setOpacity(m_valuesShown ? 0.0 : 1.0);
    m_valuesEditor->setGraphicsEffect(fade);
    m_valuesEditor->setVisible(true);
    m_valuesFading = true;
    auto *animation = new QPropertyAnimation(fade, "opacity", this);
    animation->setDuration(150);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(fade->opacity());
    animation->setEndValue(m_valuesShown ? 1.0 : 0.0);
    connect(animation, &QPropertyAnimation::finished, this, [this, fade] {
        QMetaObject::invokeMethod(
            this,
            [this, fade] {
                if (m_valuesEditor->graphicsEffect() != fade)
                    return; // a newer fade took over
                m_valuesFading = false;
                m_valuesEditor->setGraphicsEffect(nullptr);
                m_valuesEditor->setVisible(m_valuesShown);
            },
            Qt::QueuedConnection);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HelmChartInspectorPanel::setValuesEditorShown(bool shown)
{
    m_form.showValuesEditor = shown;
    if (shown && !m_editor) {
        m_editor = m_services.makeEditor ? m_services.makeEditor() : new OBRECodeEditor;
        m_editor->setFixedHeight(220);
        HairlineOutline::apply(m_editor, borderColor, 7);
        m_editorText = m_form.customValues;
        m_editor->setDocument({m_editorText, EditorLanguage::yaml, true, std::nullopt});
        connect(m_editor, &EditorHostView::contentChanged, this, [this](const QString &value) {
            m_editorText = value;
            m_form.customValues = value;
            updateForm();
        });
        m_valuesEditor->layout()->addWidget(m_editor);
    }
    updateForm();
}

QWidget *HelmChartInspectorPanel::about()
{
    const HelmChartEntry &chart = m_form.chart;
    const HelmChartVersion *current = chart.current();
    const HelmChartVersion *selected = m_form.selectedVersionEntry();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(14);
    column->addWidget(sectionHeader(u"ABOUT"_s));

    auto *facts = new QWidget;
    facts->setObjectName(u"HelmFacts"_s);
    facts->setAttribute(Qt::WA_StyledBackground);
    facts->setStyleSheet(u"#HelmFacts { background: %1; border: none; border-radius: 7px; }"_s.arg(surfaceCss));
    HairlineOutline::apply(facts, borderColor, 7);
    auto *factRow = new QHBoxLayout(facts);
    factRow->setContentsMargins(0, 0, 0, 0);
    factRow->setSpacing(0);
    const auto factRule = [] {
        auto *line = new QWidget;
        line->setFixedWidth(1);
        line->setStyleSheet(u"background: rgba(255,255,255,0.07);"_s);
        return line;
    };
    factRow->addWidget(fact(u"Chart"_s, current ? current->version : u"—"_s), 1);
    factRow->addWidget(factRule());
    factRow->addWidget(fact(u"App version"_s, current && current->appVersion ? *current->appVersion : u"—"_s), 1);
    if (chart.versions.size() >= 2) {
        factRow->addWidget(factRule());
        factRow->addWidget(fact(u"Releases"_s, QString::number(chart.versions.size())), 1);
    }
    column->addWidget(facts);

    if (current && current->keywords && current->keywords->size() >= 6) {
        auto *keywords = new QWidget;
        auto *k = new QVBoxLayout(keywords);
        k->setContentsMargins(0, 0, 0, 0);
        k->setSpacing(6);
        k->addWidget(text(u"Keywords"_s, 10, muted, QFont::Medium));
        k->addWidget(chips(*current->keywords));
        column->addWidget(keywords);
    }
    if (current && current->home && !current->home->isEmpty())
        if (const auto url = webAddress(*current->home))
            column->addWidget(linkRow(u"globe"_s, u"Homepage"_s, link(*url, *current->home)));
    if (selected && selected->sources && !selected->sources->isEmpty()) {
        auto *sources = new QWidget;
        auto *s = new QVBoxLayout(sources);
        s->setContentsMargins(0, 0, 0, 0);
        s->setSpacing(3);
        for (const QString &source : selected->sources->mid(0, 2))
            if (const auto url = webAddress(source))
                s->addWidget(link(*url, source));
        column->addWidget(linkRow(u"chevron.left.forwardslash.chevron.right"_s, u"Source"_s, sources));
    }
    if (selected && selected->maintainers && !selected->maintainers->isEmpty()) {
        auto *people = new QWidget;
        auto *p = new QVBoxLayout(people);
        p->setContentsMargins(0, 0, 0, 0);
        p->setSpacing(3);
        for (const HelmMaintainer &maintainer : selected->maintainers->mid(0, 3)) {
            const QString shown = !maintainer.name.isEmpty() ? maintainer.name
                                  : maintainer.email && !maintainer.email->isEmpty() ? *maintainer.email
                                                                                     : u"—"_s;
            p->addWidget(text(shown, 11, helmParts::whiteLevel(0.62)));
        }
        column->addWidget(linkRow(u"person.2"_s, u"Maintainers"_s, people));
    }
    return box;
}

void HelmChartInspectorPanel::loadDocumentation()
{
    const quint64 generation = ++m_docGeneration;
    m_docState = {HelmDocLoadState::Phase::loading, std::nullopt};
    m_markdown->setState(m_docState);
    m_docRule->show();
    m_docSection->show();
    QCoro::connect(m_services.documentation.documentation(m_form.chart), this,
                   [this, generation](const std::optional<HelmDocContent> &document) {
                       if (generation != m_docGeneration) // another chart is shown now
                           return;
                       m_docState = HelmDocLoadState::from(document);
                       m_markdown->setState(m_docState);
                   });
}

void HelmChartInspectorPanel::loadChartDefaults()
{
    if (m_form.loadingDefaults)
        return;
    m_form.loadingDefaults = true;
    updateForm();
    const QString chartId = m_form.chart.id();
    QCoro::connect(m_services.install.defaultValues(m_form.chart, m_form.resolvedVersion()), this,
                   [this, chartId](const std::optional<QString> &defaults) {
                       // Defaults of a chart no longer shown are not this chart's.
                       if (chartId != m_form.chart.id()) {
                           m_form.loadingDefaults = false;
                       } else {
                           m_form.applyChartDefaults(defaults);
                           if (m_form.showValuesEditor)
                               setValuesEditorShown(true);
                       }
                       updateForm();
                   });
}

void HelmChartInspectorPanel::openInstallSheet()
{
    HelmInstallSheet::Inputs inputs{m_form.chart,       m_form.resolvedReleaseName(), m_form.resolvedNamespace(),
                                    m_form.resolvedVersion(), m_clusterId,          m_form.installValues()};
    HelmInstallService &service = m_services.install;
    HelmInstallSheet::ClusterLookup clusters = m_services.clusters;
    HelmIconCache *icons = m_services.icons;
    ModalOverlay::present(this, [=, &service](std::function<void()> dismiss) -> QWidget * {
        return new HelmInstallSheet(inputs, service, clusters, icons, std::move(dismiss));
    });
}

} // namespace obre

#include "moc_HelmChartInspectorPanel.cpp"
