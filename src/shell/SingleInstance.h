#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

namespace brl {

inline constexpr auto SingleInstanceName = "OnlyOneBRLumbraInstance";

// Where one user's copy keeps its lock and listens: both in the user's own runtime folder
// (which no other user can write), named after the base name and the user.
struct SingleInstancePlace {
    QString lockFile;
    QString serverName; // a full socket path
};
SingleInstancePlace singleInstancePlace(const QString& baseName, const QString& runtimeFolder,
                                        const QString& user);
// The place for this process: the runtime folder of the platform (the temporary folder when it
// has none) and the user named by the environment.
SingleInstancePlace currentSingleInstancePlace(const QString& baseName);

// One copy of the program per user. The first copy holds a lock and listens; a later copy
// finds the lock taken, asks the first to come to the front and ends. A lock left by a copy
// that ended without letting go (or naming a process that is now another program) is stale
// and taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name = QLatin1String(SingleInstanceName),
                            QObject* parent = nullptr);

    // True when this is the only copy (it then listens for later copies).
    bool isFirst() const { return m_first; }
    // From a later copy: tell the first copy to come to the front. True when it answered.
    bool activateFirst() const;
    // From a copy that is not the first: why it cannot go on, for the clerk.
    QString situation() const;

    const SingleInstancePlace& place() const { return m_place; }

signals:
    void activationRequested();

private:
    SingleInstancePlace m_place;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    bool m_first = false;
};

// The start-up decision: true when this copy is the first and goes on. Otherwise the first copy
// is asked to come forward; when it cannot be reached the clerk is told why (an error box)
// instead of the program ending without a word. exitCode is what the program then ends with.
bool goOnAsOnlyCopy(const SingleInstance& instance, int& exitCode);

} // namespace brl
