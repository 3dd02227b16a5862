#pragma once

#include "maintenance/core/ZipBackup.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QTreeWidget;

namespace brl {

// "Backup Report Selection": the archives of the archive folder, the clerk picks one.
class TDateSelDlg : public QDialog {
    Q_OBJECT
public:
    // Lists every "*.zip" of the folder (ending in '/'), sorted, the first one selected.
    explicit TDateSelDlg(const QString& archiveDir, QWidget* parent = nullptr);

    // The archive picked (full path); empty before OK.
    QString chosenArchive() const { return m_chosen; }
    QListWidget* list() const { return m_list; }

    // How an archive's file name shows in the list: its first 20 characters less the last 4
    // (".zip" for names of up to 20 characters).
    static QString shownName(const QString& fileName);

private:
    void accept() override;

    QListWidget* m_list;
    QPushButton* m_ok;
    QString m_chosen;
};

// The entries of one archive: name, date, time, size, packed size, ratio and path, sorted by
// the stored name, and "E&xit". A listing that fails shows the viewer's status message; an
// archive that is not there shows an empty list.
class TZipLogForm : public QDialog {
    Q_OBJECT
public:
    explicit TZipLogForm(const QString& archive, QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_archive;
    QTreeWidget* m_list;
};

// The archive viewer of View Logs > Backup: the chooser, then the entries of the archive
// chosen.
void ShowBackupArchives(const QString& archiveDir, QWidget* parent);

} // namespace brl
