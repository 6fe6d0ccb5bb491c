#include "ConsoleView.h"

#include "ConsoleExport.h"
#include "ConsoleRowDelegate.h"
#include "ConsoleStyle.h"
#include "console/AppLogger.h"
#include "logging/ConsoleLogModel.h"
#include "platform/ui/Color.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

namespace {
const QColor grey(0x6E, 0x6E, 0x6E);
const QColor amber(0xF5, 0x9E, 0x0B);
const QColor chipFill(0x34, 0x37, 0x3F);
const QColor chipText(0xE8, 0xE8, 0xE8);
const QColor securityGreen(0x34, 0xD3, 0x99);
constexpr QLatin1StringView chipTextLook("ConsoleChipText");
constexpr QLatin1StringView chipFillLook("ConsoleChipFill");

QPixmap dot(const QColor &color)
{
    QPixmap pixmap(QSize(10, 10));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(0, 0, 5, 5));
    return pixmap;
}

QWidget *divider(QWidget *parent, double opacity)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(ConsoleStyle::css(QColor(255, 255, 255), opacity * 0.5)));
    return line;
}

QLabel *symbol(const QString &name, const QColor &tint, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(name, tint).pixmap(QSize(size, size), parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

QToolButton *iconButton(const QString &name, const QColor &tint, int size, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Symbols::icon(name, tint));
    button->setIconSize(QSize(size, size));
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    return button;
}

// A chip's text and fill colours, moving to a new look as a filter changes.
MotionValue *chipLook(const QToolButton *button, QLatin1StringView part)
{
    return button->findChild<MotionValue *>(part, Qt::FindDirectChildrenOnly);
}

void applyChipStyle(QToolButton *button)
{
    button->setStyleSheet(QStringLiteral("QToolButton { font-size: 9px; font-weight: %1; color: %2; background: %3;"
                                         " border: none; border-radius: 4px; padding: 3px %4px; }")
                              .arg(button->property("chipBold").toBool() ? QStringLiteral("bold") : QStringLiteral("normal"),
                                   ConsoleStyle::css(chipLook(button, chipTextLook)->color()),
                                   ConsoleStyle::css(chipLook(button, chipFillLook)->color()))
                              .arg(button->property("chipPadX").toInt()));
}

QToolButton *chip(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const QLatin1StringView part : {chipTextLook, chipFillLook}) {
        auto *look = new MotionValue(Motion::easeInOut(0.1), button);
        look->setObjectName(part);
        QObject::connect(look, &MotionValue::changed, button, [button] { applyChipStyle(button); });
    }
    return button;
}

// The first look is taken at once; later ones ease in and out over 0.1 s.
void styleChip(QToolButton *button, bool active, const QColor &text, const QColor &fill, int padX)
{
    button->setProperty("chipBold", active);
    button->setProperty("chipPadX", padX);
    chipLook(button, chipTextLook)->setTarget(text);
    chipLook(button, chipFillLook)->setTarget(fill);
    applyChipStyle(button);
}

QWidget *separator(QWidget *parent, double opacity)
{
    auto *line = new QWidget(parent);
    line->setFixedSize(1, 10);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(ConsoleStyle::css(chipFill, opacity)));
    return line;
}
} // namespace

