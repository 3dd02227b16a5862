// One lookup asked for many sets of values at once: the rows of each set, set by set, as the
// statement gives them for that set alone, on the table files and on a server alike.
#include "OpenStore.h"

#include "store/PlainRows.h"
#include "store/QueryEach.h"

#include <QTest>

using namespace brl;
using brl::test::OpenStore;

class TestQueryEach : public QObject {
    Q_OBJECT

private slots:
    void parametersBecomeColumns_data();
    void parametersBecomeColumns();
    void eachSetGetsItsOwnRows();
};

void TestQueryEach::parametersBecomeColumns_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<int>("parameters");
    QTest::newRow("bare, numbered as they come") << "a = ? AND b = ?" << "a = p1 AND b = p2" << 2;
    QTest::newRow("numbered") << "a = ?2 OR b = ?1 OR c = ?2" << "a = p2 OR b = p1 OR c = p2" << 2;
    QTest::newRow("bare after a number follows it") << "a = ?5 AND b = ?" << "a = p5 AND b = p6"
                                                    << 6;
    QTest::newRow("quotes and comments left alone")
        << "x = '?' || 'it''s ?' AND \"we?rd\" = ? -- ?1\n/* ?2 */ AND y = ?"
        << "x = '?' || 'it''s ?' AND \"we?rd\" = p1 -- ?1\n/* ?2 */ AND y = p2" << 2;
    QTest::newRow("none") << "SELECT 1" << "SELECT 1" << 0;
}

void TestQueryEach::parametersBecomeColumns() {
    QFETCH(QString, sql);
    QFETCH(QString, columns);
    QFETCH(int, parameters);
    int found = -1;
    QCOMPARE(parametersAsColumns(sql, QStringLiteral("p"), found), columns);
    QCOMPARE(found, parameters);
}

void TestQueryEach::eachSetGetsItsOwnRows() {
    OpenStore s;
    // Serials with every character an array of values or a lookup could trip on.
    const QStringList serials{QStringLiteral("A\"1"), QStringLiteral("B\\2"),
                              QStringLiteral("C,{3}"), QStringLiteral("D'4"),
                              QStringLiteral("E 5\t"), QStringLiteral("NULL"),
                              QStringLiteral("Fé6")};
    QList<int> ids;
    for (const QString& serial : serials) {
        for (const char* status : {"A", "S"}) {
            DetailRow item;
            item.IvSerial = serial;
            item.IvStat = QLatin1String(status);
            ids << s.dm.postItem(item, QStringLiteral("ANNA"));
        }
    }
    const QString sql = QStringLiteral("SELECT DetailIdCode, IvSerial, IvStat FROM IvDetail "
                                       "WHERE IvSerial = ?1 AND DetailIdCode >= ?2 "
                                       "ORDER BY DetailIdCode DESC LIMIT ?3");
    // Each serial in turn, then a set without rows, a set cut by its own limit, a NULL that
    // matches nothing, and the first set again.
    QList<QVariantList> sets;
    for (const QString& serial : serials)
        sets.append({serial, 0, 5});
    sets.append({QStringLiteral("none"), 0, 5});
    sets.append({serials[2], ids[4], 1});
    sets.append({QVariant(), 0, 5});
    sets.append({serials[0], 0, 5});
    const auto row = [&](qsizetype set, qsizetype serial, const char* status, int id) {
        return QStringLiteral("%1:%2:%3:%4").arg(set).arg(serials[serial], QLatin1String(status)).arg(id);
    };
    QStringList want;
    for (qsizetype k = 0; k < serials.size(); ++k) // within a set, the statement's own order
        want << row(k, k, "S", ids[2 * k + 1]) << row(k, k, "A", ids[2 * k]);
    want << row(serials.size() + 1, 2, "S", ids[5]);
    want << row(serials.size() + 3, 0, "S", ids[1]) << row(serials.size() + 3, 0, "A", ids[0]);

    QueryEach q(s.dm.connection(), sql, sets);
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1:%2:%3:%4")
                    .arg(q.set())
                    .arg(q.text(1), q.text(2))
                    .arg(q.integer(0));
    QCOMPARE(rows, want);

    // No sets: no rows, and nothing asked.
    QueryEach none(s.dm.connection(), sql, {});
    QVERIFY(!none.next());
}

QTEST_GUILESS_MAIN(TestQueryEach)
#include "tst_queryeach.moc"
