// The shared behaviour of edit windows, through a small profile-like window.
#include "toolkit/EditWindow.h"

#include "ScriptedMessageBoxes.h"
#include "toolkit/Edits.h"
#include "toolkit/WindowKeys.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QStatusBar>
#include <QtTest>

using namespace brl;
using test::ScriptedMessageBoxes;

namespace {

// A one-field profile: "stored" is what saving wrote.
class NameWindow final : public EditWindow {
public:
    // The list goes in first, then name before city; enterMovesToNextField expects Return in name
    // to move focus to city. Only name and city are watched, so typing in either one marks the
    // window modified.
    NameWindow() {
        auto* layout = new QHBoxLayout(body());
        name = new UpperEdit(20);
        city = new QLineEdit;
        list = new QListWidget;
        saveButton = new QPushButton("&Save");
        cancelButton = new QPushButton("&Cancel");
        newButton = new QPushButton("&New");
        deleteButton = new QPushButton("&Delete");
        for (QWidget* w : std::initializer_list<QWidget*>{list, name, city, saveButton, cancelButton,
                                                          newButton, deleteButton})
            layout->addWidget(w);
        // The text is split at the bar: hintsShowInOwnStatusBar expects the part before it as the
        // tooltip and the part after it on the window's status bar.
        setHint(name, "Name|Name of the dealer as printed on packing lists");
        // The buttons go in save, cancel, new, delete order. buttonsFollowModifiedFlag expects the
        // first two to be on only while there is a change, and the last two only while there is
        // none.
        setEditButtons(saveButton, cancelButton, newButton, deleteButton);
        // The list counts as a selection control, so it is expected to be off while a change is
        // pending, just like New and Delete.
        addSelectionControl(list);
        watch(name);
        watch(city);
        // The member initialiser has already set stored to "ACME" when this runs. The window is
        // set after watch(), and it still starts unmodified, because setText is no edit.
        name->setText(stored);
    }
    bool saveChanges() override {
        // With refuseSave set, closingAsks can check that a failed save keeps the window open with
        // its change still pending.
        if (refuseSave)
            return false;
        stored = name->text();
        ++saves;
        return true;
    }
    // Cancelling goes back to the last saved text. After a save of "ACMEX", cancelling restores
    // "ACMEX", not the original "ACME".
    void cancelChanges() override { name->setText(stored); }

    QLineEdit* name;
    QLineEdit* city;
    QListWidget* list;
    QPushButton *saveButton, *cancelButton, *newButton, *deleteButton;
    QString stored = "ACME";
    bool refuseSave = false;
    int saves = 0;
};

// Focusing the edit first makes the keys arrive as a clerk's typing. Typed keys, unlike setText,
// set the modified flag.
void type(NameWindow& window, const QString& text) {
    window.name->setFocus();
    QTest::keyClicks(window.name, text);
}

} // namespace

class TestEditWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void buttonsFollowModifiedFlag();
    void closingAsks_data();
    void closingAsks();
    void escapeCancelsThenCloses();
    void exitKeys_data();
    void exitKeys();
    void enterMovesToNextField();
    void hintsShowInOwnStatusBar();

private:
    std::unique_ptr<NameWindow> m_window;
};

// Qt Test calls this before every test function, so each test starts on a fresh window that shows
// "ACME", has no saves and has no change. The test waits for activation so that key clicks reach
// the focused edit.
void TestEditWindow::init() {
    m_window = std::make_unique<NameWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestEditWindow::buttonsFollowModifiedFlag() {
    NameWindow& w = *m_window;
    QVERIFY(!w.saveButton->isEnabled() && !w.cancelButton->isEnabled());
    QVERIFY(w.newButton->isEnabled() && w.deleteButton->isEnabled() && w.list->isEnabled());
    type(w, "x");
    QVERIFY(w.isModified());
    QVERIFY(w.saveButton->isEnabled() && w.cancelButton->isEnabled());
    QVERIFY(!w.newButton->isEnabled() && !w.deleteButton->isEnabled() && !w.list->isEnabled());
    QTest::mouseClick(w.saveButton, Qt::LeftButton);
    // UpperEdit turns the typed lower-case "x" into "X" at the end of "ACME", so the save stores
    // "ACMEX".
    QCOMPARE(w.stored, QString("ACMEX"));
    QVERIFY(!w.isModified() && w.newButton->isEnabled() && !w.saveButton->isEnabled());
    // Text set by the window itself is no change of the clerk's.
    w.name->setText("OTHER");
    QVERIFY(!w.isModified());
    type(w, "y");
    // This cancels the typed "y" on top of "OTHER". The result is the stored "ACMEX", because
    // cancelChanges reads stored and not whatever the edit last showed.
    QTest::mouseClick(w.cancelButton, Qt::LeftButton);
    QCOMPARE(w.name->text(), QString("ACMEX"));
    QVERIFY(!w.isModified());
}

void TestEditWindow::closingAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("refuseSave");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("stored");
    // Each row holds the scripted answer, whether saving fails, whether the window should still be
    // open, and what stored holds afterwards. "ACMEZ" is "ACME" with the typed "z" in capitals.
    QTest::newRow("yes saves and closes") << int(Answer::Yes) << false << false << "ACMEZ";
    QTest::newRow("yes but saving refused stays") << int(Answer::Yes) << true << true << "ACME";
    QTest::newRow("no drops the change") << int(Answer::No) << false << false << "ACME";
    QTest::newRow("cancel stays") << int(Answer::Cancel) << false << true << "ACME";
}

