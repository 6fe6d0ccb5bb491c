/*
 * Shows the sheet that imports a Kubernetes cluster from a kubeconfig and keeps it in step with a
 * KubernetesImportModel. Tabs, editor, context rows and environment segments hand their input to
 * the model; its changed and diagnosticChanged signals lead to rebuild(), which discards the tab
 * bar, source pane and body and makes them again from the model's state. Header, editor and footer
 * are built once in the constructor and outlive each rebuild. The build methods therefore only
 * read the model and draw what it holds at that moment. Leaving the sheet, by hand or after a
 * finished import, goes through the callback handed to the constructor.
 */
#include "kubernetes/ui/sheets/KubernetesImportSheet.h"

#include "kubernetes/ui/diagnostics/K8sDiagnosticsStyle.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "kubernetes/workspace/KubernetesImportPrerequisites.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/HairlineRule.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTimer>
#include <QUrl>

namespace obre {

namespace {

using namespace k8sdiag;
using Provider = KubernetesClusterRecord::CloudProvider;

// Marks what only warns: a missing optional tool, or a prerequisites card that does not block.
// What blocks uses the error colour instead.
const QColor amber{0xF5, 0x9E, 0x0B};

// The badge and the provider row of a context's cloud.
struct ProviderLook {
    // The short name goes on the badge in the contexts list, where room is tight; the long one
    // fills the Provider row of the details. The colour tints the badge's capsule and its text.
    QString shortName;
    QString longName;
    QColor colour;
};

// An empty result means there is nothing to show for the provider: buildContextsList() then leaves
// out the badge, and buildDetails() leaves out both the Provider and the Auth row.
std::optional<ProviderLook> providerLook(Provider provider)
{
    switch (provider) {
    case Provider::eks:
        return ProviderLook{QStringLiteral("EKS"), QStringLiteral("Amazon Elastic Kubernetes Service"),
                            QColor(0xFF, 0x99, 0x00)};
    case Provider::gke:
        return ProviderLook{QStringLiteral("GKE"), QStringLiteral("Google Kubernetes Engine"),
                            QColor(0x42, 0x85, 0xF4)};
    case Provider::aks:
        return ProviderLook{QStringLiteral("AKS"), QStringLiteral("Azure Kubernetes Service"),
                            QColor(0x00, 0x78, 0xD4)};
    case Provider::openshift:
        return ProviderLook{QStringLiteral("OpenShift"), QStringLiteral("OpenShift"), QColor(0x6E, 0x6E, 0x6E)};
    case Provider::generic:
        return std::nullopt;
    }
    // Reached only by a value outside the enumerators above. The switch has no default, so a
    // compiler that warns about unhandled enumerators can point here when a provider is added.
    return std::nullopt;
}

// A provider's badge: a capsule tinted with the provider's colour, with a hairline of it.
class ProviderCapsule : public QWidget {
public:
    // Made without a parent; the row layout it is added to gives it one. Its size comes from the
    // layout that buildContextsList() puts inside it.
    explicit ProviderCapsule(const QColor &colour)
        : m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half the 0.5 pen width, because a stroke is centred on its path. In a widget 20
        // high the frame runs from 0.25 to 19.75 and the line's outer edge from 0 to 20, so
        // nothing is cut off.
        const QRectF frame = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        // Half the height turns both short ends into half circles, whatever the font makes the
        // height.
        const qreal radius = frame.height() / 2;
        QColor line = m_colour;
        line.setAlphaF(0.25);
        QColor fill = m_colour;
        fill.setAlphaF(0.10);
        painter.setPen(QPen(line, 0.5));
        painter.setBrush(fill);
        painter.drawRoundedRect(frame, radius, radius);
    }

private:
    QColor m_colour;
};

// The context picker marks the kubeconfig's current context with "(default)" after its name,
// in the secondary colour.
constexpr int currentContextRole = Qt::UserRole + 1;

// Shared by the popup rows and the closed picker so that both look the same. The painter must
// already carry the font to draw with, since the place of the suffix is measured from that font.
// The painter's pen is restored at the end.
void paintContextEntry(QPainter &painter, const QRect &area, const QColor &colour, const QString &name, bool current)
{
    painter.save();
    painter.setPen(colour);
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
    if (current) {
        painter.setPen(secondaryText);
        // The name is measured together with one space, so for "prod" the suffix starts where the
        // text "prod " ends.
        painter.drawText(area.adjusted(painter.fontMetrics().horizontalAdvance(name + u' '), 0, 0, 0),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, QStringLiteral("(default)"));
    }
    painter.restore();
}

// Draws a popup row in two steps: the style paints everything but the text, then
// paintContextEntry() adds the text, because the style's own item text has a single colour and the
// suffix needs a second one.
class ContextEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem item(option);
        // Fills the copy with the index's text, font and state. The passed option is const and
        // does not hold them yet.
        initStyleOption(&item, index);
        const QString name = item.text;
        // The name is kept first and then removed from the option; left in, the style would draw
        // it too and it would show under the text painted below.
        item.text.clear();
        // An option may come without a widget; the application's style then stands in.
        QStyle *style = item.widget ? item.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
        painter->setFont(item.font);
        // A selected row has the highlight behind it, so the name takes the matching text colour.
        // The suffix keeps the secondary colour in both states.
        const bool selected = item.state & QStyle::State_Selected;
        paintContextEntry(*painter, text,
                          item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), name,
                          index.data(currentContextRole).toBool());
    }

    // The inherited hint measures only the name, as the suffix is not part of the item's text.
    // Without the extra width the popup could come out too narrow for the current context.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(currentContextRole).toBool())
            size.rwidth() += option.fontMetrics.horizontalAdvance(QStringLiteral(" (default)"));
        return size;
    }
};

