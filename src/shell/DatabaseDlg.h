#pragma once

#include "shell/core/DatabaseSetting.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brl {

class TQelRegistry;

// "Database": where this workstation keeps the agency's tables, the data folder or a database
// server shared by several workstations. Test connects with what is typed and tells what the
// server holds; OK checks the values, saves the setting in the machine's settings and a typed
// password in the desktop's secret store (never in a file). The caller tells when the new
// setting is used (the main window: from the next log-on).
class TfrmDatabase : public QDialog {
    Q_OBJECT
public:
    TfrmDatabase(const TQelRegistry& registry, QWidget* parent = nullptr);

    // The values as typed (not yet checked).
    DatabaseSetting setting() const;
    // Whether OK saved a setting different from the one the window opened with.
    bool changed() const { return m_changed; }

    // Copy Tables to Server... and Copy Tables from Server...: each is given the server's URL
    // as typed, with the password typed or kept for it (held in memory only; show it through
    // urlWithoutPassword). Their buttons stay disabled while these are not set.
    std::function<void(QWidget*, const QString& url)> copyToServer;
    std::function<void(QWidget*, const QString& url)> copyFromServer;
    // Enables the copy buttons once copyToServer and copyFromServer are set.
    void updateCopyButtons();

    QLabel* findings() const { return m_findings; }

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showSetting(const DatabaseSetting& setting);
    void kindChanged();
    void test();
    void copy(const std::function<void(QWidget*, const QString&)>& work);
    // The password typed, else the one the secret store keeps for the server typed.
    QString passwordFor(const DatabaseSetting& setting) const;
    // The checked setting; empty optional (and the clerk told why) when it cannot be used.
    std::optional<DatabaseSetting> checkedSetting();

    const TQelRegistry& m_registry;
    DatabaseSetting m_opened;
    bool m_changed = false;
    QRadioButton* m_local;
    QRadioButton* m_server;
    QWidget* m_serverFields;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QComboBox* m_tls;
    QLineEdit* m_rootCertificate;
    QLineEdit* m_clientCertificate;
    QLineEdit* m_clientKey;
    QPushButton* m_test;
    QPushButton* m_copyTo;
    QPushButton* m_copyFrom;
    QLabel* m_findings;
};

inline constexpr auto DatabaseCaption = "Database";

} // namespace brl
