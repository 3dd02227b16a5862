// The core's routines without any window: folders that cannot be made, logs that roll over and
// are read from their tail. Nothing here may show a box; the program links no widgets at all.
#include "toolkit/core/AutoLog.h"
#include "toolkit/core/FileOps.h"
#include "toolkit/core/Log.h"
#include "toolkit/core/WorkingDirs.h"
#include "toolkit/core/LogFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace brl;

namespace {

// A fresh data folder with its four subfolders; the program-wide folders point there.
class CoreFolder {
public:
    CoreFolder() {
        QVERIFY2(m_root.isValid(), "no temporary folder");
        setWorkingDirs(
            workingDirsFor(m_root.filePath(QStringLiteral("app")), m_root.path(), m_root.path()));
        for (const QString& folder :
             {dirs().TablesDir, dirs().ArchiveDir, dirs().ReportsDir, dirs().LogsDir})
            QDir().mkpath(folder);
    }
    const WorkingDirs& dirs() const { return workingDirs(); }
    QString path(const QString& relative) const { return m_root.filePath(relative); }

private:
    QTemporaryDir m_root;
};

void writeBytes(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A log of numbered lines, just at the given size.
QByteArray numberedLines(qint64 size) {
    QByteArray bytes;
    bytes.reserve(size + 64);
    for (int n = 0; bytes.size() < size; ++n)
        bytes += "03/15/2005 2:07:09 PM \"line " + QByteArray::number(n) + "\"\r\n";
    bytes.truncate(size);
    return bytes;
}

} // namespace

class TestCoreOnly : public QObject {
    Q_OBJECT

private slots:
    void unmakeableFolderGivesItsTextWithoutABox();
    void startUpStopsAtTheFirstFolderThatCannotBeMade();
    void errorLogRollsOverAtItsSize();
    void shipmentsFileNeverRollsOver();
    void keptOpenLogRollsOverAndTellsItsFailure();
    void tailOfABigLogStartsAtAWholeLine();
};

void TestCoreOnly::unmakeableFolderGivesItsTextWithoutABox() {
    const CoreFolder folder;
    writeBytes(folder.path("blocker"), "a file where a folder should go");
    const Outcome under = EnsureDirectory(folder.path("blocker/LOGS/"));
    QVERIFY(!under);
    QVERIFY2(under.failure.startsWith("Unable to create directory " + folder.path("blocker/LOGS/") +
                                      " "),
             qPrintable(under.failure));
    QVERIFY(under.failure.size() >
            QString("Unable to create directory " + folder.path("blocker/LOGS/") + " ").size());
    // A plain file standing where the folder should be is a failure too, never silent.
    const Outcome onFile = EnsureDirectory(folder.path("blocker"));
    QVERIFY(!onFile);
    QVERIFY(onFile.failure.startsWith("Unable to create directory " + folder.path("blocker")));

    const Outcome existing = EnsureDirectory(folder.dirs().TablesDir);
    QVERIFY(existing);
    QVERIFY(existing.failure.isEmpty());
    const Outcome made = EnsureDirectory(folder.path("new/deep/folder/"));
    QVERIFY(made);
    QVERIFY(QFileInfo(folder.path("new/deep/folder")).isDir());
}

void TestCoreOnly::startUpStopsAtTheFirstFolderThatCannotBeMade() {
    QTemporaryDir root;
    writeBytes(root.filePath("app"), "the data folder is a file");
    const QByteArray old = qgetenv(AppDirVariable);
    qputenv(AppDirVariable, root.filePath("app").toLocal8Bit());
    const Outcome started = InitWorkingDirs();
    qputenv(AppDirVariable, old);
    QVERIFY(!started);
    QVERIFY2(started.failure.startsWith("Unable to create directory " + root.filePath("app") +
                                        "/TABLES/ "),
             qPrintable(started.failure));
}

void TestCoreOnly::errorLogRollsOverAtItsSize() {
    const CoreFolder folder;
    const QString log = folder.dirs().LogsDir + "Error.log";
    const QString older = folder.dirs().LogsDir + "Error.log.1";
    const QByteArray full = numberedLines(LogRollOverSize);
    writeBytes(log, full);
    writeBytes(older, "the generation before");

    const TAutoLog errorLog(QStringLiteral("Error.log"), folder.dirs().LogsDir);
    errorLog.AppendLogLine(QStringLiteral("\"after the roll-over\""));
    // The full log became the older generation whole; the new line starts a fresh file.
    QCOMPARE(readBytes(older), full);
    const QByteArray fresh = readBytes(log);
    QVERIFY(fresh.endsWith(" \"after the roll-over\"\r\n"));
    QCOMPARE(fresh.count('\n'), 1);

    // Below the size nothing moves.
    errorLog.AppendLogLine(QStringLiteral("\"second\""));
    QCOMPARE(readBytes(log).count('\n'), 2);
    QCOMPARE(QFileInfo(older).size(), LogRollOverSize);
}

void TestCoreOnly::shipmentsFileNeverRollsOver() {
    const CoreFolder folder;
    const QString shipments = folder.dirs().ReportsDir + "BRINVShip";
    writeBytes(shipments, QByteArray(LogRollOverSize + 10, 'R'));
    const TAutoLog ship(QStringLiteral("BRINVShip"), folder.dirs().ReportsDir, false);
    ship.AppendLogLine(QStringLiteral("RECORD"));
    QCOMPARE(QFileInfo(shipments).size(), LogRollOverSize + 10 + 8);
    QVERIFY(!QFile::exists(shipments + ".1"));
}

void TestCoreOnly::keptOpenLogRollsOverAndTellsItsFailure() {
    const CoreFolder folder;
    const QString restore = logFileFor(LogKind::Restore);
    writeBytes(restore, numberedLines(LogRollOverSize + 100));
    TLog log;
    QVERIFY(log.OpenLog(LogKind::Restore));
    const Outcome second = log.OpenLog(LogKind::Error);
    QVERIFY(!second);
    QVERIFY(second.failure.isEmpty()); // already open: refused, nothing to tell
    log.WriteLogLine(QStringLiteral("Restore started"));
    log.CloseLog();
    QCOMPARE(readBytes(restore), QByteArray("Restore started\r\n"));
    QCOMPARE(QFileInfo(olderLogGeneration(restore)).size(), LogRollOverSize + 100);

    QVERIFY(QDir(folder.dirs().LogsDir).removeRecursively());
    const Outcome missing = log.OpenLog(LogKind::Restore);
    QVERIFY(!missing);
    QCOMPARE(missing.failure, QStringLiteral("Can't Create/Open Log File"));
}

void TestCoreOnly::tailOfABigLogStartsAtAWholeLine() {
    const CoreFolder folder;
    const QString log = folder.dirs().LogsDir + "Error.log";
    const QByteArray bytes = numberedLines(3 * LogViewTailSize + 12345);
    writeBytes(log, bytes);
    const LogTail tail = readLogTail(log);
    QVERIFY(tail.skippedBytes > 2 * LogViewTailSize);
    const QByteArray shown = tail.text.toLocal8Bit();
    QVERIFY(shown.size() <= LogViewTailSize);
    QCOMPARE(tail.skippedBytes + shown.size(), qint64(bytes.size()));
    QVERIFY(shown.startsWith("03/15/2005 "));             // a whole first line
    QVERIFY(bytes.mid(tail.skippedBytes - 1, 1) == "\n"); // cut just after a line break
    QVERIFY(bytes.endsWith(shown.right(200)));

    writeBytes(log, "short\r\n");
    const LogTail whole = readLogTail(log);
    QCOMPARE(whole.skippedBytes, 0);
    QCOMPARE(whole.text, QStringLiteral("short\r\n"));
    QCOMPARE(readLogTail(folder.path("missing.log")).text, QString());
}

QTEST_GUILESS_MAIN(TestCoreOnly)
#include "tst_coreonly.moc"
