#pragma once

#include "store/Rows.h"
#include "store/ServerTables.h"
#include "store/TableFiles.h"
#include "toolkit/core/Error.h"
#include "toolkit/core/Progress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace brl {

class Connection;
struct TableDef;

// One item's status change. The item is claimed from the status it was read in (`from`): when
// another workstation changed it meanwhile, no row matches and the whole change fails with
// ItemsChangedMeanwhile. An empty `from` takes the item in whatever status it is.
struct StatusChange {
    int detailId = 0;
    QString from;
    QString to;
    int dealerId = 0;           // the history row's dealer (and the item's, with `group`)
    std::optional<int> group;   // moves the item to this group and to `dealerId` as well
    QDate assignDate;           // written when valid; otherwise the stored one stays
    QDate issueDate;            // written when valid; otherwise the stored one stays
};

class ItemPoster;
class TDM1;

// Status changes one by one inside the caller's transaction, as changeItemStatuses writes
// them, keeping its statements and its moment from one call to the next: the host's status
// batch changes a few items per record over thousands of records, all one post.
class ItemStatusChanger {
public:
    ItemStatusChanger(TDM1& dm, const QString& clerk);
    ~ItemStatusChanger();
    ItemStatusChanger(const ItemStatusChanger&) = delete;
    ItemStatusChanger& operator=(const ItemStatusChanger&) = delete;

    // On a database server the changes are sent many at a time: they are written, and
    // checked, by flush() at the latest; until then they are not in the tables.
    void change(const StatusChange& change);
    // Writes the changes given so far; throws as change() would have (ItemsChangedMeanwhile,
    // an item not on file). The caller's transaction undoes everything then.
    void flush();

private:
    std::unique_ptr<ItemPoster> m_poster;
};

// The message of a claim that found its item changed by another workstation: the routine is
// undone whole and may be run again.
Error ItemsChangedMeanwhile(int detailId);
// The message of an item that is not on file.
Error ItemNotFound(int detailId);

// Every write routine of the store, and every core routine built on it, stays correct when
// another workstation runs the same routine at the same moment under serializable isolation
// with retry: counts change by deltas in SQL (IvAvailable = IvAvailable - n) or are recounted
// by one statement, posts of rows on file write only the columns they change, and an item is
// claimed by the statement that changes it, guarded by the status it was read in, with the
// number of rows changed checked (ItemsChangedMeanwhile). Nothing is read first and written
// back later as a whole row.

// The data module: the eleven tables on one connection while a clerk is logged on, and the
// posts with their rules (the reads and plain posts of each subsystem live in its query files,
// on connection()):
// - a range (IvMaster), group (IvGroups) or item (IvDetail) posted through postBatch,
//   postGroup, postItem or postItems is stamped: IvModDate := today, IvClerk := the clerk
//   given, whatever the row carried;
// - every item posted that way also appends a history row (old status from the item's latest
//   history row, new status, ActionFor of the two, the time and the clerk), in the same
//   transaction as the item.
// The ...WithoutRules posts write a row as it is, with neither stamp nor history: the packing
// list marking groups printed and the DMV return list moving items to their final status use
// them. Other tables carry no rules.
//
// Table files: see TableFiles.h (one connection, every file attached under its table name).
class TDM1 {
public:
    // Points the module at its two folders (each ending in '/'); no table is opened.
    TDM1(QString appDir, QString tablesDir);
    ~TDM1();
    TDM1(const TDM1&) = delete;
    TDM1& operator=(const TDM1&) = delete;

    // The table files of both folders that are missing now, full paths in the order of
    // opening. A file whose name differs only in letter case counts as there. Throws Error
    // naming the file when it cannot be looked for (an input/output error, a folder that
    // cannot be read, a link to a drive not connected). The log-on asks before it lets the
    // opens create some of the files while others are there.
    QStringList missingTableFiles() const;

    // Puts the tables on a database server (a URL such as
    // "postgresql://clerk@server:5432/brl?sslmode=require") in place of the table files of the
    // two folders, before any table is opened. The opens below then connect, make the tables
    // the server lacks and open them; a table file is neither looked for nor made, and no
    // table is missing. The password in the URL appears in no message.
    void useServer(const QString& url);
    bool onServer() const { return m_server != nullptr; }

    // Agency, dealer, contact and DMV tables in AppDir, in this order: a missing file is
    // created empty (under a name of its own, moved into place only while the place is free;
    // its row numbers start above every id the other tables refer to), an existing one is used
    // as it is, then the table is opened. Stops at the first table that cannot be created and
    // returns false, creating and opening none of the rest; the failed creation leaves nothing
    // behind. An error while opening an existing file (unreachable, read-only, damaged beyond
    // reading, locked, an index missing) is thrown; the tables this call opened are closed
    // again first. At the first open of the day, and after a session that ended in the middle
    // of a change, every page of each table is checked: a damaged table is opened for reading
    // only (damagedFiles), and every write into it fails naming the file.
    bool OpenProfileTables();
    // The same for templates, ranges, groups, items, shipping detail, history and orders in
    // TablesDir.
    bool OpenInventoryTables();
    void CloseProfileTables();
    void CloseInventoryTables();

