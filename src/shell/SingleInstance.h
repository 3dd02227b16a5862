#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

namespace brl {

inline constexpr auto SingleInstanceName = "OnlyOneBRLumbraInstance";

// One copy of the program per machine and user. The first copy holds a lock and listens; a
// later copy finds the lock taken, asks the first to come to the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name = QLatin1String(SingleInstanceName),
                            QObject* parent = nullptr);

    // True when this is the only copy (it then listens for later copies).
    bool isFirst() const { return m_first; }
    // From a later copy: tell the first copy to come to the front. True when it answered.
    bool activateFirst() const;

signals:
    void activationRequested();

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    bool m_first = false;
};

} // namespace brl
