#pragma once

#include "maintenance/core/TableCopy.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace brl {

// "Copy Tables to Server" and "Copy Tables from Server": the agency's eleven tables moved
// between a data folder and a database server, all or nothing, with progress and Cancel. The
// caller names the server (a URL whose password, if any, is never shown) and, when copying to
// the server, the data folder it suggests; the tables of that folder must be closed.
class TCopyTablesDlg : public QDialog {
    Q_OBJECT
public:
    enum class Direction { ToServer, FromServer };

    TCopyTablesDlg(Direction direction, QString serverUrl, const QString& folder,
                   QWidget* parent = nullptr);

    QLineEdit* folderEdit() const { return m_folder; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* stateLabel() const { return m_state; }
    // What the last copy did (empty until one went through).
    const QList<CopiedTable>& copied() const { return m_copied; }

protected:
    void reject() override;

private:
    void browse();
    void copy();

    Direction m_direction;
    QString m_url;
    QList<CopiedTable> m_copied;
    QLineEdit* m_folder;
    QPushButton *m_browse, *m_copy, *m_cancel, *m_exit;
    QProgressBar* m_meter;
    QLabel* m_state;
    QStatusBar* m_statusBar;
    bool m_running = false;
};

} // namespace brl
