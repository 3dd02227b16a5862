#pragma once

#include "maintenance/core/TableUtility.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableWidget;

namespace brl {

// "Daignosed Table Errors": the errors of the last verify, read-only. The error table is read
// when the viewer is shown and let go at once, so the form can drop it afterwards.
class TViewErrorDlg : public QDialog {
    Q_OBJECT
public:
    TViewErrorDlg(QString errorTable, QWidget* parent = nullptr);
    QTableWidget* grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_errorTable;
    QTableWidget* m_grid;
};

// "Table Repair Utility": choose a table file, see its properties, verify it, rebuild it from
// its own or a borrowed structure, regenerate its indexes, or rebuild every table of the
// tables folder. Opened while the clerk is logged off, so no table is open meanwhile.
class TTableRepairForm : public QDialog {
    Q_OBJECT
public:
    // tablesDir: where Browse starts and what Rebuild All works on; privateDir: the error
    // and rejected-row tables of the window (both ending in '/').
    TTableRepairForm(QString tablesDir, QString privateDir, QWidget* parent = nullptr);

    // The full path of the chosen table (empty when none).
    const QString& TableName() const { return m_tableName; }
    int verifyStatus() const { return m_status; }
    bool borrowing() const { return m_borrowed; }
    QString errorTablePath() const { return m_privateDir + QStringLiteral("__TUERR.DB"); }
    QString backupTablePath() const;
    QString keyViolationTablePath() const { return m_privateDir + QStringLiteral("KEYVIOL.DB"); }
    QString problemsTablePath() const { return m_privateDir + QStringLiteral("PROBLEMS.DB"); }
    // The error viewer, created with the window.
    TViewErrorDlg* errorViewer() const { return m_viewer; }

protected:
    bool event(QEvent* event) override;

private:
    void browse();
    void nameEdited();
    void chooseTable(const QString& path);
    void borrowStructure();
    void verify();
    void rebuild();
    void rebuildIndexes();
    void rebuildAll();
    void exitForm();
    void clearChoice();
    void showProperties(const TableProperties& p, qint64 recordCount);
    void enableButtons(bool exists, bool headerValid);
    void dropErrorTable();
    // Runs a routine under the long-work runner; false when the clerk cancelled or it failed
    // (the failure has been shown).
    bool runWork(const QString& caption, const std::function<void(const Progress&)>& routine);

    QString m_tablesDir, m_privateDir;
    QString m_tableName, m_altStructName, m_lastBrowsed;
    QString m_browseFolder;
    int m_status = VerifySound;
    bool m_borrowed = false;
    TableProperties m_properties;

    QLineEdit* m_fileName;
    QPushButton *m_browse, *m_borrow, *m_verify, *m_rebuild, *m_index, *m_rebuildAll, *m_help, *m_exit;
    QLabel *m_records, *m_fields, *m_recordSize, *m_password, *m_auxPasswords;
    QStatusBar* m_status_bar;
    QLabel *m_phase = nullptr, *m_counts = nullptr;
    QProgressBar* m_meter = nullptr;
    TViewErrorDlg* m_viewer;
};

} // namespace brl