// The delegate covers only the popup, so the closed field needs its own painting to show the
// suffix as well.
class ContextPicker : public QComboBox {
public:
    ContextPicker()
    {
        // A combo box does not take ownership of its delegate; the parent given here is what
        // deletes it.
        setItemDelegate(new ContextEntryDelegate(this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox box;
        initStyleOption(&box);
        const QString name = box.currentText;
        // Emptied for the same reason as in the delegate: the label step below would otherwise
        // draw the name a second time.
        box.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, box);
        painter.drawControl(QStyle::CE_ComboBoxLabel, box);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, this);
        // With no entry selected the name is empty and the invalid data reads as false, so neither
        // name nor suffix appears.
        paintContextEntry(painter, field, palette().color(QPalette::ButtonText), name,
                          currentData(currentContextRole).toBool());
    }
};

// The pixmap is two larger than the nominal size, so a symbol of 12 gets a box of 14 by 14. The
// transparent background lets a tinted row or card show through.
QLabel *symbolLabel(const QString &name, const QColor &colour, int size)
{
    auto *icon = new QLabel;
    icon->setPixmap(Symbols::icon(name, colour).pixmap(size + 2, size + 2));
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    return icon;
}

// Keyboard focus shows as an accent ring on every control of the sheet.
QString focusRing(const QString &selector)
{
    return QStringLiteral("%1:focus { border: 1px solid %2; }").arg(selector, rgba(accent));
}

// The border is there from the start, only transparent. Focus then changes its colour and not its
// width, so the text does not shift when the ring appears.
QPushButton *plainButton(const QString &text, int size, const QColor &colour, QFont::Weight weight = QFont::Normal)
{
    auto *button = new QPushButton(text);
    button->setFont(k8sdiag::font(size, weight));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid "
                                         "transparent; border-radius: 4px; padding: 2px 4px; }")
                              .arg(rgba(colour))
                          + focusRing(QStringLiteral("QPushButton")));
    return button;
}

// The frame takes over the layout, and with it the widgets already added to it.
QWidget *box(QLayout *content, const QString &back = rgba(background))
{
    auto *frame = new QWidget;
    setBackground(frame, back, QStringLiteral("border: 1px solid %1; border-radius: 8px;").arg(rgba(divider)));
    frame->setLayout(content);
    return frame;
}


} // namespace

