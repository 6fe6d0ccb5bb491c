#include "TestRegistry.h"

#include "sessionlist/ui/EditableTextField.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

using namespace obre;

// The prompt field inside a window whose menus claim the same keys application-wide: the
// editing shortcuts must still reach the field, and every other key stays the menus'.
class PromptFieldShortcutsTest : public QObject {
    Q_OBJECT

    struct Prompt {
        QWidget window;
        EditableTextField *field = nullptr;
        QStringList menuHits;

        Prompt()
        {
            auto *layout = new QVBoxLayout(&window);
            field = new EditableTextField(QStringLiteral("hello world"));
            layout->addWidget(field);
            for (const QKeySequence &keys :
                 {QKeySequence(u"Ctrl+Shift+A"_qs), QKeySequence(u"Ctrl+Shift+C"_qs), QKeySequence(u"Ctrl+Shift+V"_qs),
                  QKeySequence(u"Ctrl+Shift+X"_qs), QKeySequence(u"Ctrl+Alt+C"_qs), QKeySequence(u"Ctrl+Shift+B"_qs),
                  QKeySequence(u"Ctrl+Shift+Z"_qs), QKeySequence(u"Ctrl+Z"_qs)}) {
                auto *menu = new QAction(&window);
                menu->setShortcut(keys);
                menu->setShortcutContext(Qt::ApplicationShortcut);
                connect(menu, &QAction::triggered, &window,
                        [this, keys] { menuHits << keys.toString(QKeySequence::PortableText); });
                window.addAction(menu);
            }
            window.show();
            window.activateWindow();
            field->setFocus();
        }
        void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
        {
            QTest::keyClick(window.windowHandle(), key, modifiers);
        }
    };

private slots:
    void editingKeysReachTheField_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboard");
        const int shift = int(Qt::ControlModifier | Qt::ShiftModifier);
        const int alt = int(Qt::ControlModifier | Qt::AltModifier);
        // The field starts as "hello world" with " world" selected and "pasted" on the clipboard.
        QTest::newRow("paste") << int(Qt::Key_V) << shift << u"hellopasted"_qs << u"pasted"_qs;
        QTest::newRow("copy") << int(Qt::Key_C) << shift << u"hello world"_qs << u" world"_qs;
        QTest::newRow("copy with Alt") << int(Qt::Key_C) << alt << u"hello world"_qs << u" world"_qs;
        QTest::newRow("cut") << int(Qt::Key_X) << shift << u"hello"_qs << u" world"_qs;
    }

    void editingKeysReachTheField()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        Prompt prompt;
        QVERIFY(QTest::qWaitForWindowActive(&prompt.window));
        QGuiApplication::clipboard()->setText(u"pasted"_qs);
        prompt.field->setSelection(5, 6);
        prompt.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(prompt.field->text(), text);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QVERIFY2(prompt.menuHits.isEmpty(), qPrintable(prompt.menuHits.join(u", ")));
    }

    // Select all, then undo and redo of a typed edit; a key the field does not edit with is
    // left to the menus.
    void selectAllUndoRedoAndOtherKeys()
    {
        Prompt prompt;
        QVERIFY(QTest::qWaitForWindowActive(&prompt.window));
        prompt.field->setCursorPosition(0);
        prompt.press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(prompt.field->selectedText(), u"hello world"_qs);
        prompt.field->end(false);
        QTest::keyClicks(prompt.field, u"!"_qs);
        QCOMPARE(prompt.field->text(), u"hello world!"_qs);
        prompt.press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(prompt.field->text(), u"hello world"_qs);
        prompt.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(prompt.field->text(), u"hello world!"_qs);
        QVERIFY2(prompt.menuHits.isEmpty(), qPrintable(prompt.menuHits.join(u", ")));

        prompt.press(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(prompt.menuHits, QStringList{u"Ctrl+Shift+B"_qs});
        QCOMPARE(prompt.field->text(), u"hello world!"_qs);
    }
};

OBRE_TEST(PromptFieldShortcutsTest)
#include "PromptFieldShortcutsTest.moc"
