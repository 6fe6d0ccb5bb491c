/*
 * Builds a small modal form around one name field and turns a valid name into manifest text. Each
 * edit runs updateButton(), which asks isValid() whether the open button may be pressed. The
 * button and Return both end in openInEditor(), which checks again, builds the manifest, accepts
 * the dialog and then calls the callback. Cancel, the close button and Escape reject the dialog,
 * and the callback is not called.
 */
#include "kubernetes/ui/sheets/K8sNameBootstrapSheet.h"

#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/workspace/K8sNamespaceName.h"
#include "platform/ui/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

QFrame *sheetDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: rgba(255,255,255,0.12); border: none;"_s);
    return line;
}

// The style's places are filled in order: colour, pixel size, weight. The "Name" caption, with 11,
// "#A0A0A0" and 500, becomes "color: #A0A0A0; font-size: 11px; font-weight: 500".
QLabel *text(const QString &content, int pixelSize, const QString &color, QWidget *parent, int weight = 400)
{
    auto *label = new QLabel(content, parent);
    label->setStyleSheet(u"color: %1; font-size: %2px; font-weight: %3; background: transparent;"_s.arg(color)
                             .arg(pixelSize)
                             .arg(weight));
    return label;
}

} // namespace

// `kinds` is read during construction and not kept. `openEditor` may be empty; a valid name then
// just closes the sheet.
K8sNameBootstrapSheet::K8sNameBootstrapSheet(const K8sKindRegistry &kinds, K8sResource resource, QUuid clusterId,
                                             OpenEditor openEditor, QWidget *parent)
    : QDialog(parent)
    , m_resource(resource)
    , m_clusterId(clusterId)
    , m_openEditor(std::move(openEditor))
{
    setObjectName(u"K8sNameBootstrapSheet"_s);
    setModal(true);
    setFixedWidth(340);
    setAttribute(Qt::WA_StyledBackground);
    // Selected by object name, because an unqualified rule would pass the background and radius on
    // to the child widgets.
    setStyleSheet(u"#K8sNameBootstrapSheet { background: #181D27; border-radius: 12px; }"_s);
    const QString kindName = kinds.kindName(resource);
    setWindowTitle(u"New "_s + kindName);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 14, 16, 12);
    header->setSpacing(10);
    auto *symbol = new QLabel(this);
    symbol->setObjectName(u"K8sNameBootstrapSymbol"_s);
    symbol->setPixmap(Symbols::icon(u"square.stack.3d.up.fill"_s, QColor(0xF9, 0x73, 0x16)).pixmap(13, 13));
    header->addWidget(symbol);
    header->addWidget(text(u"New "_s + kindName, 13, u"white"_s, this, 600));
    header->addStretch();
    auto *close = new QPushButton(this);
    close->setObjectName(u"K8sNameBootstrapClose"_s);
    close->setFixedSize(20, 20);
    close->setFlat(true);
    close->setIcon(Symbols::icon(u"xmark"_s, QColor(0x6E, 0x6E, 0x6E)));
    close->setIconSize({11, 11});
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(u"QPushButton { background: transparent; border: none; }"_s);
    close->setAccessibleName(u"Close"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(sheetDivider(this));

    auto *field = new QVBoxLayout;
    field->setContentsMargins(16, 14, 16, 16);
    field->setSpacing(6);
    field->addWidget(text(u"Name"_s, 11, u"#A0A0A0"_s, this, 500));
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"K8sNameBootstrapField"_s);
    m_name->setPlaceholderText(u"e.g. monitoring"_s);
    m_name->setStyleSheet(u"QLineEdit { color: white; font-size: 13px; padding: 7px 10px; border: none;"
                          " border-radius: 6px; background: rgba(255,255,255,0.06); }"_s);
    field->addWidget(m_name);
    auto *hint = text(u"Lowercase letters, numbers and hyphens. Cannot start or end with a hyphen."_s, 10,
                      u"#6E6E6E"_s, this);
    hint->setObjectName(u"K8sNameBootstrapHint"_s);
    hint->setWordWrap(true);
    field->addWidget(hint);
    column->addLayout(field);
    column->addWidget(sheetDivider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(0);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"K8sNameBootstrapCancel"_s);
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(
        u"QPushButton { background: transparent; border: none; color: #A0A0A0; font-size: 12px; font-weight: 500; }"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    footer->addStretch();
    m_open = new QPushButton(u"Open in Editor"_s, this);
    m_open->setObjectName(u"K8sNameBootstrapOpen"_s);
    m_open->setFlat(true);
    m_open->setCursor(Qt::PointingHandCursor);
    m_open->setStyleSheet(u"QPushButton { background: transparent; border: none; color: #F97316; font-size: 12px;"
                          " font-weight: 600; } QPushButton:disabled { color: #6E6E6E; }"_s);
    connect(m_open, &QPushButton::clicked, this, &K8sNameBootstrapSheet::openInEditor);
    footer->addWidget(m_open);
    column->addLayout(footer);

    // Return belongs to the name field alone: no button of the sheet is its default.
    for (QPushButton *button : {close, cancel, m_open})
        button->setAutoDefault(false);
    // textChanged also fires for setText(), so a name put into nameField() by code updates the
    // button just as typing does.
    connect(m_name, &QLineEdit::textChanged, this, &K8sNameBootstrapSheet::updateButton);
    // Return submits a valid name; with an invalid one the sheet stays as it is.
    connect(m_name, &QLineEdit::returnPressed, this, &K8sNameBootstrapSheet::openInEditor);
    // No textChanged has fired yet, so the button's first state has to be set by hand.
    updateButton();
    // As tall as its content at its width, the wrapped hint included: the sheet does not resize.
    setFixedHeight(column->totalHeightForWidth(340));
}

// Reads the text as it stands, without trimming, so the name checked is exactly the one
// openInEditor() puts into the manifest.
bool K8sNameBootstrapSheet::isValid() const
{
    return isValidNamespaceName(m_name->text());
}

void K8sNameBootstrapSheet::openInEditor()
{
    // Return reaches this slot even while the button is disabled, so the check cannot be left to
    // the button.
    if (!isValid())
        return;
    const QString manifest = namespaceManifest(m_name->text());
    // Closed before the callback runs, so that what the editor opens does not come up behind a
    // sheet that is still modal.
    accept();
    if (m_openEditor)
        m_openEditor(manifest);
}

void K8sNameBootstrapSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set at each showing, after the base handler, so the user can type the name without clicking
    // first.
    m_name->setFocus();
}

void K8sNameBootstrapSheet::updateButton()
{
    m_open->setEnabled(isValid());
}

} // namespace obre

#include "moc_K8sNameBootstrapSheet.cpp"