ConsoleView::ConsoleView(AppLogger &logger, QWidget *parent)
    : QWidget(parent)
    , m_logger(logger)
    , m_model(new ConsoleLogModel(logger, this))
{
    setObjectName(QStringLiteral("ConsoleView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ConsoleView { background: %1; }").arg(ConsoleStyle::css(ConsoleStyle::consoleBg)));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(divider(this, 0.25));
    layout->addWidget(makeSearchBar());
    layout->addWidget(divider(this, 0.18));
    layout->addWidget(makeFilterBar());
    layout->addWidget(divider(this, 0.18));

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("ConsoleList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ConsoleRowDelegate(m_list));
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(
        QStringLiteral("QListView { background: %1; border: none; }").arg(ConsoleStyle::css(ConsoleStyle::consoleBg)));
    auto *copy = new QAction(tr("Copy"), m_list);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &ConsoleView::copySelection);
    m_list->addAction(copy);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(m_list, 1);

    m_nowButton = new QPushButton(Symbols::icon(QStringLiteral("arrow.down"), chipText), tr("Now"), m_list);
    m_nowButton->setObjectName(QStringLiteral("ConsoleNowButton"));
    m_nowButton->setIconSize(QSize(8, 8));
    m_nowButton->setCursor(Qt::PointingHandCursor);
    m_nowButton->setStyleSheet(QStringLiteral("QPushButton { color: #E8E8E8; font-size: 10px; font-weight: 500;"
                                              " background: %1; border: 1px solid %2; border-radius: 10px;"
                                              " padding: 4px 8px; }")
                                   .arg(ConsoleStyle::css(chipFill, 0.92), ConsoleStyle::css(amber, 0.45)));
    auto *fade = new QGraphicsOpacityEffect(m_nowButton);
    m_nowButton->setGraphicsEffect(fade);
    m_nowButton->hide();
    connect(m_nowButton, &QPushButton::clicked, this, [this] { scrollToEnd(true); });
    m_list->installEventFilter(this);

    m_scroll = new QVariantAnimation(this);
    m_scroll->setDuration(150);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_list->verticalScrollBar()->setValue(value.toInt()); });
    connect(m_scroll, &QVariantAnimation::finished, this, [this] {
        m_list->scrollToBottom(); // lines that came during the animation
        m_jumpTrigger = false;
    });

    QScrollBar *bar = m_list->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { sentinelMoved(true); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { sentinelMoved(false); });
    const auto follow = [this] {
        refreshHeader();
        if (m_atBottom && !m_scrolledAway && m_scroll->state() != QAbstractAnimation::Running)
            m_list->scrollToBottom();
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(m_model, &QAbstractItemModel::modelReset, this, follow);

    connect(&logger, &AppLogger::activeFilterChanged, this, &ConsoleView::refreshChips);
    connect(&logger, &AppLogger::securityFilterActiveChanged, this, &ConsoleView::refreshChips);
    refreshChips();
    refreshHeader();
}

QWidget *ConsoleView::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("ConsoleHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(5);
    row->addWidget(symbol(QStringLiteral("doc.text.magnifyingglass"), grey, 10, header));
    auto *title = new QLabel(QStringLiteral("ACTIVITY LOG"), header);
    title->setObjectName(QStringLiteral("ConsoleTitle"));
    QFont titleFont = ConsoleStyle::font(10, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: #A0A0A0;"));
    row->addWidget(title);
    row->addStretch(1);
    m_count = new QLabel(header);
    m_count->setObjectName(QStringLiteral("ConsoleCount"));
    m_count->setFont(ConsoleStyle::font(9));
    m_count->setStyleSheet(QStringLiteral("color: #6E6E6E;"));
    row->addWidget(m_count);

    m_jumpButton = iconButton(QStringLiteral("forward.end.fill"), grey, 10, QStringLiteral("Jump to present"), header);
    m_jumpButton->setObjectName(QStringLiteral("ConsoleJumpButton"));
    m_jumpButton->setFixedSize(18, 18);
    connect(m_jumpButton, &QToolButton::clicked, this, &ConsoleView::requestJump);
    row->addWidget(m_jumpButton);

    auto *exportButton = iconButton(QStringLiteral("square.and.arrow.down"), grey, 11,
                                    QStringLiteral("Export all logs to file"), header);
    exportButton->setObjectName(QStringLiteral("ConsoleExportButton"));
    connect(exportButton, &QToolButton::clicked, this, [this] { ConsoleExport::exportLogs(this, m_logger); });
    row->addWidget(exportButton);

    auto *clear = new QToolButton(header);
    clear->setObjectName(QStringLiteral("ConsoleClearButton"));
    clear->setText(QStringLiteral("Clear"));
    clear->setCursor(Qt::PointingHandCursor);
    clear->setStyleSheet(QStringLiteral("QToolButton { font-size: 9px; color: #6E6E6E; background: %1; border: none;"
                                        " border-radius: 3px; padding: 2px 6px; }")
                             .arg(ConsoleStyle::css(chipFill, 0.5)));
    connect(clear, &QToolButton::clicked, this, [this] { m_logger.clear(); });
    row->addWidget(clear);

    auto *close = iconButton(QStringLiteral("xmark.circle.fill"), grey, 12, QString(), header);
    close->setObjectName(QStringLiteral("ConsoleCloseButton"));
    connect(close, &QToolButton::clicked, this, [this] { m_logger.setVisible(false); });
    row->addWidget(close);
    return header;
}

QWidget *ConsoleView::makeSearchBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    m_searchIcon = symbol(QStringLiteral("magnifyingglass"), grey, 10, bar);
    row->addWidget(m_searchIcon);
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("ConsoleSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search messages and sources…"));
    m_search->setFrame(false);
    m_search->setFont(ConsoleStyle::font(11));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { color: #E8E8E8; background: transparent; border: none; }"));
    row->addWidget(m_search, 1);
    m_clearSearch = iconButton(QStringLiteral("xmark.circle.fill"), grey, 10, QString(), bar);
    m_clearSearch->setObjectName(QStringLiteral("ConsoleClearSearchButton"));
    m_clearSearch->hide();
    connect(m_clearSearch, &QToolButton::clicked, m_search, &QLineEdit::clear);
    row->addWidget(m_clearSearch);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setSearchText(text);
        m_clearSearch->setVisible(!text.isEmpty());
        m_searchIcon->setPixmap(Symbols::icon(QStringLiteral("magnifyingglass"), text.isEmpty() ? grey : amber)
                                    .pixmap(QSize(10, 10), devicePixelRatioF()));
    });
    return bar;
}

