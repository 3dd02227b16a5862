#include "store/ExchangeLock.h"

#include "store/Query.h"

#include <QSysInfo>

namespace brl {

namespace {

// The program's own key among the server's advisory locks (the letters "BRXC"): below 2^31,
// so the server keeps it as class 0 and object this number.
constexpr qint64 ExchangeLockKey = 0x42525843;

// The connection's name while it holds the lock: the server keeps at most 63 plain
// characters, ample for a clerk id and a machine name.
constexpr auto NamePrefix = "brlmb exchange: ";

QString plainAscii(const QString& text) {
    QString out;
    for (const QChar c : text)
        out += (c.unicode() >= 0x20 && c.unicode() < 0x7f) ? c : QLatin1Char('?');
    return out;
}

void setConnectionName(Connection& connection, const QString& name) {
    Query q(connection, QStringLiteral("SELECT set_config('application_name', ?, false)"));
    q.bindText(1, name);
    q.next();
}

} // namespace

QString ExchangeBusyText(const ExchangeLock::Holder& holder) {
    const QString who = holder.clerk.isEmpty() ? QStringLiteral("Another clerk")
                                               : QStringLiteral("Clerk ") + holder.clerk;
    const QString where =
        holder.workstation.isEmpty() ? QStringLiteral("another workstation") : holder.workstation;
    return QStringLiteral("%1 is exchanging with the host on %2.\n\nTransfer again when that "
                          "exchange has finished; nothing was sent or received.")
        .arg(who, where);
}

ExchangeLock::ExchangeLock(Connection& connection, const QString& clerk)
    : m_connection(connection) {
    if (!connection.onServer())
        return;
    Query take(connection, QStringLiteral("SELECT pg_try_advisory_lock(?)"));
    take.bind(1, ExchangeLockKey);
    if (!take.next() || take.integer(0) == 0) {
        throw ExchangeBusy(ExchangeBusyText(holder(connection)));
    }
    m_held = true;
    // "CLERK@MACHINE": a clerk id has no "@".
    const QString who = (clerk.isEmpty() ? QStringLiteral("BRLMB") : clerk) + QLatin1Char('@') +
                        QSysInfo::machineHostName();
    try {
        setConnectionName(connection, plainAscii(QLatin1String(NamePrefix) + who).left(63));
    } catch (...) {
        // The lock without its name still keeps the others out; they are told "another
        // workstation".
    }
}

ExchangeLock::~ExchangeLock() {
    if (!m_held)
        return;
    try {
        setConnectionName(m_connection, QStringLiteral("brlmb"));
        Query release(m_connection, QStringLiteral("SELECT pg_advisory_unlock(?)"));
        release.bind(1, ExchangeLockKey);
        release.next();
    } catch (...) {
        // A connection that failed has ended on the server, and the lock with it.
    }
}

ExchangeLock::Holder ExchangeLock::holder(Connection& connection) {
    if (!connection.onServer())
        return {};
    // Every connection's name is visible to every account; the lock's holder is the process
    // that was granted it.
    Query q(connection, QStringLiteral("SELECT a.application_name FROM pg_locks l "
                                       "JOIN pg_stat_activity a ON a.pid = l.pid "
                                       "WHERE l.locktype = 'advisory' AND l.granted "
                                       "AND l.classid = 0 AND l.objid = ? AND l.objsubid = 1 "
                                       "AND l.database = (SELECT oid FROM pg_database "
                                       "WHERE datname = current_database())"));
    q.bind(1, ExchangeLockKey);
    if (!q.next())
        return {};
    const QString name = q.text(0);
    if (!name.startsWith(QLatin1String(NamePrefix)))
        return {};
    const QString who = name.mid(static_cast<qsizetype>(qstrlen(NamePrefix)));
    const qsizetype at = who.indexOf(QLatin1Char('@'));
    if (at < 0)
        return {};
    return {who.left(at), who.mid(at + 1)};
}

} // namespace brl
