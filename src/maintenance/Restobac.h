#pragma once

#include "maintenance/core/ZipBackup.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace brl {

class TLog;

// The progress window of one backup or restore: the archive's name in the banner, the current
// file's name and size, the position among the files, a meter for the file and one for the
// whole job, and Cancel. It writes the outcome to the backup/restore history and shows it.
class TRestoBacForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Backup, Restore };

    TRestoBacForm(Mode mode, TLog& log, BackupPlaces places, QWidget* parent = nullptr);

    // The tables are on this database server rather than in the data folder: a backup is then
    // the server's dump of the agency's schema (a ".pgdump" file, ServerBackup.h) and a restore
    // puts one back; the window keeps its captions and shows the table at hand.
    void setServer(const QString& serverUrl) { m_serverUrl = serverUrl; }

    // Each shows the window while it works and hides it afterwards; true on success. The
    // outcome is logged and shown ("Backup Completed Successfully to ...", "Backup Failed
    // (Status = ...)").
    bool BackupTo(const QString& archive);
    bool RestoreFrom(const QString& archive);

    QLabel* banner() const { return m_banner; }
    QLabel* namePanel() const { return m_name; }
    QLabel* sizePanel() const { return m_size; }
    QLabel* positionPanel() const { return m_position; }
    QProgressBar* fileMeter() const { return m_fileMeter; }
    QProgressBar* totalMeter() const { return m_totalMeter; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The panels as last shown, for the window's own timer and for tests.
    void showReading(const ZipMeters::Reading& reading);

protected:
    void reject() override;

private:
    bool run(const QString& archive, Mode mode);
    // The work of run(): the table files into or out of a zip archive, or the tables on a server.
    ZipResult runOnFiles(const QString& archive, Mode mode);
    ZipResult runOnServer(const QString& file, Mode mode);

    Mode m_mode;
    TLog& m_log;
    BackupPlaces m_places;
    QString m_serverUrl;
    QLabel* m_banner;
    QLabel* m_name;
    QLabel* m_size;
    QLabel* m_position;
    QProgressBar* m_fileMeter;
    QProgressBar* m_totalMeter;
    QPushButton* m_cancel;
    bool m_running = false;
};

} // namespace brl
