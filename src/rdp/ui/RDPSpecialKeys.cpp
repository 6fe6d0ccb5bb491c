/*
 * Holds the fixed table of special keys and the popover that offers them. Each table entry pairs
 * its display texts with the engine method that sends the sequence, and the popover builds one
 * button per entry. A click only emits the chosen entry; calling the method and writing the audit
 * record are left to the receiver.
 */
#include "rdp/ui/RDPSpecialKeys.h"

#include "platform/ui/SheetParts.h"
#include "rdp/session/RDPSession.h"
#include "rdp/ui/RDPGlyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

const QList<RDPSpecialKey> &rdpSpecialKeys()
{
    // The list is built on the first call and shared afterwards, so the returned reference stays
    // valid. The order here is the order of the rows.
    static const QList<RDPSpecialKey> keys{
        {{u"Ctrl"_s, u"Alt"_s, u"Del"_s}, u"Ctrl + Alt + Del"_s,
         u"Secure Attention Sequence \u2014 brings up the security screen"_s, &RDPSession::sendCtrlAltDel, true},
        {{u"Ctrl"_s, u"Shift"_s, u"Esc"_s}, u"Task Manager"_s, u"Opens Task Manager on the remote desktop"_s,
         &RDPSession::openTaskManager, true},
        {{u"Win"_s}, u"Windows Key"_s, u"Sends the Windows / Start key"_s, &RDPSession::sendWindowsKey, false},
        {{u"Alt"_s, u"Tab"_s}, u"Alt + Tab"_s, u"Cycle windows on the remote desktop"_s, &RDPSession::sendAltTab, false},
        {{u"Esc"_s}, u"Escape"_s, u"Sends the Escape key"_s, &RDPSession::sendEscape, false},
    };
    return keys;
}

RDPSpecialKeysPopover::RDPSpecialKeysPopover(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(u"RDPSpecialKeysPopover"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QFrame#RDPSpecialKeysPopover { background: #191A1B; border: 0.5px solid #34373F; border-radius: 8px; }"
                  "QPushButton[specialKeyRow=\"true\"] { background: transparent; border: none; border-radius: 6px; }"
                  "QPushButton[specialKeyRow=\"true\"]:hover { background: #33373E; }"_s);
    setFixedWidth(320);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(4);
    for (const RDPSpecialKey &key : rdpSpecialKeys()) {
        auto *row = new QPushButton;
        row->setObjectName(u"RDPSpecialKey:"_s + key.title);
        row->setProperty("specialKeyRow", true);
        row->setToolTip(key.tooltip);
        row->setAccessibleName(key.title);
        row->setCursor(Qt::PointingHandCursor);
        // Chosen by the pointer alone: a row holding the focus would send its keys on a stray
        // Enter or Space, with nothing lit to show which.
        row->setFocusPolicy(Qt::NoFocus);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(12);
        auto *capsBox = new QWidget;
        // The caps and the title lie on top of the button, so they let the mouse through;
        // otherwise they could keep clicks and hover from the row.
        capsBox->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A fixed width for the caps makes the titles start at the same x, whether a row has one
        // cap or three.
        capsBox->setFixedWidth(150);
        auto *caps = new QHBoxLayout(capsBox);
        caps->setContentsMargins(0, 0, 0, 0);
        caps->setSpacing(5);
        for (qsizetype i = 0; i < key.caps.size(); ++i) {
            // The plus sign goes before every cap but the first: Ctrl, Alt, Del gives three caps
            // and two signs.
            if (i > 0)
                caps->addWidget(sheetParts::text(u"+"_s, 11, u"#6E6E6E"_s, QFont::DemiBold));
            caps->addWidget(new RDPKeyCap(key.caps.at(i)));
        }
        caps->addStretch(1);
        line->addWidget(capsBox);
        QLabel *title = sheetParts::text(key.title, 12, u"#E8E8E8"_s, QFont::Medium);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(title);
        line->addStretch(1);
        // 24 for the content plus the line's margins of 8 above and 8 below.
        row->setMinimumHeight(24 + 16);
        connect(row, &QPushButton::clicked, this, [this, key] {
            // Hidden before the signal, so the popover is already closed when the receiver sends
            // the keys.
            hide();
            emit chosen(key);
        });
        stack->addWidget(row);
        m_rows.append(row);
    }
}

void RDPSpecialKeysPopover::showBelow(QWidget *anchor)
{
    // Sized before it is placed and shown. The position is in global coordinates because a popup
    // is a window of its own, 4 pixels under the anchor.
    adjustSize();
    move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    show();
}

// Finds a row by its exact title, kept as the accessible name; an unknown title gives null.
QPushButton *RDPSpecialKeysPopover::row(const QString &title) const
{
    for (QPushButton *row : m_rows)
        if (row->accessibleName() == title)
            return row;
    return nullptr;
}

} // namespace obre

#include "moc_RDPSpecialKeys.cpp"