// Builds the lasting frame first and leaves whatever depends on the model to rebuild(). The model
// is a child of the sheet and goes with it. The close callback is called without a check, so the
// caller must pass one that can be called.
KubernetesImportSheet::KubernetesImportSheet(KubernetesStore &store, std::function<void()> close,
                                             KubernetesImportModel::Environment environment, QWidget *parent)
    : QWidget(parent)
    , m_model(new KubernetesImportModel(store, std::move(environment), this))
    , m_close(std::move(close))
{
    // 640 high where the window has room; in a shorter one the content scrolls.
    setFixedWidth(560);
    setMaximumHeight(640);
    resize(560, 640);
    setObjectName(QStringLiteral("KubernetesImportSheet"));
    // A QWidget subclass paints a style sheet background only with this attribute set. The object
    // name in the selector below keeps that background from spreading to the children.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#KubernetesImportSheet { background: %1; }").arg(rgba(background)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget;
    header->setFixedHeight(52);
    setBackground(header, rgba(background), QStringLiteral("border-bottom: 1px solid %1;").arg(rgba(divider)));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 0, 20, 0);
    headerRow->setSpacing(8);
    auto *logo = new QLabel;
    logo->setPixmap(Symbols::kubernetesLogo(18, devicePixelRatioF()));
    headerRow->addWidget(logo);
    headerRow->addWidget(label(QStringLiteral("Import Kubernetes Cluster"), 14, primaryText, QFont::DemiBold));
    headerRow->addStretch();
    auto *closeButton = plainButton({}, 11, secondaryText);
    closeButton->setObjectName(QStringLiteral("closeSheet"));
    closeButton->setIcon(Symbols::icon(QStringLiteral("xmark"), secondaryText));
    closeButton->setIconSize({11, 11});
    closeButton->setToolTip(QStringLiteral("Close"));
    connect(closeButton, &QPushButton::clicked, this, [this] { m_close(); });
    headerRow->addWidget(closeButton);
    layout->addWidget(header);

    // Needs the model, which the initialiser list has already made. This bar lasts only until the
    // rebuild() at the end, but it holds the place in the layout that rebuild() swaps.
    m_tabBar = buildTabBar();
    layout->addWidget(m_tabBar);

    m_scroll = new QScrollArea;
    // The content follows the width of the scroll area, and the stretch at its end keeps
    // everything at the top when there is height to spare.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    setBackground(content, rgba(background));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(20, 20, 20, 20);
    // The gaps depend on the tab (see rebuild()).
    contentLayout->setSpacing(0);
    m_sourcePane = new QWidget;
    contentLayout->addWidget(m_sourcePane);
    // The gap is a widget and not layout spacing, so that it can be hidden along with the editor
    // on the other tabs.
    m_editorGap = new QWidget;
    m_editorGap->setFixedHeight(8);
    contentLayout->addWidget(m_editorGap);
    // The editor lives as long as the sheet, so typing keeps its cursor and focus.
    m_editor = new QPlainTextEdit;
    m_editor->setObjectName(QStringLiteral("yamlText"));
    m_editor->setFixedHeight(220);
    m_editor->setFont(k8sdiag::font(11));
    // Tab leaves the editor instead of typing a tab character, which keeps the sheet usable by
    // keyboard. YAML does not allow tabs for indentation anyway.
    m_editor->setTabChangesFocus(true);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background: %2; border: 1px solid %3; "
                                           "border-radius: 8px; padding: 4px; }")
                                .arg(rgba(primaryText), rgba(background), rgba(divider))
                            + focusRing(QStringLiteral("QPlainTextEdit")));
    // Sends the whole text on each change the user makes. rebuild() blocks this signal while it
    // writes into the editor, so text coming from the model is not sent back to it.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { m_model->editText(m_editor->toPlainText()); });
    contentLayout->addWidget(m_editor);
    // The wrapper lets rebuild() hide the body as a whole, margins included, when there is nothing
    // in it.
    auto *body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(16);
    contentLayout->addWidget(body);
    contentLayout->addStretch();
    m_scroll->setWidget(content);
    // The only stretching item: header and footer have fixed heights, so in a shorter window this
    // area gives way and scrolls while the buttons stay in sight.
    layout->addWidget(m_scroll, 1);

    auto *footer = new QWidget;
    footer->setFixedHeight(56);
    setBackground(footer, rgba(background), QStringLiteral("border-top: 1px solid %1;").arg(rgba(divider)));
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 0, 20, 0);
    auto *cancel = plainButton(QStringLiteral("Cancel"), 12, secondaryText);
    cancel->setObjectName(QStringLiteral("cancelImport"));
    connect(cancel, &QPushButton::clicked, this, [this] { m_close(); });
    footerRow->addWidget(cancel);
    footerRow->addStretch();
    m_importButton = new QPushButton;
    m_importButton->setObjectName(QStringLiteral("importCluster"));
    m_importButton->setCursor(Qt::PointingHandCursor);
    m_importButton->setFont(k8sdiag::font(12, QFont::DemiBold));
    m_spinner = new ProgressArc(14, 9, Qt::black, 50); // turns while the import runs
    // A plain child of the button, outside any layout. updateImportButton() places it by hand and
    // widens the button's left padding to make room.
    m_spinner->setParent(m_importButton);
    m_spinner->hide();
    connect(m_importButton, &QPushButton::clicked, m_model, &KubernetesImportModel::startImport);
    footerRow->addWidget(m_importButton);
    layout->addWidget(footer);

    // Both signals end in the same full rebuild, since the prerequisites card is part of the body
    // and has no update path of its own.
    connect(m_model, &KubernetesImportModel::changed, this, &KubernetesImportSheet::rebuild);
    connect(m_model, &KubernetesImportModel::diagnosticChanged, this, &KubernetesImportSheet::rebuild);
    connect(m_model, &KubernetesImportModel::imported, this, [this] { m_close(); });
    // Has to come after all the widgets above exist: rebuild() uses the tab bar, source pane,
    // editor, gap, body, button and spinner without checking them.
    rebuild();
    m_editor->setFocus();
}

// Escape closes the sheet and goes no further, since a key event counts as accepted unless it is
// ignored. Other keys take the default path, which lets the parent have them.
void KubernetesImportSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The selected look is fixed while building, so a change of tab becomes visible only through a new
// bar from rebuild().
QWidget *KubernetesImportSheet::buildTabBar()
{
    auto *bar = new QWidget;
    setBackground(bar, rgba(background), QStringLiteral("border-bottom: 1px solid %1;").arg(rgba(divider)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (ImportTab tab : allImportTabs) {
        const bool selected = tab == m_model->tab();
        auto *button = new QPushButton(title(tab));
        // The name is the same in each new bar, which is how rebuild() finds the button that
        // should get the focus back.
        button->setObjectName(QStringLiteral("tab.%1").arg(int(tab)));
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(k8sdiag::font(11, selected ? QFont::DemiBold : QFont::Normal));
        // Tabs that are not selected get a transparent line of the same 2 px, so all tabs are
        // equally high and the text does not jump on a change.
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-bottom: 2px "
                                             "solid %3; padding: 10px 0; }"
                                             "QPushButton:focus { color: %4; text-decoration: underline; }")
                                  .arg(rgba(selected ? primaryText : secondaryText), rgba(background),
                                       selected ? rgba(accent) : QStringLiteral("transparent"), rgba(accent)));
        // The click only tells the model. The tab is captured by value, as the loop variable is
        // gone by the time of the click.
        connect(button, &QPushButton::clicked, this, [this, tab] { m_model->setTab(tab); });
        row->addWidget(button, 1);
    }
    return bar;
}

