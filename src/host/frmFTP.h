#pragma once

#include <QByteArray>
#include <QDialog>
#include <QSet>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;

namespace brl {

class TDM1;

// Where the window keeps "LastDial", the connection entry used last (a per-user setting the
// main window owns).
struct LastDialSetting {
    std::function<QString()> read;
    std::function<void(const QString&)> write;
};

// "Qel Host File Transfer": one exchange with the host per click of "&Transfer Invoices" —
// list the host's files, send the shipments file, apply the status batch left by the last
// exchange, fetch each listed file, join a waiting order file with the new one, update dealers.
// The transfers run on a worker (the window paints, Cancel stops them); the table work runs
// here, on the interface thread. An order file waiting for its import is set aside while the
// window is open and always comes back when it closes, joined with a new one if one arrived.
class TfrmFTP : public QDialog {
    Q_OBJECT
public:
    // Sets a waiting order file aside; throws Error ("Error Getting Temp Filename", or why it
    // cannot be moved) and then the window must not open.
    TfrmFTP(TDM1& dm, QString clerk, LastDialSetting lastDial, QWidget* parent = nullptr);
    ~TfrmFTP() override;

    // "&Transfer Invoices": the exchange with its buttons off meanwhile; an error of the table
    // layer or of a file passes on (after the status line shows it).
    void transfer();
    // The exchange itself, in its fixed order.
    void RunExchange();
    void ShowStatus(const QString& text);

    QString statusText() const;
    QString entryText() const { return m_entryText; }
    // The set-aside order file while one waits to be joined; empty otherwise.
    const QString& setAsideOrderFile() const { return m_setAside; }
    bool exchangeRunning() const { return m_running; }

    // The pop-up menu's two commands.
    void editDialUpEntry();
    void newDialUpEntry();

    void done(int result) override;

private:
    enum class Step { Done, Failed, Cancelled };

    bool ListHostFiles();
    Step SendShipments();
    Step FetchHostFile(const QString& hostName, const QString& localName, bool& received,
                       const QString& shownAs = {});
    // Fetches an order file under a name of its own and joins it after the waiting orders.
    Step FetchOrderFile(const QString& hostName, bool again);
    // Fetches another host file; one not yet processed is never overwritten.
    Step FetchOtherFile(const QString& hostName, const QString& localName, bool again);
    void ListPhonebookEntries();
    void useEntry(const QString& name);
    void properties();
    void finishClosing();
    bool event(QEvent* event) override;

    TDM1& m_dm;
    QString m_clerk;
    LastDialSetting m_lastDialSetting;
    QString m_lastDial;   // as read when the window opened
    QString m_entryText;  // the connection entry the window works with
    QStringList m_entries;
    QString m_setAside;
    QStringList m_problems; // of the running exchange, for the clerk at its end
    QSet<QByteArray> m_ordersReceived; // digests of the order files this window received
    QStringList m_rejectedAtOpen; // oversized host files set aside when the window opened
    QHash<QString, qint64> m_listedSizes; // the sizes the last listing gave, by host name
    bool m_running = false;
    bool m_closeRequested = false;
    bool m_closed = false;

    QListWidget* m_available;
    QListWidget* m_received;
    QProgressBar* m_progress;
    QLabel* m_status;
    QLabel* m_entryLabel;
    QPushButton* m_getAll;
    QPushButton* m_properties;
    QLabel* m_hint;
    QMenu* m_popup;
};

inline constexpr auto FtpCaption = "Qel Host File Transfer";
inline constexpr int FtpHelpContext = 478;

// The local name a host file is kept under: the standard name the host-file routines expect
// when the host's name is one of them in another letter case, otherwise the name itself.
QString standardHostFileName(const QString& hostName);

} // namespace brl
