#pragma once

#include <QString>

#include <mutex>

namespace brl {

// The communication library's own transfer log: one stamped line per connect, listing, fetch
// and send with its outcome. Whatever the host answered is written only after the secret
// (the account's password) has been blotted out and control characters made harmless, so a
// host can neither read the password back into the log nor forge lines in it.
class TCommLog {
public:
    explicit TCommLog(QString fileName);

    const QString& fileName() const { return m_fileName; }

    // Appends one stamped line; a log that cannot be written loses the line, never the
    // transfer. Safe to call from a worker thread.
    void write(const QString& text, const QString& secret = {}) const;

private:
    QString m_fileName;
    mutable std::mutex m_mutex;
};

// The text as it may be logged: the secret replaced by "****", control characters by "?".
QString logSafeText(const QString& text, const QString& secret);

// The log's file: LogsDir + "DComm.log". Its viewer's caption.
QString commLogFile();
inline constexpr auto CommLogTitle = "Communications Log";

} // namespace brl
