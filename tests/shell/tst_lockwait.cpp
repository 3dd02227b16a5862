// Two copies of the program on one data folder: while the other copy holds the tables' write
// lock, our work waits for it (the clerk told why, with Cancel), goes on once it is free, and
// a wait given up is reported as a lock with nothing changed.
#include "OpenStore.h"
#include "ScriptedMessageBoxes.h"
#include "WindowShots.h"

#include "shell/LockWaitWindow.h"
#include "shell/UnexpectedError.h"
#include "store/LockWait.h"
#include "store/Query.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Database.h>

using namespace brl;
using namespace brl::test;

namespace {

// The other workstation: its own connection to one table file, holding the write lock.
struct OtherCopy {
    SQLite::Database db;
    explicit OtherCopy(const QString& tableFile)
        : db(tableFile.toStdString(), SQLite::OPEN_READWRITE) {
        db.exec("BEGIN IMMEDIATE");
        db.exec("INSERT INTO SpDetail (IvDetailIdCode) VALUES (1)");
    }
    void commit() { db.exec("COMMIT"); }
};

// One clerk action that writes: a transaction over every table file.
void writeSomething(TDM1& dm) {
    Transaction work = dm.connection().transaction();
    dm.connection().database().exec("INSERT INTO SpDetail (IvDetailIdCode) VALUES (2)");
    work.commit();
}

} // namespace

class TestLockWait : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setLockWaitListener({}); }

    void waitsUntilTheOtherCopyHasSaved() {
        OpenStore store;
        OtherCopy other(store.folder.dirs().TablesDir + QStringLiteral("SpDetail.db"));
        int calls = 0;
        setLockWaitListener([&](int) {
            if (++calls == 3)
                other.commit();
            return true;
        });
        writeSomething(store.dm);
        QVERIFY(calls >= 3);
        QCOMPARE(store.count("SELECT COUNT(*) FROM SpDetail"), 2);
    }

    void givingUpIsALockAndChangesNothing() {
        OpenStore store;
        OtherCopy other(store.folder.dirs().TablesDir + QStringLiteral("SpDetail.db"));
        setLockWaitListener([](int waitedMs) { return waitedMs < 200; });
        bool locked = false;
        try {
            writeSomething(store.dm);
        } catch (const std::exception& e) {
            locked = isTablesLockedError(e);
        }
        QVERIFY(locked);
        other.db.exec("ROLLBACK");
        QCOMPARE(store.count("SELECT COUNT(*) FROM SpDetail"), 0);

        ScriptedMessageBoxes boxes;
        HandleTablesLocked(QStringLiteral("database is locked"));
        QCOMPARE(boxes.texts(ScriptedMessageBoxes::Kind::Warning),
                 QStringList{QString::fromUtf8(TablesLockedText)});
        QVERIFY(store.folder.readFile(QStringLiteral("app/LOGS/Error.log")).contains("locked"));
    }

    void theClerkSeesWhyAndCanCancel() {
        OpenStore store;
        OtherCopy other(store.folder.dirs().TablesDir + QStringLiteral("SpDetail.db"));
        TLockWaitWindow window;
        bool seen = false;
        QTimer::singleShot(LockWaitShowAfterMs + 300, &window, [&] {
            seen = window.isVisible();
            keepShot(&window, QStringLiteral("lock-wait"));
            window.findChild<QPushButton*>()->click();
        });
        bool locked = false;
        try {
            writeSomething(store.dm);
        } catch (const std::exception& e) {
            locked = isTablesLockedError(e);
        }
        QVERIFY(seen);
        QVERIFY(locked);
        QTRY_VERIFY(!window.isVisible());
        other.db.exec("ROLLBACK");
    }
};

QTEST_MAIN(TestLockWait)
#include "tst_lockwait.moc"