// Returns a pane without a parent, which rebuild() puts in the place of the old one. The paste tab
// adds just a heading here, because its editor belongs to the constructor and sits below the pane.
QWidget *KubernetesImportSheet::buildSourcePane()
{
    auto *pane = new QWidget;
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    switch (m_model->tab()) {
    case ImportTab::paste: {
        auto *heading = new QHBoxLayout;
        heading->setSpacing(5);
        heading->addWidget(symbolLabel(QStringLiteral("doc.text"), secondaryText, 11));
        heading->addWidget(label(QStringLiteral("Paste kubeconfig YAML"), 11, secondaryText, QFont::Medium));
        heading->addStretch();
        column->addLayout(heading);
        break;
    }
    case ImportTab::file: {
        auto *drop = new QPushButton;
        drop->setObjectName(QStringLiteral("chooseFile"));
        drop->setCursor(Qt::PointingHandCursor);
        drop->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                .arg(rgba(background), rgba(divider))
                            + focusRing(QStringLiteral("QPushButton")));
        auto *stack = new QVBoxLayout(drop);
        stack->setContentsMargins(12, 32, 12, 32);
        stack->setSpacing(10);
        QColor tint = accent;
        tint.setAlphaF(0.8f);
        stack->addWidget(symbolLabel(QStringLiteral("doc.badge.plus"), tint, 28), 0, Qt::AlignHCenter);
        stack->addWidget(label(QStringLiteral("Choose kubeconfig file"), 12, primaryText, QFont::Medium), 0,
                         Qt::AlignHCenter);
        stack->addWidget(label(QStringLiteral(".yaml, .yml, or extensionless kubeconfig files"), 10, secondaryText), 0,
                         Qt::AlignHCenter);
        // A push button works out its size from its own text and icon and ignores a layout inside
        // it. Without this minimum the three stacked items would be squeezed into the height of an
        // empty button.
        drop->setMinimumHeight(stack->sizeHint().height());
        connect(drop, &QPushButton::clicked, this, &KubernetesImportSheet::chooseFile);
        column->addWidget(drop);
        break;
    }
    case ImportTab::system: {
        column->setSpacing(12);
        column->addWidget(label(QStringLiteral("Load from ~/.kube/config"), 11, secondaryText, QFont::Medium));
        auto *row = new QHBoxLayout;
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        // Only the found state offers the Load button; the other one just says where the file was
        // expected.
        if (m_model->systemKubeconfigExists()) {
            row->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), found, 12));
            // One line, shortened in the middle only when the path does not fit the room.
            auto *where = new ElidedLabel;
            where->setObjectName(QStringLiteral("systemLocation"));
            where->setTextFormat(Qt::PlainText);
            where->setFont(k8sdiag::font(12));
            where->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(secondaryText)));
            where->setElideMode(Qt::ElideMiddle);
            where->setFullText(QStringLiteral("Found at ") + m_model->systemPath());
            // The stretch gives the path all the room the symbol and the button leave, which is
            // the width the eliding works with.
            row->addWidget(where, 1);
            auto *load = plainButton(QStringLiteral("Load"), 11, accent, QFont::Medium);
            load->setObjectName(QStringLiteral("loadSystemConfig"));
            connect(load, &QPushButton::clicked, this, [this] { m_model->loadSystemKubeconfig(); });
            row->addWidget(load);
        } else {
            row->addWidget(symbolLabel(QStringLiteral("xmark.circle"), tertiaryText, 12));
            row->addWidget(label(QStringLiteral("No kubeconfig found at ~/.kube/config"), 11, secondaryText), 1);
        }
        column->addWidget(box(row));
        break;
    }
    }
    return pane;
}

