#pragma once

#include <QDialog>

class QPlainTextEdit;
class QStatusBar;

namespace brl {

// Shows one log file read-only: its last part only (LogViewTailSize), with a first line saying
// where the earlier lines are, so a big log opens at once. "Clear Log" asks first and closes
// with ClearLog so the caller deletes the file; Enter presses Exit.
class TLogViewerForm : public QDialog {
    Q_OBJECT
public:
    enum Result { Exit = QDialog::Rejected, ClearLog = QDialog::Accepted };

    TLogViewerForm(const QString& fileName, const QString& caption, QWidget* parent = nullptr);

    QString contents() const;

protected:
    bool event(QEvent* event) override;

private:
    QPlainTextEdit* m_viewer;
    QStatusBar* m_status;
};

// Tabs expanded to blanks, with stops every 8 characters.
QString expandTabs(const QString& text);

// What the viewer shows of a log: its last part, line breaks as "\n", tabs expanded, and when
// lines were left out a first line saying where they are (the file itself, and its older
// generation when there is one).
QString logViewText(const QString& fileName);

} // namespace brl