    bool profileTablesOpen() const;
    bool inventoryTablesOpen() const;
    bool isOpen(const QString& table) const;
    // Files created by the last OpenProfileTables / OpenInventoryTables, and the reason the
    // last creation failed (no box is shown for it; the caller decides).
    // On a server: the tables the last open made there, and never a failure.
    const QStringList& createdFiles() const;
    const QString& creationError() const { return m_files.creationError(); }
    // Open tables whose file was found damaged (full paths): log off and repair them with
    // Table Maintenance. None on a server.
    QStringList damagedFiles() const;

    // The connection, for the query files of the subsystems; throws while no table is open.
    Connection& connection();

    // --- templates (no rules) ---
    QList<TemplateRow> templates(); // by description
    std::optional<TemplateRow> templateRow(int templateId);
    int postTemplate(TemplateRow& row);
    void deleteTemplate(int templateId);

    // --- ranges: stamp ---
    std::optional<MasterRow> batch(int masterId);
    // Inserts a new range, or writes every field of one on file (stamped). Routines that change
    // ranges on file use the calls below, which write only what changes.
    int postBatch(MasterRow& row, const QString& clerk);
    // IvAvailable += delta, stamped; Error when the range is not on file.
    void changeBatchAvailable(int masterId, int delta, const QString& clerk);
    // IvAvailable -= n while the range still holds n (a "Quantities Only" range, whose count
    // is all there is), stamped; false when it holds fewer now.
    bool takeFromBatch(int masterId, int n, const QString& clerk);
    // IvAvailable := the range's items in "A", in one statement, stamped; the new count.
    int recountBatch(int masterId, const QString& clerk);
    void deleteBatch(int masterId);

    // --- groups: stamp ---
    std::optional<GroupRow> group(int groupId);
    // Inserts a new group, or writes every field of one on file (stamped). Routines that change
    // groups on file use the calls below, which write only what changes.
    int postGroup(GroupRow& row, const QString& clerk);
    // IvAvailable += delta and, when given, IvStat := status; stamped. Error when the group is
    // not on file.
    void changeGroup(int groupId, int availableDelta, const std::optional<QString>& status,
                     const QString& clerk);
    // IvAvailable := the group's items in "S", in one statement, stamped; the new count.
    int recountGroup(int groupId, const QString& clerk);
    int postGroupWithoutRules(GroupRow& row);

    // --- items: stamp and history ---
    std::optional<DetailRow> item(int detailId);
    int postItem(DetailRow& row, const QString& clerk);
    // Many items in one transaction (receiving, assignment, status changes); keys are filled
    // into the rows. `progress` hears every thousand items; answering false undoes the whole
    // post and throws Cancelled. When the post fails or is cancelled the rows keep the keys
    // they came with.
    void postItems(QList<DetailRow>& rows, const QString& clerk, const Progress& progress = {});
    // Items on file whose status alone changed (status changes of the vault and dealer lists,
    // the host's status batch): writes IvStat with the stamp and the history row, and
    // IvIssueDate when the row carries a valid one, and leaves every other field as stored,
    // which spares the item's indexes. Same transaction, progress and cancel as postItems.
    void postItemStatuses(QList<DetailRow>& rows, const QString& clerk,
                          const Progress& progress = {});
    // Items' status changes (StatusChange), each with its stamp and history row, writing only
    // the columns the change names. Same transaction, progress and cancel as postItems; a
    // claim that finds its item changed meanwhile throws ItemsChangedMeanwhile and undoes all.
    void changeItemStatuses(const QList<StatusChange>& changes, const QString& clerk,
                            const Progress& progress = {});
    int postItemWithoutRules(DetailRow& row);
    // The DMV return list's move of an item on file to its final status: writes IvStat alone,
    // with neither stamp nor history row, and leaves every other field (and index) as stored.
    // False when no item has that id. The caller holds the transaction.
    bool postItemStatusWithoutRules(int detailId, const QString& status);

    // The dealer's name for a dealer id given as text; "Vault" for an empty id or an id no
    // dealer has.
    QString GetDealerName(const QString& dealerId);

private:
    template <class Post>
    void postEachItem(QList<DetailRow>& rows, const QString& clerk, const Progress& progress,
                      Post post);
    void stamp(QDate& modDate, QString& clerkField, const QString& clerk) const;

    TableFiles m_files; // opening, creating and closing the table files (TableFiles.cpp)
    std::unique_ptr<ServerTables> m_server; // the tables on a server, in place of m_files
};

} // namespace brl
