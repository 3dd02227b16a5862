#pragma once

#include <QDate>
#include <QDialog>

#include <optional>
#include <utility>

class QPushButton;

namespace brl {

class DateEdit;

// "Report Date Ranges": asks the first and last date of a report. Both fields start empty and
// OK enabled; after any change OK is enabled only while both fields hold text (the From field
// then takes the button colour). Cancel closes at any time; any other way of closing is
// refused while OK is disabled; closing any way but OK clears both fields. OK refuses a text
// that is not a date, naming the field.
class TfrmToFromDate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmToFromDate(QWidget* parent = nullptr);

    DateEdit* fromEdit() const { return m_from; }
    DateEdit* toEdit() const { return m_to; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The two dates after OK; nothing unless both were given.
    std::optional<std::pair<QDate, QDate>> dates() const;

public slots:
    void accept() override;
    void reject() override;

private:
    void fieldsChanged();
    void cancel();

    DateEdit* m_from;
    DateEdit* m_to;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Opens the dialog; the two dates when the clerk gave both and chose OK.
std::optional<std::pair<QDate, QDate>> AskReportDates(QWidget* parent);

} // namespace brl
