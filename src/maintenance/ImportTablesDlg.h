#pragma once

#include "maintenance/core/TableImport.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace brl {

class TDM1;

// "Import Tables": brings an agency's Paradox tables over into this program's tables. The
// clerk names the folder that holds them (the profile tables; the inventory tables in its
// TABLES subfolder), imports with a meter and Cancel, and sees the report of what came over.
// Tables that already hold rows are replaced only when the clerk agrees, after a backup.
class TImportTablesDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 275;

    // archiveDir: where the backup made before replacing tables goes (ending in '/').
    // `serverUrl`: the server the tables are on, with its password, for the backup before a
    // replace; empty on the table files.
    TImportTablesDlg(TDM1& dm, BackupPlaces places, QString serverUrl, QString archiveDir,
                     QWidget* parent = nullptr);

    QLineEdit* folderEdit() const { return m_folder; }
    // The result of the last import that ran to its end (kept or declined).
    const std::optional<ImportResult>& lastResult() const { return m_result; }

    // The question asked before tables with rows are replaced, and the one asked when records
    // were refused.
    static QString replaceQuestion(const QList<TableRows>& holding, const QString& archive);
    static QString refusedQuestion(const ImportResult& result);

public slots:
    void browse();
    void import();
    void viewReport();

protected:
    void reject() override;

private:
    QString backupArchiveName() const;

    TDM1& m_dm;
    BackupPlaces m_places;
    QString m_serverUrl;
    QString m_archiveDir;
    QLineEdit* m_folder;
    QPushButton* m_browse;
    QPushButton* m_import;
    QPushButton* m_cancel;
    QPushButton* m_report;
    QPushButton* m_help;
    QPushButton* m_exit;
    QProgressBar* m_meter;
    QLabel* m_state;
    QStatusBar* m_statusBar;
    bool m_running = false;
    std::optional<ImportResult> m_result;
};

} // namespace brl
