#pragma once

#include "host/core/HostExchange.h"

#include <QDialog>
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

// "Qel Host File Transfer": one exchange with the host (HostExchange) per click of "&Transfer
// Invoices". The window shows its files, status and progress and asks its questions; the
// transfers run on a worker (the window paints, Cancel stops them); the table work runs here,
// on the interface thread. An order file waiting for its import is set aside while the window
// is open and always comes back when it closes, joined with a new one if one arrived.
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
    // The exchange itself (HostExchange::run), shown in this window.
    void RunExchange();
    void ShowStatus(const QString& text);

    QString statusText() const;
    QString entryText() const { return m_entryText; }
    // The set-aside order file while one waits to be joined; empty otherwise.
    const QString& setAsideOrderFile() const { return m_exchange.setAsideOrderFile(); }
    bool exchangeRunning() const { return m_running; }

    // The pop-up menu's two commands.
    void editDialUpEntry();
    void newDialUpEntry();

    void done(int result) override;

private:
    bool runStep(ExchangeStep kind, const QString& caption,
                 const std::function<void(const Progress&)>& step);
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
    HostExchange m_exchange;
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

} // namespace brl
