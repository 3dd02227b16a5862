#pragma once

#include "host/core/DiscrepancyReports.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;
class QStatusBar;

namespace brl {

// How the list hands a ".pdf" copy to the desktop: the verb ("open" or "print"), the file and
// the working folder.
using DesktopVerb =
    std::function<void(const QString& verb, const QString& file, const QString& folder)>;

// "Qel Host Reports": the discrepancy reports of a folder by date. Display shows the chosen
// report in the view window and opens its ".pdf" copy on the desktop; Print prints the report
// (PrintTextFile) and sends the ".pdf" copy to the desktop's print. The caller sets the
// caption and the folder before showing it.
class TQelReportsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TQelReportsDlg(DesktopVerb desktop, QWidget* parent = nullptr);

    void setFolder(const QString& folder);
    const QList<DiscrepancyEntry>& entries() const { return m_entries; }

    QListWidget* list() const { return m_list; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* displayButton() const { return m_display; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Action { Print, Display };
    void fillList();
    void run(Action action);

    DesktopVerb m_desktop;
    QString m_folder;
    QList<DiscrepancyEntry> m_entries;
    QListWidget* m_list;
    QPushButton* m_print;
    QPushButton* m_display;
    QStatusBar* m_status;
};

} // namespace brl
