// Long work through the one runner: progress, Cancel, and the cursor and controls brought back
// however the work ends.
#include "toolkit/LongWork.h"

#include <SQLiteCpp/Transaction.h>
#include "toolkit/core/Error.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <thread>

using namespace brl;

namespace {

// Cancel is clicked a quarter or half of the way through, which leaves enough steps after the
// click to show that the work stopped early.
constexpr int Steps = 400;

// The runner is expected to show the busy cursor during the work and to remove its override once
// the work ends.
bool busyCursorShown() {
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
}

// Clicks the runner's Cancel button when events are next processed.
void clickCancelSoon(TLongWork& work) {
    // The click only lands if events are processed while the work runs. cancelLeavesTableAsItWas
    // expects it to stop the work before the last step.
    QTimer::singleShot(0, [&work] {
        QDialog* window = work.progressWindow();
        QVERIFY(window);
        // The first push button in the runner's progress window is taken to be its Cancel button.
        auto* cancel = window->findChild<QPushButton*>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
}

// A table of items in a real SQLite file, with a few rows already there.
class ItemTable {
public:
    // m_dir is declared before m_db, so the temporary folder exists before the database file is
    // opened in it.
    ItemTable() : m_db(m_dir.filePath("items.db").toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
        m_db.exec("CREATE TABLE Items (Serial TEXT PRIMARY KEY)");
        // Two rows are there before any work, so a count of 2 afterwards means that no added row
        // survived.
        m_db.exec("INSERT INTO Items VALUES ('OLD1'), ('OLD2')");
    }
    SQLite::Database& db() { return m_db; }
    int count() { return m_db.execAndGet("SELECT COUNT(*) FROM Items").getInt(); }

    // What a core routine looks like: all rows in one transaction, stopped by its progress.
    void addItems(int count, const Progress& progress, int* reached) {
        // A SQLiteCpp transaction rolls back when it is destroyed without a commit, so a Cancelled
        // thrown from the loop undoes every insert.
        SQLite::Transaction transaction(m_db);
        SQLite::Statement insert(m_db, "INSERT INTO Items VALUES (?)");
        for (int i = 1; i <= count; ++i) {
            insert.bind(1, QString("NEW%1").arg(i).toStdString());
            insert.exec();
            insert.reset();
            *reached = i;
            if (!progress(i, count))
                throw Cancelled();
            QThread::usleep(500); // slow enough that Cancel lands half-way
        }
        // The commit comes only after the last row, so only a complete run keeps its rows.
        transaction.commit();
    }

private:
    QTemporaryDir m_dir;
    SQLite::Database m_db;
};

} // namespace

class TestLongWork : public QObject {
    Q_OBJECT
private slots:
    void finishesAndRestores();
    void cancelLeavesTableAsItWas();
    void errorPassesOnAfterRestoring();
    void windowMeterAndItsCancelButton();
    void inputElsewhereIsDropped();
    void workerThreadVariant();
    void workerThreadErrorAndCancel();
};

void TestLongWork::finishesAndRestores() {
    QWidget window;
    auto* go = new QPushButton("Go", &window);
    auto* alreadyOff = new QPushButton("Off", &window);
    alreadyOff->setEnabled(false);
    window.show();
    ItemTable table;
    int reached = 0;
    bool offDuringWork = false;
    TLongWork work(&window, "Adding items...");
    // alreadyOff starts disabled, so the test can see that the runner restores each control's
    // earlier state rather than enabling everything. showAfter(0) makes the progress window exist
    // as soon as the work starts.
    work.disable({go, alreadyOff}).showAfter(0);
    const bool done = work.run([&](const Progress& progress) {
        // This is sampled inside the work: the button is off, the busy cursor is shown and the
        // progress window exists.
        offDuringWork = !go->isEnabled() && busyCursorShown() && work.progressWindow();
        table.addItems(50, progress, &reached);
    });
    QVERIFY(done);
    QVERIFY(offDuringWork);
    // The two old rows plus 50 added give 52.
    QCOMPARE(table.count(), 52);
    QVERIFY(go->isEnabled());
    QVERIFY(!alreadyOff->isEnabled()); // comes back as it was: off
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!work.progressWindow());
    QVERIFY(window.findChildren<QDialog*>().isEmpty()); // the progress window is gone
}

void TestLongWork::cancelLeavesTableAsItWas() {
    QWidget window;
    auto* go = new QPushButton("Go", &window);
    window.show();
    ItemTable table;
    int reached = 0;
    TLongWork work(&window, "Adding items...");
    work.disable({go}).showAfter(0);
    const bool done = work.run([&](const Progress& progress) {
        // The wrapper schedules the Cancel click at step 200, then passes every step on to the
        // runner's progress. That progress returns false once the click has been seen.
        table.addItems(Steps, [&](qint64 doneSteps, qint64 total) {
            if (doneSteps == Steps / 2)
                clickCancelSoon(work);
            return progress(doneSteps, total);
        }, &reached);
    });
    QVERIFY(!done);
    // Stopped after the click, well before the end, and nothing of it stayed.
    QVERIFY2(reached > Steps / 2 && reached < Steps, qPrintable(QString::number(reached)));
    QCOMPARE(table.count(), 2);
    QVERIFY(go->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestLongWork::errorPassesOnAfterRestoring() {
    QWidget window;
    auto* go = new QPushButton("Go", &window);
    window.show();
    TLongWork work(&window, "Working...");
    work.disable({go});
    try {
        work.run([&](const Progress& progress) {
            // One progress call comes before the throw, so the runner has started reporting when
            // the error arrives.
            progress(1, 10);
            throw Error("The disk is full.");
        });
        QFAIL("the error did not reach the caller");
    } catch (const Error& error) {
        QCOMPARE(error.message(), QString("The disk is full."));
        // Already restored when the caller sees the error.
        QVERIFY(go->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }
    // The one-call form behaves the same.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, runLongWork(&window, "Working...", [](const Progress&) {
        throw std::runtime_error("boom");
    }, {go}));
    QVERIFY(go->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestLongWork::windowMeterAndItsCancelButton() {
    QWidget window;
    auto* bar = new QProgressBar(&window);
    auto* label = new QLabel("Ready", &window);
    auto* stop = new QPushButton("Stop", &window);
    window.show();
    TLongWork work(&window, "Receiving...");
    // The window's own bar, label and Stop button replace the runner's progress window.
    work.useMeter(bar, label, stop).showAfter(0);
    int seenValue = -1;
    QString seenLabel;
    int reached = 0;
    const bool done = work.run([&](const Progress& progress) {
        for (int i = 1; i <= Steps; ++i) {
            reached = i;
            if (i == Steps / 4) {
                // After waiting 60 ms, step 100 of 400 shows on the bar as 250 thousandths, with
                // the runner's text in the label.
                QTest::qWait(60); // the meter catches up
                progress(i, Steps);
                seenValue = bar->value();
                seenLabel = label->text();
                // The click is queued with stop as its context and fires the next time events are
                // processed during the work.
                QTimer::singleShot(0, stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); });
            }
            if (!progress(i, Steps))
                throw Cancelled();
            QThread::usleep(500);
        }
    });
    QVERIFY(!done);
    QVERIFY(reached < Steps);
    QCOMPARE(seenValue, 250); // a quarter, in thousandths
    QCOMPARE(seenLabel, QString("Receiving..."));
    QVERIFY(!work.progressWindow()); // the window's own meter, no window of the runner's
    // The label gets its text from before the work back.
    QCOMPARE(label->text(), QString("Ready"));
}

void TestLongWork::inputElsewhereIsDropped() {
    QWidget window;
    auto* other = new QPushButton("Other", &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int otherClicks = 0;
    connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    TLongWork work(&window, "Working...");
    work.run([&](const Progress& progress) {
        // The button is not in any disable list. Its click during the work must still not run its
        // slot.
        QTest::mouseClick(other, Qt::LeftButton); // not disabled, yet not to be started now
        QTest::qWait(60);
        progress(1, 2);
    });
    QCOMPARE(otherClicks, 0);
    // Processing events after the work proves the click was thrown away rather than queued.
    QCoreApplication::processEvents();
    QCOMPARE(otherClicks, 0); // dropped, not saved for later
    QTest::mouseClick(other, Qt::LeftButton);
    QCOMPARE(otherClicks, 1); // and clicks work again afterwards
}

void TestLongWork::workerThreadVariant() {
    QWidget window;
    auto* go = new QPushButton("Go", &window);
    window.show();
    // The interface thread's id lets the work check that it runs somewhere else.
    const auto interfaceThread = std::this_thread::get_id();
    std::atomic<bool> offThread{false};
    bool offDuringWork = false;
    // The interface keeps running while the worker works: a timer fires meanwhile.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        // The timer samples the state while the worker runs. Each tick also shows that the
        // interface's event loop keeps turning.
        offDuringWork = !go->isEnabled() && busyCursorShown();
    });
    tick.start(10);
    TLongWork work(&window, "Compressing...");
    work.disable({go}).showAfter(0);
    const bool done = work.runOnWorker([&](const Progress& progress) {
        // This is atomic because the worker thread writes it while the interface thread reads it
        // later.
        offThread = std::this_thread::get_id() != interfaceThread;
        for (int i = 1; i <= 20; ++i) {
            QThread::msleep(10);
            if (!progress(i, 20))
                throw Cancelled();
        }
    });
    QVERIFY(done);
    QVERIFY(offThread);
    // With 20 steps of 10 ms and a tick every 10 ms, the test expects at least five ticks during
    // the work.
    QVERIFY(ticks >= 5);
    QVERIFY(offDuringWork);
    QVERIFY(go->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestLongWork::workerThreadErrorAndCancel() {
    QWidget window;
    window.show();
    {
        TLongWork work(&window, "Sending...");
        QVERIFY_THROWS_EXCEPTION(Error, work.runOnWorker([](const Progress&) {
            throw Error("The host did not answer.");
        }));
        QVERIFY(!QApplication::overrideCursor());
    }
    TLongWork work(&window, "Sending...");
    work.showAfter(0);
    std::atomic<int> reached{0};
    // Cancel is clicked after 100 ms. The 10000 steps of 200 µs each take well over that, so the
    // click lands part way through.
    QTimer::singleShot(100, [&] {
        QVERIFY(work.progressWindow());
        QTest::mouseClick(work.progressWindow()->findChild<QPushButton*>(), Qt::LeftButton);
    });
    const bool done = work.runOnWorker([&](const Progress& progress) {
        for (int i = 1; i <= 10000; ++i) {
            reached = i;
            if (!progress(i, 10000))
                throw Cancelled();
            QThread::usleep(200);
        }
    });
    QVERIFY(!done);
    // The work stopped before its last step, and the progress window and cursor are gone.
    QVERIFY(reached < 10000);
    QVERIFY(!work.progressWindow());
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
