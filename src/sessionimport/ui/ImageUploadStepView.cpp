#include "sessionimport/ui/ImageUploadStepView.h"

#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

using namespace importParts;

namespace {

const QStringList imageSuffixes{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("heic"),
                                QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("gif")};

// The drop zone, the one place that takes drops: a dashed frame, solid amber while a drag
// of files or a picture hovers over it.
class DropFrame : public QWidget {
public:
    DropFrame(SSHImageImportState &state, std::function<void(const QMimeData *)> dropped)
        : m_state(state)
        , m_dropped(std::move(dropped))
    {
        setObjectName(QStringLiteral("dropZone"));
        setAcceptDrops(true);
        setMaximumSize(480, 220);
        setMinimumHeight(180);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // As large as it may be where there is room; smaller only when the step is.
    QSize sizeHint() const override { return maximumSize(); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Files and pictures only: a link dragged out of a browser is neither.
        const QList<QUrl> urls = event->mimeData()->urls();
        const bool files = std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
        if (!files && !event->mimeData()->hasImage())
            return;
        event->acceptProposedAction();
        m_state.setDragging(true);
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { m_state.setDragging(false); }
    void dropEvent(QDropEvent *event) override
    {
        m_state.setDragging(false);
        event->acceptProposedAction();
        m_dropped(event->mimeData());
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dragging = m_state.isDragging();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        painter.fillPath(shape, dragging ? tint(accent, 0.08) : tint(background));
        QPen pen(dragging ? tint(accent) : tint(line), dragging ? 2 : 1);
        if (!dragging)
            pen.setDashPattern({6, 4});
        painter.setPen(pen);
        painter.drawPath(shape);
    }

private:
    SSHImageImportState &m_state;
    std::function<void(const QMimeData *)> m_dropped;
};

// A wrapping label no wider than its text on one line, so that the row around it can centre it.
void fitToText(QLabel *label)
{
    label->setMaximumWidth(label->fontMetrics().horizontalAdvance(label->text()) + 1);
}

QImage imageFromFile(const QString &path)
{
    QImage image;
    image.load(path);
    return image;
}

// The picture fitted into 480 by 220, its corners rounded by 8 and a hairline inside that edge.
QPixmap roundedPreview(const QImage &image)
{
    const QImage scaled = image.scaled(480, 220, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap picture(scaled.size());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(picture.rect()), 8, 8);
    painter.setClipPath(shape);
    painter.drawImage(0, 0, scaled);
    painter.setClipping(false);
    QPainterPath edge;
    edge.addRoundedRect(QRectF(picture.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    painter.strokePath(edge, QPen(tint(line), 1));
    return picture;
}

} // namespace

QString ImageUploadStepView::openPanelFilter()
{
    // PNG, JPEG, TIFF, BMP, GIF and HEIC first, then any other picture the program can read.
    QStringList patterns{QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                         QStringLiteral("*.tif"), QStringLiteral("*.tiff"), QStringLiteral("*.bmp"),
                         QStringLiteral("*.gif"), QStringLiteral("*.heic")};
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString pattern = QStringLiteral("*.") + QString::fromLatin1(format).toLower();
        if (!patterns.contains(pattern))
            patterns << pattern;
    }
    return QStringLiteral("Images (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

ImageUploadStepView::ImageUploadStepView(SSHImageImportState &state, const QImage &preview, ImageTaken onImage,
                                         QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_onImage(std::move(onImage))
{
    chooseFile = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Choose Image"), {}, openPanelFilter());
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    auto *typeRow = new QHBoxLayout;
    typeRow->setContentsMargins(28, 14, 28, 0);
    typeRow->setSpacing(10);
    QLabel *typeTitle = sheetParts::text(QStringLiteral("SESSION TYPE"), 10, hex(mutedText), QFont::DemiBold);
    QFont spaced = typeTitle->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    typeTitle->setFont(spaced);
    typeRow->addWidget(typeTitle);
    typeRow->addStretch();
    m_types = new QButtonGroup(this);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (const auto &[type, title] : {std::pair{SessionType::ssh, QStringLiteral("SSH")}, std::pair{SessionType::rdp, QStringLiteral("RDP")}}) {
        auto *segment = new QPushButton(title);
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setObjectName(title == QLatin1StringView("SSH") ? QStringLiteral("typeSSH") : QStringLiteral("typeRDP"));
        segment->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; padding: 3px 14px;"
                                              " font-size: 12px; }"
                                              "QPushButton:checked { color: %4; background: %3; }")
                                   .arg(hex(secondaryText), hex(background), hex(line), hex(primaryText)));
        m_types->addButton(segment, int(type));
        segments->addWidget(segment);
    }
    connect(m_types, &QButtonGroup::idClicked, this, [this](int id) { m_state.selectSessionType(SessionType(id)); });
    typeRow->addLayout(segments);
    column->addLayout(typeRow);
    column->addStretch();

    if (preview.isNull()) {
        auto *frame = new DropFrame(state, [this](const QMimeData *data) { takeDrop(data); });
        m_dropZone = frame;
        auto *inside = new QVBoxLayout(frame);
        inside->setSpacing(14);
        inside->setAlignment(Qt::AlignCenter);
        m_dropSymbol = new QLabel;
        m_dropSymbol->setAlignment(Qt::AlignCenter);
        inside->addWidget(m_dropSymbol);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(6);
        m_dropTitle = sheetParts::text(QStringLiteral("Drag & drop a screenshot here"), 13, hex(primaryText), QFont::Medium);
        m_dropTitle->setAlignment(Qt::AlignCenter);
        texts->addWidget(m_dropTitle);
        QLabel *formats = sheetParts::text(QStringLiteral("PNG, JPEG, TIFF, HEIC supported  \u00B7  or Ctrl+V to paste"), 11,
                                           hex(mutedText));
        formats->setAlignment(Qt::AlignCenter);
        texts->addWidget(formats);
        inside->addLayout(texts);
        auto *chooseButton = new QPushButton(QStringLiteral("Choose Image\u2026"));
        chooseButton->setObjectName(QStringLiteral("chooseImage"));
        chooseButton->setCursor(Qt::PointingHandCursor);
        chooseButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 7px;"
                                                   " padding: 7px 14px; font-size: 12px; }"
                                                   "QPushButton:focus { border-color: %4; }")
                                        .arg(hex(primaryText), hex(background), hex(line), hex(accent)));
        connect(chooseButton, &QPushButton::clicked, this, &ImageUploadStepView::choose);
        inside->addWidget(chooseButton, 0, Qt::AlignCenter);
        column->addWidget(frame, 0, Qt::AlignHCenter);
    } else {
        m_dropZone = nullptr;
        m_dropSymbol = nullptr;
        m_dropTitle = nullptr;
        auto *previewColumn = new QVBoxLayout;
        previewColumn->setSpacing(12);
        auto *picture = new QLabel;
        picture->setObjectName(QStringLiteral("imagePreview"));
        picture->setPixmap(roundedPreview(preview));
        previewColumn->addWidget(picture, 0, Qt::AlignHCenter);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        nameRow->addStretch();
        nameRow->addWidget(sheetParts::symbol(QStringLiteral("checkmark.circle.fill"), hex(success), 13));
        nameRow->addWidget(sheetParts::text(state.imageName().isEmpty() ? QStringLiteral("Image loaded") : state.imageName(), 12,
                                            hex(secondaryText)));
        QPushButton *change = plainButton(QStringLiteral("Change"), 11, accent);
        change->setObjectName(QStringLiteral("changeImage"));
        connect(change, &QPushButton::clicked, this, &ImageUploadStepView::choose);
        nameRow->addWidget(change);
        nameRow->addStretch();
        previewColumn->addLayout(nameRow);
        column->addLayout(previewColumn);
    }

    auto *explanation = new QVBoxLayout;
    explanation->setContentsMargins(40, 0, 40, 0);
    explanation->setSpacing(6);
    const auto line = [](const QString &symbol, const QString &text, const char *colour, int indent) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(indent, 0, 0, 0);
        row->setSpacing(6);
        // Centred in the column; a line wider than the column wraps.
        row->addStretch(1);
        if (!symbol.isEmpty())
            row->addWidget(sheetParts::symbol(symbol, hex(colour), 11));
        QLabel *label = wrapped(text, 11, colour);
        fitToText(label);
        row->addWidget(label, 1000);
        row->addStretch(1);
        return std::pair{row, label};
    };
    explanation->addLayout(
        line(QStringLiteral("info.circle"), QStringLiteral("Upload a screenshot containing a list of hostnames."), mutedText, 0).first);
    auto [plan, planText] = line({}, QString(), mutedText, 20);
    m_plan = planText;
    m_plan->setObjectName(QStringLiteral("uploadPlan"));
    explanation->addLayout(plan);
    auto [noticeRow, notice] = line(QStringLiteral("exclamationmark.circle"), QStringLiteral("Clipboard does not contain an image"),
                                    accent, 20);
    m_notice = notice;
    m_notice->setObjectName(QStringLiteral("pasteNotice"));
    auto *noticeHolder = new QWidget;
    noticeHolder->setLayout(noticeRow);
    noticeHolder->hide();
    explanation->addWidget(noticeHolder);
    column->addLayout(explanation);
    column->addStretch();

