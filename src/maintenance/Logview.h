#pragma once

#include <QDialog>

class QPlainTextEdit;
class QStatusBar;

namespace brl {

// Shows one log file read-only; "Clear Log" closes with ClearLog so the caller deletes it.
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

} // namespace brl
