#pragma once

#include "host/core/CommSettings.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace brl {

// The desktop's secret store (QtKeychain) for the host account's password. Every call waits
// for the store's answer; a store that does not answer counts as absent. Never falls back to a
// file: the password is then kept in memory by the caller only.
class TSecretStore {
public:
    enum class Status { Found, Missing, Unavailable };
    struct Read {
        Status status = Status::Unavailable;
        QString password;
    };

    Read read(const QString& key) const;
    // True when the store kept the password.
    bool write(const QString& key, const QString& password) const;
    bool remove(const QString& key) const;
};

// "Communication Setup": one connection entry of the library's phonebook (protocol, host,
// port, user, password, remote folder, passive mode, timeouts, certificates or known hosts,
// and for SFTP a private key file whose passphrase takes the password's place).
// OK checks the values, saves the entry and hands a typed password to the secret store; when
// no store answers it says so, and the password is asked at each exchange instead.
class TCommSetupDlg : public QDialog {
    Q_OBJECT
public:
    // An empty name makes a new entry (its name typed in the dialog).
    TCommSetupDlg(const TCommPhonebook& phonebook, const QString& entryName,
                  QWidget* parent = nullptr);

    // The name the entry was saved under (after OK).
    const QString& entryName() const { return m_name; }
    TCommSettings settings() const;

    void accept() override;

private:
    void showSettings(const TCommSettings& settings);
    void protocolChanged();
    void browse(QLineEdit* edit, const QString& caption, const QString& filter);
    void showPasswordState();
    void keyFileChanged();

    const TCommPhonebook& m_phonebook;
    QString m_name;
    bool m_newEntry;
    TCommSettings m_stored;
    TSecretStore m_store;
    QLineEdit* m_entry;
    QComboBox* m_protocol;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLabel* m_passwordState;
    QLineEdit* m_folder;
    QCheckBox* m_passive;
    QSpinBox* m_connectTimeout;
    QSpinBox* m_responseTimeout;
    QLineEdit* m_certificates;
    QLineEdit* m_knownHosts;
    QLineEdit* m_privateKey;
    QLabel* m_passwordLabel;
    QWidget* m_ftpsRow;
    QWidget* m_sftpRow;
    QWidget* m_keyRow;
};

inline constexpr int CommSetupHelpContext = 1260;
inline constexpr auto CommSetupCaption = "Communication Setup";
inline constexpr auto SecretStoreService = "Qel BR Ri-Zevu Razoza host account";

} // namespace brl
