#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace brl {

// "Qel Reports View": one report file shown read-only in Courier New, loaded when the window
// is first shown.
class TViewRptFrm : public QDialog {
    Q_OBJECT
public:
    explicit TViewRptFrm(QString path, QWidget* parent = nullptr);

    QString text() const;

    // Far above any report the host sends: a bigger file shows its first part and says so.
    static constexpr qint64 MaxShownSize = 16LL * 1024 * 1024;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();

    QString m_path;
    QPlainTextEdit* m_text;
    bool m_loaded = false;
};

} // namespace brl
