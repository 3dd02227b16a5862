#pragma once

#include "host/core/DComm.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace brl {

// The communication library's windows on the desktop: the settings dialog, the transfer log
// in the log viewer, and the password from the secret store or, when the store has none or
// does not answer, from the clerk. Installs itself for its lifetime (the main window keeps
// one).
class TCommDesktop final : public TCommUi {
public:
    TCommDesktop();

    QString editEntry(QWidget* window, const QString& name) override;
    void viewLog(QWidget* window) override;
    std::optional<QString> password(const TCommSettings& settings) override;

private:
    InstallCommUi m_installed;
};

// "Host Password": asks the account's password for one exchange. When the secret store
// answered (it only had no password), the clerk may have it kept there.
class TCommPasswordDlg : public QDialog {
    Q_OBJECT
public:
    TCommPasswordDlg(const TCommSettings& settings, bool storeAnswers, QWidget* parent = nullptr);

    QString password() const;
    bool keepInStore() const;

private:
    QLineEdit* m_password;
    QCheckBox* m_keep;
    bool m_storeAnswers;
};

inline constexpr auto CommPasswordCaption = "Host Password";

} // namespace brl
