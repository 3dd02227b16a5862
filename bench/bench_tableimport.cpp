// Importing an agency's Paradox tables (ImportTables: header checks, layout match, code-page
// text, value checks, the inserts in one transaction, numbering and the cross-checks) beside
// reading the same files with pxlib alone (PX_retrieve_record, text recoded by pxlib) and plain
// SQLite inserting the same rows into the same tables in one transaction, in the same run:
// 1,000,000 items in 1,000 batches, each item with one history row, 10,000 dealer groups.
//   bench_tableimport [--items N]
#include "BenchClock.h"
#include "ParadoxWriter.h"

#include "maintenance/core/TableImport.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}
#include <sqlite3.h>

#include <cstdio>
#include <map>

using namespace brl;
using brl::bench::msOf;

namespace {

// Items per IvMaster batch; the number of batches is items divided by this, rounded up.
constexpr int BatchSize = 1000;
// With the first tenth of each batch at dealers, each batch holds BatchSize/10/GroupSize = 10
// groups.
constexpr int GroupSize = 10;
constexpr int Dealers = 100;

// Wraps a value as a 64-bit integer QVariant for the row lists below.
QVariant n(qint64 v) { return QVariant(v); }

// Tables in TableFolder::App go straight into dir; all other tables go under dir/TABLES/.
QString pathOf(const QString& dir, const TableDef& t) {
    return dir + (t.folder == TableFolder::App ? QStringLiteral("/") : QStringLiteral("/TABLES/")) +
           t.fileName;
}

// The eleven Paradox tables of an agency with `items` items and their history; the large
// tables are made row by row.
void writeAgency(const QString& dir, int items) {
    QDir().mkpath(dir + QStringLiteral("/TABLES"));
    const QDate day(2004, 3, 15);
    std::map<QString, std::vector<QVariantList>> rows;
    // Rows of the small tables, keyed by file name; an empty {} is a null value.
    rows["BRAgency.db"] = {{n(1), {}, "00042", {}, n(7), "Brastia Plates", "1 Main St", {},
                            "Lumbra", "BR", "12345", "Ana Ruiz", "555-0100", {}, {}}};
    for (int d = 1; d <= Dealers; ++d)
        rows["BRDealer.db"].push_back({n(d), QStringLiteral("CMF%1").arg(d), {}, n(1), day,
                                       QStringLiteral("Müller's \"%1\" Motors").arg(d), "1 Rd", {},
                                       "Lumbra", "Norte", "BR", "12345", {}, {}, {}, {}, {},
                                       "555-0199", {}, "AG1", "R1", "S1"});
    rows["BRContct.db"] = {{n(1), n(1), "José", "Manager", {}, {}, {}, {}}};
    rows["BRDMV.db"] = {{n(1), "DMV Central", {}, {}, {}, {}, {}, {}}};
    rows["IvTplate.db"] = {{n(1), "Passenger Plate", "D", "PL", "PP", n(7), "AAA000", "ZZZ999"}};
    // Rounds up: 1,000,500 items give 1,001 batches.
    const int batches = (items + BatchSize - 1) / BatchSize;
    for (int b = 1; b <= batches; ++b)
        rows["IvMaster.db"].push_back({n(b), n(1), n(1), "A", "B", n(BatchSize), n(BatchSize * 9 / 10),
                                       day, day, "CLERK1", n(7), {}});
    // The first tenth of every batch is at dealers, in groups of GroupSize.
    const auto atDealer = [](qint64 i) { return i % BatchSize < BatchSize / 10; };
    // Item i maps to group (batch × 10) + (position in batch / 10) + 1; for item 2057 this is 2×10
    // + 57/10 + 1 = 26.
    const auto groupOf = [](qint64 i) { return (i / BatchSize) * (BatchSize / 10 / GroupSize) + i % BatchSize / GroupSize + 1; };
    // 1,000 batches give 10,000 groups.
    const qint64 groups = qint64(batches) * (BatchSize / 10 / GroupSize);
    // Every table in tableDefs is written: the three large ones from a per-row callback, the rest
    // from the rows map.
    for (const TableDef& t : tableDefs()) {
        const auto columns = test::paradoxColumnsOf(t);
        if (t.fileName == QLatin1String("IvDetail.db"))
            test::writeParadoxTable(pathOf(dir, t), columns, items, [&](qint64 i) {
                const bool dealer = atDealer(i);
                // A dealer item's dealer is groupOf(i) % Dealers + 1, which matches the IvGroups
                // row with id g+1, whose dealer is (g+1) % Dealers + 1; items not at a dealer have
                // null group and dealer and status A.
                return QVariantList{n(i + 1), n(i / BatchSize + 1), dealer ? n(groupOf(i)) : QVariant(),
                                    dealer ? n(groupOf(i) % Dealers + 1) : QVariant(),
                                    QStringLiteral("S%1").arg(i + 1, 7, 10, QLatin1Char('0')),
                                    dealer ? "S" : "A", {}, {}, {}, day,
                                    dealer ? QVariant(day) : QVariant(), {}, day, "CLERK1"};
            });
        else if (t.fileName == QLatin1String("IvGroups.db"))
            test::writeParadoxTable(pathOf(dir, t), columns, groups, [&](qint64 g) {
                // First item index of group g: for g = 25 this is 2×1000 + 5×10 = 2050, and
                // groupOf(2050) = 26 = g+1, so groups and items agree.
                const qint64 first = g / (BatchSize / 10 / GroupSize) * BatchSize +
                                     g % (BatchSize / 10 / GroupSize) * GroupSize;
                return QVariantList{n(g + 1), n(first / BatchSize + 1), n((g + 1) % Dealers + 1), "S",
                                    "Passenger Plate", n(7), "A", "B", n(GroupSize), n(GroupSize),
                                    day, day, true, day, "CLERK1", {}};
            });
        else if (t.fileName == QLatin1String("IvHistry.db"))
            test::writeParadoxTable(pathOf(dir, t), columns, items, [&](qint64 i) {
                // One history row per item, with id and item id both i+1.
                return QVariantList{n(i + 1), n(i + 1), {}, {}, "A", "R",
                                    QDateTime(day, QTime(9, 30)), "CLERK1"};
            });
        else
            test::writeParadoxTable(pathOf(dir, t), columns, rows[t.fileName]);
    }
}

// pxlib alone reading every record, plain SQLite inserting it.
qint64 plainImport(const QString& source, sqlite3* db) {
    qint64 rows = 0;
    // No return code is checked here or for the prepare, step and commit calls below.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const TableDef& t : tableDefs()) {
        const QString path = pathOf(source, t);
        pxdoc_t* doc = PX_new();
        FILE* fp = std::fopen(QFile::encodeName(path).constData(), "rb");
        PX_open_fp(doc, fp);
        // Alpha values come back already recoded to UTF-8 by pxlib.
        PX_set_targetencoding(doc, "UTF-8");
        QStringList names, marks;
        // Column names come from t.fields, but values are bound by Paradox field position c+1, so
        // each file's fields must match t.fields in order and count.
        for (const FieldDef& f : t.fields) {
            names << f.name;
            marks << QStringLiteral("?");
        }
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(t.tableName(), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                                   .toUtf8();
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
        const int count = PX_get_num_records(doc);
        const int fields = PX_get_num_fields(doc);
        // Large enough for "YYYY-MM-DD HH:MM:SS" (19 characters) plus the terminator.
        char text[32];
        for (int r = 0; r < count; ++r) {
            // Each value, each Alpha string and the array itself are freed below with the
            // document's own free function.
            pxval_t** values = PX_retrieve_record(doc, r);
            for (int c = 0; c < fields; ++c) {
                const pxval_t* v = values[c];
                if (v->isnull) {
                    sqlite3_bind_null(insert, c + 1);
                } else if (v->type == pxfAlpha) {
                    sqlite3_bind_text(insert, c + 1, v->value.str.val, -1, SQLITE_TRANSIENT);
                } else if (v->type == pxfDate) {
                    int y, m, d;
                    PX_SdnToGregorian(v->value.lval + 1721425, &y, &m, &d);
                    // Dates are bound as ISO text, YYYY-MM-DD.
                    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
                    sqlite3_bind_text(insert, c + 1, text, -1, SQLITE_TRANSIENT);
                } else if (v->type == pxfTimestamp) {
                    // The timestamp is treated as milliseconds: whole days go to the date, and the
                    // remainder gives the time of day; a remainder of 34,200,000 gives 09:30:00.
                    const long long ms = static_cast<long long>(v->value.dval);
                    int y, m, d;
                    PX_SdnToGregorian(static_cast<long>(ms / 86400000) + 1721425, &y, &m, &d);
                    const long long s = ms % 86400000 / 1000;
                    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02lld:%02lld:%02lld", y, m, d,
                                  s / 3600, s / 60 % 60, s % 60);
                    sqlite3_bind_text(insert, c + 1, text, -1, SQLITE_TRANSIENT);
                } else {
                    // Every other field type is bound from lval as a 64-bit integer.
                    sqlite3_bind_int64(insert, c + 1, v->value.lval);
                }
                if (v->type == pxfAlpha && v->value.str.val)
                    doc->free(doc, v->value.str.val);
                doc->free(doc, values[c]);
            }
            doc->free(doc, values);
            // The row is counted whether or not the step succeeded.
            sqlite3_step(insert);
            sqlite3_reset(insert);
            ++rows;
        }
        sqlite3_finalize(insert);
        PX_close(doc);
        PX_delete(doc);
        std::fclose(fp);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    brl::bench::startAsTheProgramDoes();
    QCoreApplication app(argc, argv);
    // Defaults to 1,000,000 items; --items N overrides this, and text that is not a number gives
    // 0.
    int items = 1000000;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--items")
            items = QByteArray(argv[i + 1]).toInt();

    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("agency"));
    const auto made = msOf([&] { writeAgency(source, items); });
    std::printf("Paradox files with %d items and their history written in %.0f ms\n", items,
                made.wall);

