// A button or menu item that writes acts once per press: a double click as the window system
// delivers it, presses while the work runs (from a nested event loop or queued behind it), a held
// key's repeats, and the work's own errors.
#include "WindowDriving.h"
#include "toolkit/ActOnce.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace brl;

class TestActOnce : public QObject {
    Q_OBJECT

private slots:
    void doubleClickActsOnce();
    void pressesWhileWorkingDoNothing();
    void clicksQueuedBehindTheWorkDoNothing();
    void heldKeyActsOnce();
    void menuItemActsOncePerChoice();
    void failingWorkLeavesTheButtonWorking();
};

void TestActOnce::doubleClickActsOnce() {
    QPushButton button(QStringLiteral("&Order"));
    int runs = 0;
    ActOnce::connect(&button, &button, [&] { ++runs; });
    button.show();
    test::doubleClick(&button);
    QCOMPARE(runs, 1);
    // A click of its own later on is a press of its own.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 2);
    test::doubleClick(&button);
    QCOMPARE(runs, 3);
    // Space and a programmatic click are presses too.
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Space);
    button.click();
    QCOMPARE(runs, 5);
}

void TestActOnce::pressesWhileWorkingDoNothing() {
    QPushButton button(QStringLiteral("&Process"));
    int runs = 0;
    bool runningInside = false;
    ActOnce::connect(&button, &button, [&] {
        ++runs;
        runningInside = ActOnce::running(&button);
        // The work waits in a nested loop (as a progress meter does); the clerk clicks again.
        QEventLoop loop;
        QTimer::singleShot(0, &button, [&] {
            button.click();
            QTest::mouseClick(&button, Qt::LeftButton);
            loop.quit();
        });
        loop.exec();
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 1);
    QVERIFY(runningInside);
    QVERIFY(!ActOnce::running(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 2);
}

void TestActOnce::clicksQueuedBehindTheWorkDoNothing() {
    QPushButton button(QStringLiteral("&Save"));
    int runs = 0;
    ActOnce::connect(&button, &button, [&] {
        ++runs;
        // While the work runs, the window system queues the clerk's next click.
        const QPointF at = QPointF(button.rect().center());
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            auto* event = new QMouseEvent(type, at, QPointF(button.mapToGlobal(at)), Qt::LeftButton,
                                          type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                           : Qt::NoButton,
                                          Qt::NoModifier);
            event->setTimestamp(500000 + runs * 10000);
            QCoreApplication::postEvent(&button, event);
        }
    });
    button.show();
    button.click();
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
}

void TestActOnce::heldKeyActsOnce() {
    QPushButton button(QStringLiteral("&Return"));
    int runs = 0;
    ActOnce::connect(&button, &button, [&] { ++runs; });
    button.show();
    button.setFocus();
    // Space held down: one press, repeats (release and press marked as repeats), one release.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&button, &press);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(&button, &up);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(&button, &down);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&button, &release);
    QCOMPARE(runs, 1);
}

void TestActOnce::menuItemActsOncePerChoice() {
    QAction action(QStringLiteral("&Backup"));
    action.setAutoRepeat(true);
    int runs = 0;
    ActOnce::connect(&action, &action, [&] {
        ++runs;
        action.trigger(); // chosen again while its work runs: nothing
    });
    QVERIFY(!action.autoRepeat()); // a held shortcut key chooses it once
    action.trigger();
    action.trigger();
    QCOMPARE(runs, 2);
}

void TestActOnce::failingWorkLeavesTheButtonWorking() {
    QPushButton button(QStringLiteral("&Delete"));
    int runs = 0;
    ActOnce::connect(&button, &button, [&] {
        if (++runs == 1)
            throw std::runtime_error("disk full");
    });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, button.click());
    QVERIFY(!ActOnce::running(&button));
    button.click();
    QCOMPARE(runs, 2);
}

QTEST_MAIN(TestActOnce)
#include "tst_actonce.moc"
