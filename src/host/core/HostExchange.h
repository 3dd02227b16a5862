#pragma once

#include "toolkit/core/Progress.h"
#include "toolkit/core/WorkingDirs.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace brl {

class TDM1;

// What kind of step of an exchange the runner is given, so that it can show it its own way.
enum class ExchangeStep {
    Transfer, // listing, sending, fetching: may run off the interface thread; touches no table
    Tables,   // the status batch: on the interface thread, with its progress
    Quick,    // a short file or table step (recovery, joins, the address file)
};

// How an exchange reaches whoever runs it: the transfer window, or a command line without a
// display. Every member may be left empty: no status, no question (a file not yet processed is
// then kept and the new one left on the host), steps run directly and never cancelled.
struct ExchangeCallbacks {
    std::function<void(const QString& text)> status;
    // The replace question ("File ... exists!\rDo you want to replace it?"); true replaces
    // (the earlier file is kept aside first).
    std::function<bool(const QString& question)> askReplace;
    // A failure the clerk must see at once (no host, an unreadable listing, "Send Failure").
    std::function<void(const QString& text)> error;
    // The end of an exchange that did not all go through.
    std::function<void(const QString& text)> warning;
    // Runs one step with its progress; false when the clerk cancelled it (the step threw
    // Cancelled). Without a runner the step runs here with a progress that never stops it.
    std::function<bool(ExchangeStep kind, const QString& caption,
                       const std::function<void(const Progress& progress)>& step)>
        run;
    // The files the host lists, in the order they are fetched.
    std::function<void(const QStringList& files)> listed;
    // A listed file dealt with (received or not); `received` is how the clerk reads its name,
    // empty when it did not arrive.
    std::function<void(const QString& hostName, const QString& received)> fileDone;
};

// One host exchange in its fixed order: list the host's files, send the shipments file, apply
// the status batch left by the last exchange, fetch each listed file, join a waiting order file
// with the new one, update dealers. Error policy: a failed listing or no connection stops the
// exchange; a failed send or fetch is a problem named at the end and the exchange goes on; an
// error of the tables or of a file passes on as an exception.
//
// The order file waiting for its import is set aside by open() and always comes back with
// close() (also from the destructor), joined with a new one if one arrived.
class HostExchange {
public:
    // Busy: another workstation on the same server is exchanging; nothing was touched.
    enum class Result { Complete, WithProblems, Stopped, Busy, Cancelled };

    HostExchange(TDM1& dm, QString clerk, WorkingDirs dirs);
    ~HostExchange();
    HostExchange(const HostExchange&) = delete;
    HostExchange& operator=(const HostExchange&) = delete;

    // Finishes work a process cut off, sets oversized host files aside and then sets the
    // waiting order file aside (throws Error when it cannot: then no exchange may run). The
    // texts of what was finished, for the status line.
    QStringList open();
    // One exchange. Its problems are problems() afterwards. On a database server it holds the
    // exchange lock (store/ExchangeLock.h) throughout: while another workstation exchanges,
    // the clerk is told who and where (status and error) and it stops before anything starts.
    Result run(const ExchangeCallbacks& callbacks);
    // Brings the waiting orders back (joined with new ones); throws Error when that fails, the
    // set-aside file then kept where it is, never deleted.
    void close();

    // The set-aside order file while one waits to be joined; empty otherwise.
    const QString& setAsideOrderFile() const { return m_setAside; }
    const QStringList& problems() const { return m_problems; }

private:
    enum class Step { Done, Failed, Cancelled };

    bool runStep(ExchangeStep kind, const QString& caption,
                 const std::function<void(const Progress&)>& step);
    void tell(const QString& text);
    bool listHostFiles(QStringList& files);
    Step sendShipments();
    Step fetchHostFile(const QString& hostName, const QString& localName, bool& received);
    Step fetchOrderFile(const QString& hostName, bool again, QString& shown);
    Step fetchOtherFile(const QString& hostName, const QString& localName, bool again,
                        QString& shown);

    TDM1& m_dm;
    QString m_clerk;
    WorkingDirs m_dirs;
    const ExchangeCallbacks* m_callbacks = nullptr; // while run() runs
    QString m_setAside;
    QStringList m_problems;                 // of the last exchange
    QStringList m_rejectedAtOpen;           // oversized host files set aside by open()
    QSet<QByteArray> m_ordersReceived;      // digests of the order files received so far
    QHash<QString, qint64> m_listedSizes;   // the sizes the last listing gave, by host name
    bool m_opened = false;
};

// The local name a host file is kept under: the standard name the host-file routines expect
// when the host's name is one of them in another letter case, otherwise the name itself.
QString standardHostFileName(const QString& hostName);

} // namespace brl
