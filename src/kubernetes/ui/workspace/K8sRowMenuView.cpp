/*
 * Builds a row's menu, draws the strip of "…" buttons beside the table's rows, and asks for
 * confirmation in a dialog without blocking. The strip is a child of the table with the viewport's
 * top and height, so a y coordinate means the same in both and rowAt() and visualRect() are used
 * without mapping. It takes its row fills, hover strength and selection fade from the table, and
 * repaints on their signals. A press on a button emits menuRequested, while a click beside it is
 * handed to the table as a row click. The confirmation coroutine shows one of two dialogs and
 * resumes when that dialog finishes.
 */
#include "kubernetes/ui/workspace/K8sRowMenuView.h"

#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sRowHover.h"

#include "model/ui/ConfirmationDialogs.h"
#include "model/ui/TypedConfirmationDialog.h"
#include "platform/ui/PlainTextMessageBox.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QGridLayout>
#include <QCoroFuture>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <memory>
#include <utility>

namespace obre {

using namespace Qt::StringLiterals;

void fillRowMenu(QMenu &menu, const QList<K8sMenuDef> &entries, K8sRowMenuLook look)
{
    for (const K8sMenuDef &entry : entries) {
        if (entry.kind == K8sMenuDef::Kind::separator) {
            menu.addSeparator();
            continue;
        }
        // The trash icon and the "destructive" property need both the entry's kind and the
        // ellipsis look; with another look the same entry is added as plain text.
        const bool destructive =
            entry.kind == K8sMenuDef::Kind::destructive && look == K8sRowMenuLook::ellipsis;
        QAction *action = destructive
            ? menu.addAction(Symbols::icon(u"trash"_s, QColor(0xF8, 0x71, 0x71)), entry.title)
            : menu.addAction(entry.title);
        action->setProperty("destructive", destructive);
        // The handler is copied into the connection, so the action works after `entries` is gone.
        // An entry without a handler does nothing when chosen.
        const std::function<void()> handler = entry.handler;
        QObject::connect(action, &QAction::triggered, &menu, [handler] {
            if (handler)
                handler();
        });
    }
}

K8sRowEllipsis::K8sRowEllipsis(K8sResourceTableView *table)
    : QWidget(table)
    , m_table(table)
    , m_viewport(table->viewport())
{
    setObjectName(u"K8sRowEllipsis"_s);
    // The strip beside the rows, so the button never covers the last column's text.
    static_assert(buttonSize + trailingPadding == K8sResourceTableView::trailingStripWidth);
    table->reserveTrailingStrip();
    table->viewport()->installEventFilter(this);
    // With the strip watched as well, the row stays hovered while the pointer is on its button.
    table->rowHover().watch(this);
    const auto repaint = [this] { update(); };
    connect(&table->rowHover(), &K8sRowHover::rowChanged, this, repaint);
    connect(&table->rowHover().fade(), &K8sRowFade::stepped, this, repaint);
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    // The model and its selection model must be set on the table by now, since their signals are
    // connected here and not again later.
    if (QAbstractItemModel *model = table->model()) {
        connect(model, &QAbstractItemModel::rowsInserted, this, repaint);
        connect(model, &QAbstractItemModel::rowsRemoved, this, repaint);
        connect(model, &QAbstractItemModel::layoutChanged, this, repaint);
        connect(model, &QAbstractItemModel::modelReset, this, repaint);
    }
    if (QItemSelectionModel *selection = table->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this, repaint);
    connect(&table->selectionFade(), &K8sRowFade::stepped, this, repaint);
    place();
    // A child widget created after its parent was shown stays hidden until it is shown explicitly.
    show();
}

void K8sRowEllipsis::place()
{
    const QRect rows = m_table->viewport()->geometry();
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: a viewport at x 0 that
    // is 800 wide has right() 799, and the strip starts at 800.
    setGeometry(rows.right() + 1, rows.top(), buttonSize + trailingPadding, rows.height());
    raise();
}

QRect K8sRowEllipsis::buttonRect(int row) const
{
    const QRect line = m_table->visualRect(m_table->model()->index(row, 0));
    // Strip coordinates, so x is 0. The + 1 makes up for QRect::center() rounding down: a row
    // covering y 0 to 27 gives 13, though its middle lies between 13 and 14.
    return {0, line.center().y() - buttonSize / 2 + 1, buttonSize, buttonSize};
}

int K8sRowEllipsis::hoveredRow() const
{
    return m_table->rowHover().row();
}

void K8sRowEllipsis::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int row = m_table->rowAt(at.y());
    // Cleared before the early returns, so that a press with another button or below the last row
    // leaves no earlier row waiting for a release.
    m_pressedRow = -1;
    if (event->button() != Qt::LeftButton || row < 0)
        return;
    // The menu is asked for on the press. A press beside the button is only remembered, and
    // mouseReleaseEvent() decides whether it becomes a click.
    if (buttonRect(row).contains(at))
        emit menuRequested(row, mapToGlobal(buttonRect(row).bottomLeft()));
    else
        m_pressedRow = row;
}

void K8sRowEllipsis::mouseReleaseEvent(QMouseEvent *event)
{
    // The pressed row is taken and reset before activateRow() runs. A click counts when the
    // release is on the same row and off its button: pressing on row 2 and releasing on row 3 does
    // nothing.
    const int pressed = std::exchange(m_pressedRow, -1);
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && pressed >= 0 && m_table->rowAt(at.y()) == pressed
        && !buttonRect(pressed).contains(at))
        m_table->activateRow(pressed);
}

