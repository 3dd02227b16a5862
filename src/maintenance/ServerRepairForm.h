#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace brl {

// "Table Repair Utility" for the agency's tables on a database server. The server keeps and
// repairs its own pages, so there is no table file to choose, rebuild or borrow a structure
// from: Verify runs the server's checks of every table and index (amcheck), Rebuild Indexes
// runs REINDEX of the eleven tables. The window says so, and lists what each run found.
class TServerRepairForm : public QDialog {
    Q_OBJECT
public:
    TServerRepairForm(QString serverUrl, QWidget* parent = nullptr);

    QPushButton* verifyButton() const { return m_verify; }
    QPushButton* reindexButton() const { return m_reindex; }
    QPlainTextEdit* findings() const { return m_findings; }

private:
    void verify();
    void reindex();

    QString m_url;
    QPushButton *m_verify, *m_reindex, *m_help, *m_exit;
    QPlainTextEdit* m_findings;
    QStatusBar* m_statusBar;
};

} // namespace brl