    setFocusPolicy(Qt::StrongFocus);
    connect(&m_state, &SSHImageImportState::changed, this, &ImageUploadStepView::refresh);
    refresh();
}

void ImageUploadStepView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The step takes the focus once it is in the window, so that the Edit menu's Paste, chosen
    // with the pointer, reaches it through the wizard; a step already gone is left alone.
    QTimer::singleShot(0, this, [this] {
        if (window() && !isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
    });
}

QString ImageUploadStepView::pasteNotice() const
{
    return m_notice->parentWidget()->isHidden() ? QString() : m_notice->text();
}

void ImageUploadStepView::refresh()
{
    // Every type but RDP is shown as SSH.
    const SessionType shown = m_state.sessionType() == SessionType::rdp ? SessionType::rdp : SessionType::ssh;
    if (QAbstractButton *current = m_types->button(int(shown)))
        current->setChecked(true);
    // The plan names the type chosen now, also after a switch on this step.
    m_plan->setText(shown == SessionType::rdp
                        ? QStringLiteral("We'll detect likely hosts, let you review them, then create RDP sessions in bulk.")
                        : QStringLiteral("We'll detect likely hosts, let you review them, then create SSH sessions in bulk."));
    fitToText(m_plan);
    if (m_dropZone) {
        const bool dragging = m_state.isDragging();
        m_dropSymbol->setPixmap(Symbols::icon(QStringLiteral("camera.viewfinder"), tint(dragging ? accent : mutedText)).pixmap(36, 36));
        m_dropTitle->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(hex(dragging ? accent : primaryText)));
        m_dropZone->update();
    }
}

