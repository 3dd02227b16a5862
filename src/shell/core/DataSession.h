#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace brl {

// Whoever works on a data folder holds its session: a clerk from log-on to log-off, a command
// of the command line for its whole run. Only one holder at a time, on this machine or any
// other that shares the folder, so a command and the program never work on the same tables at
// once. A holder that ended without letting go (its process gone) leaves a stale lock that the
// next one takes over.
inline constexpr auto DataSessionLockName = "BRSession.lock";
// Beside the lock, what the holder is doing, for whoever finds the folder taken.
inline constexpr auto DataSessionNoteName = "BRSession.txt";

class DataSession {
public:
    // Takes the session of appDir (ending in '/') for the work described (a line a clerk can
    // read: "the command 'brlmb exchange', started 12/13/2026 02:00:05"). Waits up to waitMs
    // for the current holder to let go; held() tells whether it was taken.
    DataSession(const QString& appDir, const QString& what, int waitMs = 0);
    ~DataSession();
    DataSession(const DataSession&) = delete;
    DataSession& operator=(const DataSession&) = delete;

    bool held() const { return m_held; }
    // When not held: what the holder said it is doing, or a plain description of the holder
    // when it left no note (a process number on a machine).
    const QString& holder() const { return m_holder; }

private:
    QString m_notePath;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
    QString m_holder;
};

// The note of the current holder of appDir's session; empty when the folder is free.
QString dataSessionHolder(const QString& appDir);

} // namespace brl
