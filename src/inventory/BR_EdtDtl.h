#pragma once

#include <QDialog>

class QLineEdit;

namespace brl {

class TDM1;

// "Detail View": one item of a dealer's group, read-only: its series, serial, dealer, status,
// police report and reason code, and its activity dates. Stays on top; Help opens topic 613,
// Exit and Alt+X close it. Made for one showing.
class TfrmEditDetail : public QDialog {
    Q_OBJECT
public:
    TfrmEditDetail(TDM1& dm, int detailId, int groupId, int dealerId, QWidget* parent = nullptr);

    // The shown text of a field by its caption ("Serial", "Issued", ...); empty when none.
    QString fieldText(const QString& caption) const;

private:
    QLineEdit* addField(const QString& caption, const QString& text);
};

} // namespace brl