QWidget *ConsoleView::makeFilterBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(4);

    m_allChip = chip(QStringLiteral("All"), bar);
    m_allChip->setObjectName(QStringLiteral("ConsoleChip-All"));
    connect(m_allChip, &QToolButton::clicked, this, [this] { m_logger.setActiveFilter(std::nullopt); });
    row->addWidget(m_allChip);
    for (LogCategory category : allLogCategories()) {
        auto *button = chip(toRaw(category), bar);
        button->setObjectName(QStringLiteral("ConsoleChip-") + toRaw(category));
        button->setIcon(dot(ConsoleStyle::categoryColor(category)));
        button->setIconSize(QSize(5, 5));
        connect(button, &QToolButton::clicked, this, [this, category] {
            m_logger.setActiveFilter(m_logger.activeFilter() == category ? std::nullopt
                                                                         : std::optional<LogCategory>(category));
        });
        m_categoryChips[category] = button;
        row->addWidget(button);
    }
    row->addWidget(separator(bar, 1.0));
    for (TimeLogFilter filter : allTimeLogFilters()) {
        auto *button = chip(toRaw(filter), bar);
        button->setObjectName(QStringLiteral("ConsoleTimeChip-") + toRaw(filter));
        connect(button, &QToolButton::clicked, this, [this, filter] {
            m_model->setTimeFilter(filter);
            refreshChips();
        });
        m_timeChips[filter] = button;
        row->addWidget(button);
    }
    row->addWidget(separator(bar, 0.6));
    m_securityChip = chip(QStringLiteral("Security"), bar);
    m_securityChip->setObjectName(QStringLiteral("ConsoleChip-Security"));
    m_securityChip->setToolTip(QStringLiteral("Show only security audit events"));
    m_securityChip->setIconSize(QSize(7, 7));
    connect(m_securityChip, &QToolButton::clicked, this,
            [this] { m_logger.setSecurityFilterActive(!m_logger.securityFilterActive()); });
    row->addWidget(m_securityChip);
    row->addStretch(1);
    return bar;
}

void ConsoleView::refreshChips()
{
    const auto category = m_logger.activeFilter();
    const QColor activeFill = QColor::fromRgbF(chipFill.redF(), chipFill.greenF(), chipFill.blueF(), 0.8f);
    styleChip(m_allChip, !category, category ? grey : chipText, category ? QColor(Qt::transparent) : activeFill, 7);
    for (auto [value, button] : m_categoryChips) {
        const bool active = category == value;
        styleChip(button, active, active ? chipText : grey, active ? activeFill : QColor(Qt::transparent), 7);
    }
    const QColor amberFill = QColor::fromRgbF(amber.redF(), amber.greenF(), amber.blueF(), 0.12f);
    for (auto [value, button] : m_timeChips) {
        const bool active = m_model->timeFilter() == value;
        styleChip(button, active, active ? amber : grey, active ? amberFill : QColor(Qt::transparent), 6);
    }
    const bool security = m_logger.securityFilterActive();
    const QColor greenFill =
        QColor::fromRgbF(securityGreen.redF(), securityGreen.greenF(), securityGreen.blueF(), 0.12f);
    styleChip(m_securityChip, security, security ? securityGreen : grey, security ? greenFill : QColor(Qt::transparent),
              6);
    m_securityChip->setIcon(Symbols::icon(QStringLiteral("lock.fill"), security ? securityGreen : grey));
}

