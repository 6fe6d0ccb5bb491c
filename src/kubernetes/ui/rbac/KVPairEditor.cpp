/*
 * Keeps a list of pairs and a parallel list of row widgets: index i in one belongs to index i in
 * the other, so both must grow and shrink together. The add button appends a pair and its row, a
 * field writes its text back into the pair, and the remove button drops both. Rows find their pair
 * by id and not by position, since removing a row moves the later ones down. Adding, typing and
 * removing all send the whole list out through pairsChanged.
 */
#include "kubernetes/ui/rbac/KVPairEditor.h"

#include "kubernetes/ui/rbac/RBACSheetChoices.h"
#include "kubernetes/ui/rbac/RBACSheetFrame.h"
#include "platform/ui/DesignFont.h"
#include "platform/ui/SheetParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

QString cssColor(const QColor &color)
{
    return u"rgba(%1,%2,%3,%4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

// The outlines are half a point wide: a style sheet draws no thinner than one pixel, so the
// pixel carries half the colour's strength.
QString hairlineColor(QColor color)
{
    // The colour came in by value, so the caller's keeps its alpha: 0.08 there gives about 0.04
    // here.
    color.setAlphaF(color.alphaF() / 2);
    return cssColor(color);
}

} // namespace

KVPairEditor::KVPairEditor(const QString &label, const QString &keyPlaceholder, const QString &valuePlaceholder,
                           const QColor &border, QWidget *parent)
    : QWidget(parent)
    , m_keyPlaceholder(keyPlaceholder)
    , m_valuePlaceholder(valuePlaceholder)
    , m_fieldStyle(u"QLineEdit { background: rgba(255,255,255,0.05); color: #E8E8E8; font-size: 11px;"
                   " border-radius: 5px; padding: 6px 8px; border: 1px solid %1; }"_s.arg(hairlineColor(border)))
{
    setObjectName(u"KVPairEditor:"_s + label);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel *title = sheetParts::text(label, 10, u"#A0A0A0"_s);
    title->setObjectName(u"KVPairTitle"_s);
    QFont titleFont = designFont(9.5, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    title->setFont(titleFont);
    column->addWidget(title);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    column->addLayout(m_rows);

    m_add = new QPushButton;
    m_add->setObjectName(u"KVPairAdd"_s);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFixedHeight(28);
    m_add->setStyleSheet(u"QPushButton { background: rgba(255,255,255,0.04); border: 1px solid %1;"
                         " border-radius: 5px; padding: 0 8px; }"_s.arg(hairlineColor(border)));
    auto *addRowLayout = new QHBoxLayout(m_add);
    addRowLayout->setContentsMargins(8, 0, 8, 0);
    addRowLayout->setSpacing(5);
    addRowLayout->addWidget(sheetParts::symbol(u"plus"_s, u"#A0A0A0"_s, 9));
    addRowLayout->addWidget(sheetParts::text(u"Add "_s + label.toLower(), 10, u"#A0A0A0"_s, QFont::Medium));
    // A push button sizes itself from its own text and icon and ignores a layout placed inside it,
    // so the width has to be taken from that layout.
    m_add->setMinimumWidth(addRowLayout->sizeHint().width());
    column->addWidget(m_add, 0, Qt::AlignLeft);
    connect(m_add, &QPushButton::clicked, this, [this] {
        // The same Entry goes into the list and into the row, which is how the two share an id.
        // Both are in place before pairsChanged goes out.
        const Entry entry;
        m_pairs.append(entry);
        addRow(entry);
        emit pairsChanged(m_pairs);
        keyField(m_pairs.size() - 1)->setFocus();
    });
}

// Appends one row and ties it to its pair through the id, the one part of `entry` that is read
// here.
void KVPairEditor::addRow(const Entry &entry)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QUuid id = entry.id;
    const auto field = [&](const QString &placeholder, const QString &objectName, QString Entry::*member) {
        auto *edit = new QLineEdit;
        edit->setObjectName(objectName);
        edit->setFrame(false);
        edit->setPlaceholderText(placeholder);
        edit->setStyleSheet(m_fieldStyle);
        // The slot outlives this call, so it takes the id and the member pointer by value. The
        // member pointer lets one lambda serve both the key and the value.
        connect(edit, &QLineEdit::textEdited, this, [this, id, member](const QString &text) {
            // A removed row lives on until its deferred deletion; an edit whose id is gone is
            // dropped.
            if (const qsizetype at = indexOf(id); at >= 0) {
                m_pairs[at].*member = text;
                emit pairsChanged(m_pairs);
            }
        });
        layout->addWidget(edit, 1);
    };
    field(m_keyPlaceholder, u"KVPairKey"_s, &Entry::key);
    layout->addWidget(sheetParts::text(u":"_s, 11, u"#6E6E6E"_s));
    field(m_valuePlaceholder, u"KVPairValue"_s, &Entry::value);
    QPushButton *remove = RBACSheetFrame::flatButton(u"KVPairRemove"_s);
    auto *removeLayout = new QHBoxLayout(remove);
    removeLayout->setContentsMargins(0, 0, 0, 0);
    removeLayout->addWidget(sheetParts::symbol(u"minus.circle"_s, u"#6E6E6E"_s, 12));
    remove->setFixedSize(18, 18);
    connect(remove, &QPushButton::clicked, this, [this, id] { removeEntry(id); });
    layout->addWidget(remove);
    m_rows->addWidget(row);
    m_rowWidgets.append(row);
    relayoutUpwards(this);
}

void KVPairEditor::removeEntry(const QUuid &id)
{
    // The index is looked up afresh after a removal, because the later pairs have moved down by
    // one.
    for (qsizetype at = indexOf(id); at >= 0; at = indexOf(id)) {
        m_pairs.removeAt(at);
        // Deferred, since the call comes from the clicked signal of a button inside this very row.
        m_rowWidgets.takeAt(at)->deleteLater();
    }
    emit pairsChanged(m_pairs);
    relayoutUpwards(this);
}

qsizetype KVPairEditor::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_pairs.size(); ++i)
        if (m_pairs[i].id == id)
            return i;
    return -1;
}

QLineEdit *KVPairEditor::keyField(qsizetype row) const
{
    // value() gives a null pointer for an index out of range, negative ones included, so a missing
    // row yields nullptr.
    return m_rowWidgets.value(row) ? m_rowWidgets[row]->findChild<QLineEdit *>(u"KVPairKey"_s) : nullptr;
}

QLineEdit *KVPairEditor::valueField(qsizetype row) const
{
    return m_rowWidgets.value(row) ? m_rowWidgets[row]->findChild<QLineEdit *>(u"KVPairValue"_s) : nullptr;
}

QPushButton *KVPairEditor::removeButton(qsizetype row) const
{
    return m_rowWidgets.value(row) ? m_rowWidgets[row]->findChild<QPushButton *>(u"KVPairRemove"_s) : nullptr;
}

} // namespace obre

#include "moc_KVPairEditor.cpp"
