#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace brl {

class TClerkAccounts;

// Asks a clerk id (when adding) and a new password typed twice.
class TClerkAccountDlg : public QDialog {
    Q_OBJECT
public:
    // fixedId empty: a new clerk, the id is typed; otherwise the password of that clerk.
    TClerkAccountDlg(const QString& fixedId, QWidget* parent = nullptr);

    QString userId() const;
    QString password() const;

    QLineEdit* userIdEdit() const { return m_userId; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* confirmEdit() const { return m_confirm; }
    QPushButton* okButton() const { return m_ok; }

private:
    void updateButtons();
    void tryAccept();

    QLineEdit* m_userId;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
    QPushButton* m_ok;
};

// Maintenance > "&Clerks": the clerk ids with an account; add a clerk, reset a clerk's
// password, remove a clerk. The caller asks the support password first.
class TfrmClerks : public QDialog {
    Q_OBJECT
public:
    TfrmClerks(TClerkAccounts& accounts, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* removeButton() const { return m_remove; }

    // The account dialog runs through this, so tests can fill it in; by default exec().
    std::function<int(TClerkAccountDlg&)> runAccountDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reload(const QString& select = {});
    void updateButtons();
    QString currentId() const;
    void addClerk();
    void resetPassword();
    void removeClerk();

    TClerkAccounts& m_accounts;
    QListWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_reset;
    QPushButton* m_remove;
};

inline constexpr int ClerksHelpContext = 1232;

} // namespace brl