// Lists one button per detected context under a heading with their number. The selected context,
// the model's choice, and the kubeconfig's current context are marked separately, so one row can
// carry the check mark and another the "default" tag.
QWidget *KubernetesImportSheet::buildContextsList()
{
    const DetectedKubeContexts &detected = m_model->detected();
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(label(QStringLiteral("Detected contexts (%1)").arg(detected.names.size()), 10, secondaryText,
                             QFont::DemiBold));
    if (!detected.current.isEmpty()) {
        QLabel *capsule = label(QStringLiteral("current: ") + detected.current, 9, accent);
        capsule->setObjectName(QStringLiteral("currentContext"));
        capsule->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 6px;")
                                   .arg(rgba(accent), rgba(accent, 0.10)));
        heading->addWidget(capsule);
    }
    heading->addStretch();
    column->addLayout(heading);
    if (detected.names.isEmpty()) {
        // While detection still runs an empty list says nothing about the YAML, so the message
        // waits until it has ended. The heading then stands alone with a count of 0.
        if (!m_model->isDetecting()) {
            QLabel *none = label(QStringLiteral("No contexts detected — check your YAML"), 10, error);
            none->setObjectName(QStringLiteral("noContexts"));
            column->addWidget(none);
        }
        return block;
    }
    for (const QString &name : detected.names) {
        const bool selected = name == m_model->contextName();
        auto *row = new QPushButton;
        // Carries the context's name so that a row keeps its identity, and with it the keyboard
        // focus, when the list is built again after a click.
        row->setObjectName(QStringLiteral("context:") + name);
        row->setCursor(Qt::PointingHandCursor);
        // As with the plain buttons, the border has one width in each state and changes only its
        // colour, so selecting a row does not move its content.
        row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 5px; }")
                               .arg(selected ? rgba(accent, 0.08) : rgba(background),
                                    selected ? rgba(accent, 0.30) : QStringLiteral("transparent"))
                           + focusRing(QStringLiteral("QPushButton")));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 7, 10, 7);
        line->setSpacing(8);
        auto *dot = new QWidget;
        dot->setFixedSize(5, 5);
        dot->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 2px;").arg(rgba(selected ? accent : tertiaryText)));
        line->addWidget(dot);
        line->addWidget(label(name, 12, selected ? primaryText : secondaryText));
        if (name == detected.current) {
            QLabel *isDefault = label(QStringLiteral("default"), 8, accent, QFont::DemiBold);
            isDefault->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 1px 5px;")
                                         .arg(rgba(accent), rgba(accent, 0.12)));
            line->addWidget(isDefault);
        }
        line->addStretch();
        const auto info = m_model->contextInfos().constFind(name);
        // A context without an entry still gets its row and can be selected; it just has no badge.
        // The same goes for a generic provider, for which providerLook() returns nothing.
        if (info != m_model->contextInfos().cend()) {
            if (const auto look = providerLook(info->provider)) {
                auto *badge = new ProviderCapsule(look->colour);
                badge->setObjectName(QStringLiteral("providerBadge"));
                auto *badgeRow = new QHBoxLayout(badge);
                badgeRow->setContentsMargins(6, 2, 6, 2);
                badgeRow->setSpacing(4);
                badgeRow->addWidget(new K8sProviderIcon(info->provider, 9));
                badgeRow->addWidget(label(look->shortName, 9, look->colour, QFont::DemiBold));
                line->addWidget(badge);
            }
        }
        if (selected)
            line->addWidget(symbolLabel(QStringLiteral("checkmark"), accent, 9));
        // Set by hand for the same reason as on the file button: the row's own size hint does not
        // count the layout inside it.
        row->setMinimumHeight(line->sizeHint().height());
        // The name is copied into the handler, because the list it comes from belongs to the model
        // and may have changed by the time of the click.
        connect(row, &QPushButton::clicked, this, [this, name] { m_model->selectContext(name); });
        column->addWidget(row);
    }
    return block;
}