    // Each side gets its own fresh application folder and TDM1, so both import into empty tables.
    const auto folder = [&](const QString& name) {
        const QString app = root.filePath(name) + QLatin1Char('/');
        QDir().mkpath(app + QStringLiteral("TABLES"));
        return std::make_unique<TDM1>(app, app + QStringLiteral("TABLES/"));
    };
    auto plainDm = folder(QStringLiteral("plain"));
    auto importDm = folder(QStringLiteral("import"));
    if (!plainDm->OpenProfileTables() || !plainDm->OpenInventoryTables() ||
        !importDm->OpenProfileTables() || !importDm->OpenInventoryTables()) {
        std::fprintf(stderr, "tables do not open\n");
        return 1;
    }

    qint64 plainRows = 0;
    // The plain import uses the raw sqlite3 handle of plainDm's connection.
    const auto plain = msOf([&] { plainRows = plainImport(source, plainDm->connection().database().getHandle()); });
    ImportResult result;
    const auto imported = msOf([&] {
        result = ImportTables(source, *importDm, ImportBackup{});
    });
    qint64 written = 0;
    // The import's row count is the sum over its tables, so it can be compared with the plain
    // count.
    for (const ImportTableCount& t : result.tables)
        written += t.written;
    std::printf("pxlib + plain SQLite: %lld rows in %.0f ms (cpu %.0f ms)\n",
                static_cast<long long>(plainRows), plain.wall, plain.cpu);
    std::printf("ImportTables:         %lld rows in %.0f ms (cpu %.0f ms), checks included\n",
                static_cast<long long>(written), imported.wall, imported.cpu);
    bench::printRatio("table-import", imported, plain);
    // Exits with 1 unless the two row counts agree and the import committed.
    return written == plainRows && result.committed ? 0 : 1;
}