bool K8sRowEllipsis::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport)
        return QWidget::eventFilter(watched, event);
    // The viewport can move without changing size, so both events put the strip back beside it.
    // The event itself still goes on to the viewport.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        place();
    return QWidget::eventFilter(watched, event);
}

void K8sRowEllipsis::paintEvent(QPaintEvent *)
{
    if (!m_table->model())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int first = m_table->rowAt(0);
    if (first < 0)
        return;
    int last = m_table->rowAt(height() - 1);
    // rowAt() gives -1 when the rows end above the strip's lower edge; the last visible row is
    // then the model's last one.
    if (last < 0)
        last = m_table->model()->rowCount() - 1;
    for (int row = first; row <= last; ++row) {
        // The row goes on under its button: the same fill as its cells.
        const QRect line = m_table->visualRect(m_table->model()->index(row, 0));
        painter.fillRect(QRect(0, line.top(), width(), line.height()), m_table->rowFill(row));
        const QRect button = buttonRect(row);
        const double hovered = m_table->rowHover().strength(row);
        if (hovered > 0.0) {
            QPainterPath shape;
            shape.addRoundedRect(button, 5, 5);
            QColor fill(0x34, 0x37, 0x3F);
            fill.setAlphaF(float(0.6 * hovered));
            painter.fillPath(shape, fill);
        }
        QColor glyph(0xA0, 0xA0, 0xA0);
        // The glyph is always there, faint at rest and opaque under the pointer: strength 0 gives
        // alpha 0.35, 0.5 gives 0.675 and 1 gives 1.0. The button's background follows the same
        // strength but starts from nothing.
        glyph.setAlphaF(float(0.35 + 0.65 * hovered));
        Symbols::icon(u"ellipsis"_s, glyph).paint(&painter, button.adjusted(5, 5, -5, -5));
    }
    // Below the last row the table's stripes go on, under this strip too.
    const int bottom = m_table->visualRect(m_table->model()->index(last, 0)).bottom() + 1;
    // Stripes are needed only when the model's final row ends above the lower edge. The scroll
    // value is passed along so that they continue the table's own pattern.
    if (last == m_table->model()->rowCount() - 1 && bottom < height())
        K8sResourceTableView::drawRowStripes(painter, QRect(0, bottom, width(), height() - bottom),
                                              m_table->verticalScrollBar()->value());
}

namespace {

// The question is the window's title too, and a window manager cuts a title that does not
// fit beside its buttons in its middle ("Delete D…nt"): wide enough for the whole of it.
int widthForTitle(const QWidget &dialog, const QString &title)
{
    constexpr int windowButtons = 160;
    // A title 240 pixels wide in the dialog's font asks for a dialog of 400.
    return QFontMetrics(dialog.font()).horizontalAdvance(title) + windowButtons;
}

// Shared because the waiting coroutine and the dialog's finished handler both hold the promise.
std::shared_ptr<QPromise<bool>> startedPromise()
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    return promise;
}

} // namespace

// The confirmation is taken by value, so it lives in the coroutine's frame across the wait. With a
// phrase the user has to type it; without one a message box with two buttons asks.
QCoro::Task<bool> askK8sConfirmation(SafeguardConfirmation confirmation)
{
    const std::shared_ptr<QPromise<bool>> answer = startedPromise();
    QWidget *parent = QApplication::activeWindow();
    if (confirmation.phrase) {
        auto *dialog = new TypedConfirmationDialog(confirmation.title, confirmation.message, *confirmation.phrase,
                                                   confirmation.buttonTitle, parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setMinimumWidth(widthForTitle(*dialog, confirmation.title));
        const QString phrase = *confirmation.phrase;
        // finished comes for an accepted and a rejected dialog alike, so cancelling also delivers
        // an answer and resumes the coroutine.
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer, phrase](int) {
            answer->addResult(dialog->confirmed());
            answer->finish();
            if (dialog->submittedWrong())
                QMetaObject::invokeMethod(qApp, [phrase] { showIncorrectConfirmation(phrase); }, Qt::QueuedConnection);
        });
        dialog->open();
    } else {
        auto *box = new QMessageBox(QMessageBox::Warning, confirmation.title, confirmation.title, QMessageBox::NoButton,
                                    parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setInformativeText(confirmation.message);
        showAsPlainText(*box);
        // A message box sizes itself from its layout, not from a minimum width.
        if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
            grid->addItem(new QSpacerItem(widthForTitle(*box, confirmation.title), 0, QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, grid->columnCount());
        QPushButton *confirm = box->addButton(confirmation.buttonTitle, QMessageBox::AcceptRole);
        box->addButton(u"Cancel"_s, QMessageBox::RejectRole);
        box->setDefaultButton(confirm);
        QObject::connect(box, &QDialog::finished, box, [box, confirm, answer](int) {
            // Cancel, or closing the box another way, leaves a clicked button other than
            // `confirm`, or none, and so answers false.
            answer->addResult(box->clickedButton() == confirm);
            answer->finish();
        });
        // open() returns at once, and the wait happens in the co_await below while the event loop
        // keeps running.
        box->open();
    }
    QFuture<bool> future = answer->future();
    co_await future;
    const bool confirmed = future.result();
    co_return confirmed;
}

} // namespace obre

#include "moc_K8sRowMenuView.cpp"