// Shows the chosen context, its provider and authentication where known, the environment to file
// the cluster under and, when there is something to report, the prerequisites card.
QWidget *KubernetesImportSheet::buildDetails()
{
    const DetectedKubeContexts &detected = m_model->detected();
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(dividerLine());
    column->addWidget(label(QStringLiteral("Cluster Details"), 11, secondaryText, QFont::DemiBold));
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    // The fixed caption width lines the values up in one column, though each row has a layout of
    // its own.
    auto addRow = [rows](const QString &name, QWidget *value) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        QLabel *caption = label(name, 11, secondaryText, QFont::Medium);
        caption->setFixedWidth(100);
        row->addWidget(caption);
        row->addWidget(value, 1);
        rows->addLayout(row);
    };
    // The fourth marker, the vertical padding, is left open because the fields differ in it: 7 for
    // the context and 6 for the authentication.
    const QString fieldStyle = QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 6px; "
                                              "padding: %4px 10px;");
    // A single context leaves nothing to choose, so it is a plain field; several get a picker.
    // With none the row is left out, as the contexts list already covers that case.
    if (detected.names.size() == 1) {
        QLabel *field = label(m_model->selectedContext(), 12, primaryText);
        field->setObjectName(QStringLiteral("contextField"));
        // The first call replaces the three colours in one go and leaves %4, which the second call
        // then fills: "padding: 7px 10px".
        field->setStyleSheet(fieldStyle.arg(rgba(primaryText), rgba(background), rgba(divider)).arg(7));
        addRow(QStringLiteral("Context"), field);
    } else if (detected.names.size() > 1) {
        auto *picker = new ContextPicker;
        picker->setObjectName(QStringLiteral("contextPicker"));
        picker->setFont(k8sdiag::font(12));
        for (const QString &name : detected.names) {
            // The name is stored as data besides being the text. The lookup below and the
            // selection handler both go by the data, and the suffix painted for the current
            // context is part of neither.
            picker->addItem(name, name);
            picker->setItemData(picker->count() - 1, name == detected.current, currentContextRole);
        }
        // If the model's context is not in the list, findData() gives -1 and the picker shows no
        // entry.
        picker->setCurrentIndex(picker->findData(m_model->contextName()));
        // The activated signal comes only from a choice the user makes, so setting the index from
        // code does not send a selection to the model.
        connect(picker, &QComboBox::activated, this,
                [this, picker](int index) { m_model->selectContext(picker->itemData(index).toString()); });
        addRow(QStringLiteral("Context"), picker);
    }
    const auto info = m_model->selectedContextInfo();
    // Handles two absences at once: no details for the context, and a provider without a look.
    // Inside the block info is sure to hold a value, since look can only come from it. The Auth
    // row depends on the same condition.
    if (const auto look = info ? providerLook(info->provider) : std::nullopt) {
        auto *provider = new QWidget;
        auto *providerRow = new QHBoxLayout(provider);
        providerRow->setContentsMargins(0, 0, 0, 0);
        providerRow->setSpacing(8);
        providerRow->addWidget(new K8sProviderIcon(info->provider, 13));
        QLabel *name = label(look->longName, 11, primaryText, QFont::Medium);
        name->setObjectName(QStringLiteral("providerName"));
        providerRow->addWidget(name);
        providerRow->addStretch();
        addRow(QStringLiteral("Provider"), provider);
        // Shortened in the middle to the room the field has, so the command and its last
        // argument both stay in sight; the whole label is the tooltip.
        auto *auth = new ElidedLabel;
        auth->setObjectName(QStringLiteral("authLabel"));
        auth->setTextFormat(Qt::PlainText);
        auth->setFont(k8sdiag::font(11));
        auth->setStyleSheet(fieldStyle.arg(rgba(primaryText), rgba(background), rgba(divider)).arg(6));
        auth->setElideMode(Qt::ElideMiddle);
        auth->setFullText(info->authLabel);
        addRow(QStringLiteral("Auth"), auth);
    }
    auto *segments = new QWidget;
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    // The segments work like radio buttons, but the model holds the choice: a click sets the
    // environment there, and the highlight moves when the sheet is rebuilt.
    for (EnvironmentID environment : allEnvironments) {
        const bool selected = environment == m_model->environment();
        auto *segment = new QPushButton(displayName(environment));
        segment->setObjectName(QStringLiteral("environment.") + toRaw(environment));
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFont(k8sdiag::font(11, selected ? QFont::DemiBold : QFont::Normal));
        segment->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                                              "padding: 4px 10px; }")
                                   .arg(rgba(selected ? primaryText : secondaryText),
                                        rgba(selected ? divider : background), rgba(divider))
                               + focusRing(QStringLiteral("QPushButton")));
        connect(segment, &QPushButton::clicked, this,
                [this, environment] { m_model->setEnvironment(environment); });
        segmentRow->addWidget(segment, 1);
    }
    addRow(QStringLiteral("Environment"), segments);
    column->addLayout(rows);
    if (QWidget *card = buildPrerequisites())
        column->addWidget(card);
    return block;
}