void ConsoleView::refreshHeader()
{
    m_count->setText(QString::number(m_model->rowCount()));
}

void ConsoleView::sentinelMoved(bool byScrolling)
{
    const QScrollBar *bar = m_list->verticalScrollBar();
    const bool onScreen = bar->value() >= bar->maximum() - 1;
    if (onScreen == m_sentinelOnScreen)
        return;
    m_sentinelOnScreen = onScreen;
    // Lines arriving push the end off screen until the list follows; a scroll away must
    // stop the following at once, or a busy log would pull the list back every frame.
    m_scrolledAway = !onScreen && byScrolling;
    if (onScreen) {
        m_atBottomResetTask.cancel();
        setAtBottom(true);
    } else {
        m_atBottomResetTask.schedule(0.25, [this] { setAtBottom(false); });
    }
}

void ConsoleView::setAtBottom(bool atBottom)
{
    if (m_atBottom == atBottom)
        return;
    m_atBottom = atBottom;
    m_jumpButton->setIcon(Symbols::icon(QStringLiteral("forward.end.fill"), atBottom ? grey : amber));
    // The effect is on only while fading: at rest the button draws as any other widget.
    QGraphicsEffect *effect = m_nowButton->graphicsEffect();
    effect->setEnabled(true);
    auto *fade = new QPropertyAnimation(effect, "opacity", m_nowButton);
    fade->setDuration(150);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(atBottom ? 1.0 : 0.0);
    fade->setEndValue(atBottom ? 0.0 : 1.0);
    if (atBottom) {
        connect(fade, &QPropertyAnimation::finished, m_nowButton, [this] {
            if (m_atBottom)
                m_nowButton->hide();
        });
    } else {
        connect(fade, &QPropertyAnimation::finished, m_nowButton, [this, effect] {
            if (!m_atBottom)
                effect->setEnabled(false);
        });
        placeNowButton();
        m_nowButton->show();
        m_nowButton->raise();
    }
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    emit atBottomChanged(atBottom);
}

void ConsoleView::resetViewState()
{
    m_search->clear();
    m_model->setTimeFilter(TimeLogFilter::all);
    refreshChips();
    m_shownOnce = false;
}

void ConsoleView::requestJump()
{
    m_jumpTrigger = true;
    scrollToEnd(true);
}

void ConsoleView::scrollToEnd(bool animated)
{
    QScrollBar *bar = m_list->verticalScrollBar();
    if (!animated) {
        m_list->scrollToBottom();
        return;
    }
    m_scroll->stop();
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(bar->maximum());
    m_scroll->start();
}

void ConsoleView::placeNowButton()
{
    m_nowButton->ensurePolished();
    m_nowButton->resize(m_nowButton->sizeHint());
    const QRect area = m_list->viewport()->geometry();
    m_nowButton->move(area.right() - 8 - m_nowButton->width() + 1, area.bottom() - 6 - m_nowButton->height() + 1);
}

bool ConsoleView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::Resize)
        placeNowButton();
    return QWidget::eventFilter(watched, event);
}

void ConsoleView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        QTimer::singleShot(50, this, [this] { scrollToEnd(false); });
    }
}

void ConsoleView::copySelection()
{
    QModelIndexList rows = m_list->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList texts;
    for (const QModelIndex &index : rows)
        texts << m_model->message(index.row()).text;
    if (!texts.isEmpty())
        QApplication::clipboard()->setText(texts.join(QLatin1Char('\n')));
}

} // namespace obre

#include "moc_ConsoleView.cpp"