void ImageUploadStepView::accept(const QImage &image, const QString &name)
{
    m_notice->parentWidget()->hide();
    m_onImage(image, name);
}

bool ImageUploadStepView::loadFile(const QString &path)
{
    const QImage image = imageFromFile(path);
    if (image.isNull())
        return false;
    accept(image, QFileInfo(path).fileName());
    return true;
}

void ImageUploadStepView::choose()
{
    const QString path = chooseFile ? chooseFile(this) : QString();
    if (!path.isEmpty())
        loadFile(path);
}

void ImageUploadStepView::paste()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (data) {
        if (data->hasImage()) {
            const QImage image = qvariant_cast<QImage>(data->imageData());
            if (!image.isNull()) {
                accept(image, QStringLiteral("clipboard"));
                return;
            }
        }
        for (const QUrl &url : data->urls())
            if (url.isLocalFile() && imageSuffixes.contains(QFileInfo(url.toLocalFile()).suffix().toLower())) {
                const QImage image = imageFromFile(url.toLocalFile());
                if (!image.isNull()) {
                    accept(image, QStringLiteral("clipboard"));
                    return;
                }
            }
    }
    // Each failure clears the notice three seconds on, also one that a later failure showed.
    m_notice->parentWidget()->show();
    auto *clearing = new QTimer(this);
    clearing->setSingleShot(true);
    clearing->setInterval(3000);
    connect(clearing, &QTimer::timeout, m_notice->parentWidget(), &QWidget::hide);
    connect(clearing, &QTimer::timeout, clearing, &QObject::deleteLater);
    clearing->start();
}

bool ImageUploadStepView::takeDrop(const QMimeData *data)
{
    if (!data)
        return false;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return loadFile(url.toLocalFile());
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull()) {
            accept(image, QStringLiteral("Dropped image"));
            return true;
        }
    }
    return false;
}

} // namespace obre

#include "moc_ImageUploadStepView.cpp"