void TestEditWindow::closingAsks() {
    QFETCH(int, answer);
    QFETCH(bool, refuseSave);
    QFETCH(bool, open);
    QFETCH(QString, stored);
    ScriptedMessageBoxes boxes;
    boxes.answer(Answer(answer));
    NameWindow& w = *m_window;
    w.refuseSave = refuseSave;
    type(w, "z");
    w.close();
    // Closing with a pending change asks exactly one question, whatever the answer.
    QCOMPARE(boxes.texts(), QStringList{"Save changes ?"});
    QCOMPARE(w.isVisible(), open);
    QCOMPARE(w.stored, stored);
    // Open and modified go together: a window that stays open keeps its unsaved change.
    QCOMPARE(w.isModified(), open);
}

void TestEditWindow::escapeCancelsThenCloses() {
    ScriptedMessageBoxes boxes;
    NameWindow& w = *m_window;
    type(w, "q");
    // The first Escape only drops the pending change and asks nothing. The second Escape finds
    // nothing pending and closes the window, again without a question.
    QTest::keyClick(w.name, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QVERIFY(!w.isModified());
    QCOMPARE(w.name->text(), QString("ACME"));
    QTest::keyClick(w.name, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QVERIFY(boxes.texts().isEmpty());
}

void TestEditWindow::exitKeys_data() {
    QTest::addColumn<int>("modifier");
    // The Ctrl row shows that the exit key wins over the line edit's own cut shortcut.
    QTest::newRow("Alt+X") << int(Qt::AltModifier);
    QTest::newRow("Ctrl+X, not cut") << int(Qt::ControlModifier);
}

void TestEditWindow::exitKeys() {
    QFETCH(int, modifier);
    ScriptedMessageBoxes boxes;
    boxes.answer(Answer::No);
    NameWindow& w = *m_window;
    type(w, "k");
    // With all the text selected, a cut would empty the field. The final text therefore tells an
    // exit apart from a cut: answering No restores "ACME", while a cut would leave the field
    // empty.
    w.name->selectAll();
    QTest::keyClick(w.name, Qt::Key_X, Qt::KeyboardModifiers(modifier));
    QCOMPARE(boxes.texts(), QStringList{"Save changes ?"});
    QVERIFY(!w.isVisible());
    QCOMPARE(w.name->text(), QString("ACME")); // not cut away
}

void TestEditWindow::enterMovesToNextField() {
    NameWindow& w = *m_window;
    w.name->setFocus();
    // Return only moves focus on; a window that closed or saved here would break the visibility
    // check.
    QTest::keyClick(w.name, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.city);
    QVERIFY(w.isVisible()); // no default button fired
}

void TestEditWindow::hintsShowInOwnStatusBar() {
    NameWindow& w = *m_window;
    QCOMPARE(w.name->toolTip(), QString("Name"));
    // The test builds the status-tip event by hand, as hovering over the edit would, and expects
    // the window to show it on its own status bar.
    QStatusTipEvent tip(w.name->statusTip());
    QApplication::sendEvent(w.name, &tip);
    QCOMPARE(w.statusBar()->currentMessage(), QString("Name of the dealer as printed on packing lists"));
}

QTEST_MAIN(TestEditWindow)
#include "tst_editwindow.moc"