// Returns null when there is no diagnostic or when it has nothing to show, and the caller then
// adds no card. Otherwise the card has a header, the missing required tools, the optional ones and
// last the Google account.
QWidget *KubernetesImportSheet::buildPrerequisites()
{
    if (!m_model->diagnostic())
        return nullptr;
    const KubernetesImportPrerequisites card = importPrerequisites(*m_model->diagnostic());
    if (!card.shown)
        return nullptr;
    // Colours the frame and the title by the card as a whole. Each tool row picks its own colour
    // further down, so a blocking card can still contain amber rows for optional tools.
    const QColor colour = card.blocking ? error : amber;
    auto *frame = new QWidget;
    frame->setObjectName(QStringLiteral("prerequisites"));
    setBackground(frame, rgba(colour, 0.05),
                  QStringLiteral("border: 1px solid %1; border-radius: 8px;").arg(rgba(colour, 0.25)));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 8);
    header->setSpacing(6);
    header->addWidget(symbolLabel(card.blocking ? QStringLiteral("exclamationmark.triangle.fill")
                                                : QStringLiteral("exclamationmark.circle.fill"),
                                  colour, 10));
    QLabel *titleLabel = label(card.blocking ? QStringLiteral("Missing prerequisites")
                                             : QStringLiteral("Configuration warnings"),
                               11, colour, QFont::DemiBold);
    titleLabel->setObjectName(QStringLiteral("prerequisitesTitle"));
    header->addWidget(titleLabel);
    header->addStretch();
    // The button appears only when there are commands to copy.
    if (card.installCommands) {
        // The commands are the system package manager's (apt-get), not Homebrew's: the label
        // names them as such.
        auto *copy = plainButton(QStringLiteral("Copy install command"), 10, accent);
        copy->setObjectName(QStringLiteral("copyInstallCommand"));
        copy->setIcon(Symbols::icon(QStringLiteral("doc.on.doc"), accent));
        copy->setIconSize({9, 9});
        copy->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; "
                                           "border-radius: 5px; padding: 3px 8px; }")
                                .arg(rgba(accent), rgba(accent, 0.10))
                            + focusRing(QStringLiteral("QPushButton")));
        QColor outline = accent;
        outline.setAlphaF(0.3);
        HairlineOutline::apply(copy, outline, 5);
        // The commands are copied into the handler, because the card is a local value that ends
        // with this call while the button lives on.
        connect(copy, &QPushButton::clicked, this,
                [commands = *card.installCommands] { QApplication::clipboard()->setText(commands); });
        header->addWidget(copy);
    }
    column->addLayout(header);
    // Starts with a rule, so each row is set off from the one above it and the first from the
    // header. The trailing widget may be null, and then the text has the full width.
    auto addRow = [column](const QString &symbol, const QColor &tint, QVBoxLayout *text, QWidget *trailing) {
        // The rule along the top of a prerequisite row: half a point of the line colour at 30 %.
        QColor line = divider;
        line.setAlphaF(0.3f);
        auto *rule = new HairlineRule(line);
        rule->setObjectName(QStringLiteral("prerequisiteRowRule"));
        column->addWidget(rule);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        QLabel *icon = symbolLabel(symbol, tint, 12);
        icon->setFixedWidth(14);
        icon->setContentsMargins(0, 1, 0, 0);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addLayout(text, 1);
        if (trailing)
            row->addWidget(trailing, 0, Qt::AlignTop);
        column->addLayout(row);
    };
    // Captures by reference, which holds because it is called only within this method. The click
    // handler made inside outlives it and therefore copies the address it opens.
    auto checkRow = [&](const K8sDepCheck &check) {
        const QColor tint = check.required ? error : amber;
        auto *text = new QVBoxLayout;
        text->setSpacing(3);
        auto *name = new QHBoxLayout;
        name->setSpacing(6);
        name->addWidget(label(check.name, 11, primaryText, QFont::DemiBold));
        name->addWidget(label(QStringLiteral("not installed"), 10, tint));
        name->addStretch();
        text->addLayout(name);
        QLabel *description = label(check.description, 10, tertiaryText);
        description->setWordWrap(true);
        text->addWidget(description);
        if (check.installCmd) {
            QLabel *command = label(*check.installCmd, 10, commandText);
            // Lets the user mark and copy one tool's command alone, next to the button in the
            // header that copies them together.
            command->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->addWidget(command);
        }
        QPushButton *docs = nullptr;
        // QUrl also accepts relative text, such as "docs/install", as valid, and that could not be
        // opened in a browser. Asking for a scheme filters it out along with an empty address; the
        // row then has no button.
        if (const QUrl url(check.docsURL); url.isValid() && !url.scheme().isEmpty()) {
            docs = plainButton({}, 11, secondaryText);
            docs->setIcon(Symbols::icon(QStringLiteral("arrow.up.right.square"), secondaryText));
            // An 11-point symbol, drawn in its box as the sheet's other symbols are.
            docs->setIconSize(QSize(11 + 2, 11 + 2));
            docs->setToolTip(QStringLiteral("Open documentation"));
            connect(docs, &QPushButton::clicked, this, [url] { QDesktopServices::openUrl(url); });
        }
        addRow(QStringLiteral("xmark.circle.fill"), tint, text, docs);
    };
    // Required tools come first, so what stops the import stands above what only limits it.
    for (const K8sDepCheck &check : card.missingRequired)
        checkRow(check);
    for (const K8sDepCheck &check : card.missingOptional)
        checkRow(check);
    if (card.noActiveGoogleAccount) {
        auto *text = new QVBoxLayout;
        text->setSpacing(3);
        text->addWidget(label(QStringLiteral("No active Google account"), 11, primaryText, QFont::Medium));
        text->addWidget(label(QStringLiteral("gcloud auth login"), 10, commandText));
        addRow(QStringLiteral("person.crop.circle.badge.xmark"), error, text, nullptr);
    }
    return frame;
}

