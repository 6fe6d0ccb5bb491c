#include "sessionimport/ui/ImportRowDelegate.h"

#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace obre {

using namespace importParts;

namespace {

constexpr int padding = 12;
constexpr int messageLine = 14;
constexpr int messageGap = 2;
constexpr int statusWidth = 28, hostWidth = 155, userWidth = 110, environmentWidth = 75, duplicateWidth = 24,
              editWidth = 60;

std::pair<QString, const char *> statusSymbol(const ImportRowStatus &status)
{
    if (!status.errors.isEmpty())
        return {QStringLiteral("xmark.circle.fill"), failure};
    if (status.isDuplicate)
        return {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), duplicate};
    if (!status.warnings.isEmpty())
        return {QStringLiteral("exclamationmark.triangle.fill"), warning};
    return {QStringLiteral("checkmark.circle.fill"), success};
}


QFont sized(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

int messageCount(const ImportPreviewRow &row)
{
    return int(row.status.errors.size() + row.status.warnings.size());
}

} // namespace

ImportRowDelegate::ImportRowDelegate(const SSHImportState &state, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_state(state)
{
}

QRect ImportRowDelegate::editButtonRect(const QRect &row, const QString &label, const QFont &font)
{
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(label) + 2 * 7, metrics.height() + 2 * 3);
    const QPoint centre(row.left() + row.width() - padding - editWidth / 2, row.top() + lineHeight / 2);
    return QRect(centre - QPoint(size.width() / 2, size.height() / 2), size);
}

QSize ImportRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const ImportPreviewRow &row = m_state.previewRows().at(index.row());
    if (const auto editor = m_editorHeights.constFind(row.id); editor != m_editorHeights.cend())
        return {0, lineHeight + *editor + 1};
    const int messages = messageCount(row);
    return {0, lineHeight + (messages ? messages * messageLine + (messages - 1) * messageGap + 5 : 0) + 1};
}

void ImportRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    editor->setGeometry(option.rect.adjusted(0, lineHeight, 0, -1));
}

void ImportRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ImportPreviewRow &row = m_state.previewRows().at(index.row());
    const bool editing = row.id == m_editing;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    const QRect lineRect(rect.left(), rect.top(), rect.width(), lineHeight);
    if (!row.status.errors.isEmpty())
        painter->fillRect(lineRect, tint(failure, 0.05));
    else if (row.status.isDuplicate)
        painter->fillRect(lineRect, tint(duplicate, 0.04));

    int x = rect.left() + padding;
    const int right = rect.left() + rect.width() - padding; // where the last column ends
    const int nameWidth = std::max(40, right - x - statusWidth - hostWidth - userWidth - environmentWidth
                                           - duplicateWidth - editWidth);
    const auto column = [&](int width) {
        const QRect r(x, lineRect.top(), width, lineHeight);
        x += width;
        return r;
    };
    const auto text = [&](const QRect &r, const QString &value, const QFont &font, const QColor &c) {
        painter->setFont(font);
        painter->setPen(c);
        painter->drawText(r.adjusted(0, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(value, Qt::ElideRight, r.width() - 6));
    };

    const auto [symbolName, symbolColour] = statusSymbol(row.status);
    const QRect statusRect = column(statusWidth);
    Symbols::icon(symbolName, tint(symbolColour)).paint(painter, statusRect.adjusted(8, 9, -9, -10));

    const QString name = row.resolvedName();
    text(column(nameWidth), name.isEmpty() ? QStringLiteral("(no name)") : name, sized(option.font, 12, QFont::Medium),
         tint(name.isEmpty() ? mutedText : primaryText));
    const QRect hostRect = column(hostWidth);
    if (row.host.isEmpty())
        text(hostRect, QStringLiteral("\u2014"), sized(option.font, 11), tint(failure));
    else
        text(hostRect, row.host + u':' + row.portStr, sized(option.font, 11), tint(secondaryText));
    const QRect userRect = column(userWidth);
    if (row.username.isEmpty())
        text(userRect, QStringLiteral("\u2014"), sized(option.font, 11), tint(warning, 0.8));
    else
        text(userRect, row.username, sized(option.font, 11), tint(secondaryText));

    const EnvironmentID environment = normalizeImportEnvironment(row.rawEnvironment).value_or(EnvironmentID::dev);
    const QRect environmentRect = column(environmentWidth);
    const QFont badgeFont = sized(option.font, 9, QFont::Bold);
    const QString badge = displayName(environment);
    const QFontMetrics badgeMetrics(badgeFont);
    const QSize badgeSize(badgeMetrics.horizontalAdvance(badge) + 2 * 5, badgeMetrics.height() + 2 * 2);
    const QRect badgeRect(QPoint(environmentRect.left(), lineRect.top() + (lineHeight - badgeSize.height()) / 2),
                          badgeSize);
    QPainterPath badgePath;
    badgePath.addRoundedRect(badgeRect, 3, 3);
    painter->fillPath(badgePath, tint(environmentColour(environment), 0.12));
    painter->setFont(badgeFont);
    painter->setPen(tint(environmentColour(environment)));
    painter->drawText(badgeRect, Qt::AlignCenter, badge);

    const QRect duplicateRect = column(duplicateWidth);
    if (row.status.isDuplicate)
        Symbols::icon(QStringLiteral("doc.on.doc.fill"), tint(duplicate))
            .paint(painter, QRect(duplicateRect.center().x() - 4, duplicateRect.center().y() - 4, 9, 9));

    const QString buttonLabel = editing ? QStringLiteral("Done") : QStringLiteral("Edit");
    const QFont buttonFont = sized(option.font, 10);
    const QRect button = editButtonRect(rect, buttonLabel, buttonFont);
    QPainterPath buttonPath;
    buttonPath.addRoundedRect(button, 4, 4);
    painter->fillPath(buttonPath, tint(line, 0.5));
    painter->setFont(buttonFont);
    painter->setPen(tint(editing ? accent : mutedText));
    painter->drawText(button, Qt::AlignCenter, buttonLabel);

    if (!editing && messageCount(row) > 0) {
        int y = rect.top() + lineHeight;
        const QFont messageFont = sized(option.font, 10);
        painter->setFont(messageFont);
        const auto message = [&](const QString &symbol, const char *c, const QString &value) {
            Symbols::icon(symbol, tint(c)).paint(painter, QRect(rect.left() + 40, y + 2, 10, 10));
            painter->setPen(tint(c));
            painter->drawText(QRect(rect.left() + 54, y, rect.width() - 54 - padding, messageLine),
                              Qt::AlignLeft | Qt::AlignVCenter, value);
            y += messageLine + messageGap;
        };
        for (const QString &error : row.status.errors)
            message(QStringLiteral("xmark.circle.fill"), failure, error);
        for (const QString &warningText : row.status.warnings)
            message(QStringLiteral("exclamationmark.triangle.fill"), warning, warningText);
    }
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), tint("#8A8A8A", 0.15));
    painter->restore();
}

bool ImportRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const ImportPreviewRow &row = m_state.previewRows().at(index.row());
    const QString label = row.id == m_editing ? QStringLiteral("Done") : QStringLiteral("Edit");
    if (mouse->button() != Qt::LeftButton
        || !editButtonRect(option.rect, label, sized(option.font, 10)).contains(mouse->position().toPoint()))
        return false;
    emit editClicked(row.id);
    return true;
}

bool ImportRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    const ImportPreviewRow &row = m_state.previewRows().at(index.row());
    const int duplicateLeft = option.rect.left() + option.rect.width() - padding - editWidth - duplicateWidth;
    const QRect duplicateRect(duplicateLeft, option.rect.top(), duplicateWidth, lineHeight);
    if (event->type() == QEvent::ToolTip && row.status.isDuplicate && duplicateRect.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Duplicate: matches an existing session"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace obre

#include "moc_ImportRowDelegate.cpp"