// Makes the parts that depend on the model again instead of updating them one by one. The order
// matters: note the focus, swap bar and pane, bring the editor in line, refill the body, show it,
// and only then hand the focus on.
void KubernetesImportSheet::rebuild()
{
    // The focused control is made again: give the focus back to its successor.
    QWidget *focused = QApplication::focusWidget();
    // Read before anything is hidden, since hiding the focused control moves the focus away. The
    // name stays empty for a focus outside the sheet and for the editor, which is not replaced and
    // so keeps its focus by itself.
    const QString focusedName =
        focused && focused != m_editor && isAncestorOf(focused) ? focused->objectName() : QString();

    auto *oldBar = m_tabBar;
    m_tabBar = buildTabBar();
    static_cast<QVBoxLayout *>(layout())->replaceWidget(oldBar, m_tabBar);
    m_tabBar->show();
    oldBar->hide();
    // Deletion waits for the event loop because this method may be running inside a click of one
    // of these very buttons, which must outlive its own signal. The old bar is hidden first so
    // that it does not show until then.
    oldBar->deleteLater();

    QWidget *source = buildSourcePane();
    m_sourcePane->parentWidget()->layout()->replaceWidget(m_sourcePane, source);
    m_sourcePane->hide();
    m_sourcePane->deleteLater();
    m_sourcePane = source;
    m_sourcePane->show();
    m_editor->setVisible(m_model->tab() == ImportTab::paste);
    // Asks whether the editor would be visible if the sheet were. Plain isVisible() is false while
    // the sheet has not been shown yet, as in the constructor, and the gap would then be hidden by
    // mistake.
    m_editorGap->setVisible(m_editor->isVisibleTo(this));
    // After typing, the editor and the model hold the same text and nothing is written; setting it
    // again would throw the cursor to the start and drop the undo history. They differ when the
    // model got its text from elsewhere, such as a loaded file.
    if (m_editor->toPlainText() != m_model->yamlText()) {
        // Without the block, setting the text would fire textChanged and send the model's own text
        // back to it as an edit.
        const QSignalBlocker block(m_editor);
        m_editor->setPlainText(m_model->yamlText());
    }

    // Takes from the front until the layout is empty. takeAt() hands over the layout item, which
    // is deleted at once, while the widget in it waits like the old tab bar.
    while (QLayoutItem *item = m_body->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The contexts list closes the tab's own stack (8 under the editor, 12 under the drop
    // zone); the system tab's rows, the details and the error box stand 16 apart.
    const bool listed = !m_model->yamlText().isEmpty();
    const int tabGap = m_model->tab() == ImportTab::paste ? 8 : m_model->tab() == ImportTab::file ? 12 : 16;
    // With text on the file tab the list starts 12 below the drop zone. Without text only an error
    // box can follow, and it gets 16 on whichever tab is open.
    m_body->setContentsMargins(0, listed ? tabGap : 16, 0, 0);
    if (listed) {
        m_body->addWidget(buildContextsList());
        m_body->addWidget(buildDetails());
    }
    if (const auto &message = m_model->errorMessage()) {
        QLabel *errorBox = label(*message, 11, error);
        errorBox->setObjectName(QStringLiteral("importError"));
        errorBox->setWordWrap(true);
        errorBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
        errorBox->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 10px;")
                               .arg(rgba(error), rgba(error, 0.08)));
        m_body->addWidget(errorBox);
    }
    updateImportButton();
    // An empty body would still take up its top margin, so it is hidden until there is something
    // in it.
    m_body->parentWidget()->setVisible(m_body->count() > 0);
    // Shown now rather than on the next turn, so that the focus can move to them.
    for (int i = 0; i < m_body->count(); ++i)
        if (QWidget *widget = m_body->itemAt(i)->widget())
            widget->show();

    if (!focusedName.isEmpty()) {
        // The search also finds the old controls, which exist until the event loop deletes them;
        // they are hidden, and the visibility test passes over them. For a button that was not
        // replaced, such as Cancel, the only match is the focused one itself, which is skipped and
        // simply keeps its focus.
        const auto candidates = findChildren<QWidget *>(focusedName);
        for (QWidget *candidate : candidates)
            if (candidate->isVisibleTo(this) && candidate != focused) {
                candidate->setFocus(Qt::TabFocusReason);
                break;
            }
    }
}

// Sets the import button for three states. Without text it is grey and disabled; with text it has
// the accent colour and can be clicked; during an import it is disabled too, which prevents a
// second start, but keeps the accent colour as the text is still there.
void KubernetesImportSheet::updateImportButton()
{
    const bool hasText = !m_model->yamlText().isEmpty();
    const bool importing = m_model->isImporting();
    m_importButton->setEnabled(hasText && !importing);
    m_importButton->setText(importing ? QStringLiteral("Importing…") : QStringLiteral("Import Cluster"));
    m_spinner->setVisible(importing);
    // Sits at the left padding of 16 and halfway down the button: with a button hint of 32 and a
    // spinner 14 high, at 9 from the top.
    m_spinner->move(16, (m_importButton->sizeHint().height() - m_spinner->height()) / 2);
    // The first call fills the text colour and each use of the background colour, the second the
    // left padding and the last the focus border. The padding grows from 16 to 36 during an
    // import, which leaves 20 for the spinner in front of the text.
    m_importButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %2; border-radius: 7px; "
                       "padding: 8px 16px 8px %3px; }"
                       "QPushButton:focus { border: 2px solid %4; }")
            .arg(hasText ? QStringLiteral("black") : rgba(secondaryText), hasText ? rgba(accent) : rgba(divider))
            .arg(importing ? 36 : 16)
            .arg(rgba(primaryText)));
}

// Returns as soon as the dialog is open; the path arrives later through fileSelected. When the
// user cancels, that signal does not come and the model stays as it was.
void KubernetesImportSheet::chooseFile()
{
    // The dialog belongs to the window and not to the sheet, so it can still be open when the
    // sheet is gone. The guarded pointer is null by then, and the handler does nothing.
    QPointer<KubernetesImportSheet> self(this);
    // YAML (".yaml" and ".yml") and plain text. The file dialogs here filter by name, and a
    // kubeconfig most often has none ("config"): the last filter lets every name through.
    auto *dialog = new QFileDialog(window(), QStringLiteral("Choose kubeconfig file"), QDir::homePath(),
                                   QStringLiteral("YAML (*.yaml *.yml);;Plain text (*.txt);;All files (*)"));
    // No pointer to the dialog is kept, so it deletes itself once closed; otherwise each use would
    // leave one behind as a child of the window.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString &path) {
        if (self)
            self->m_model->loadFile(path);
    });
    dialog->open();
}

} // namespace obre

#include "moc_KubernetesImportSheet.cpp"
