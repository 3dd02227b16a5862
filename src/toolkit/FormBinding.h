#pragma once

#include "store/Rows.h"

#include <QDate>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

class QCheckBox;
class QWidget;

namespace brl {

class DateEdit;

// What a text field accepts: Upper turns letters to capitals, Letters takes letters only (in
// capitals), Digits digits only, Any everything as typed.
enum class InputRule { Upper, Letters, Digits, Any };

// One control of a form and the row member it edits. The field name is the stored field's
// (as the table declares it) and the control's object name. The member decides the control:
// - QString: a line edit following `rule`; with a picture ("(999) 999-9999") a masked edit
//   whose stored text keeps the literals;
// - OptInt (empty: none) or int (empty: 0, a reference to no row): digits only;
// - QDate: a date typed mm/dd/yyyy (empty: no date);
// - bool: a yes/no check box.
// Text takes its longest input from the table; `maxLength` narrows it where the form allows
// less. A number takes `maxLength` digits (9 when not given, which always fits an int).
template <typename Row> struct FormField {
    using Member =
        std::variant<QString Row::*, OptInt Row::*, int Row::*, QDate Row::*, bool Row::*>;
    const char* name;
    Member member;
    InputRule rule; // text only
    const char* hint;
    const char* picture = nullptr; // text only
    int maxLength = 0;
};

// Why what a form holds cannot be stored, and the control to put the clerk back into.
struct FormProblem {
    QString message;
    QWidget* control;
};

// The part of a form binding that does not depend on the row: it makes the controls, checks
// them against the table's declaration and tells when the clerk changes one.
class FormBindingBase : public QObject {
    Q_OBJECT
public:
    ~FormBindingBase() override;

    const QString& table() const { return m_table; }
    // The control of a bound field; throws Error for a field the form does not bind.
    QWidget* control(const QString& field) const;
    // The same, for the fields shown in line edits (text, numbers, dates).
    QLineEdit* lineEdit(const QString& field) const;

    // The first control whose text cannot be stored (a date field holding no date).
    std::optional<FormProblem> check() const;

signals:
    // The clerk changed a control (typing, pasting, clicking); filling the controls from a
    // row does not count.
    void edited();

protected:
    explicit FormBindingBase(const QString& table);

    // Each makes one control, or throws Error when the table has no such field, the field is
    // of another kind, or the form would take more than the field holds.
    QLineEdit* addText(const char* field, InputRule rule, const char* hint, const char* picture,
                       int maxLength);
    QLineEdit* addNumber(const char* field, const char* hint, int digits);
    DateEdit* addDate(const char* field, const char* hint);
    QCheckBox* addYesNo(const char* field, const char* hint);

    // Throws Error with check()'s message when a control cannot be stored.
    void requireStorable() const;

private:
    void add(QWidget* control, const char* field, const char* hint);

    QString m_table;
    std::vector<QPointer<QWidget>> m_controls;
};

// The text a text control stores, and back (a picture nothing was typed into stores nothing).
// A stored text longer than the form lets a clerk type (the host may fill the whole field)
// is shown whole, so that saving other changes keeps it.
QString storedText(const QLineEdit* edit);
void showText(QLineEdit* edit, const QString& text, int formLimit);
// A number control: empty is none.
OptInt storedNumber(const QLineEdit* edit);
void showNumber(QLineEdit* edit, OptInt number);
QDate storedDate(const DateEdit* edit);
void showDate(DateEdit* edit, const QDate& date);
bool storedYesNo(const QCheckBox* box);
void showYesNo(QCheckBox* box, bool yes);

// The controls of a form bound to the members of a row of one table, made from a list of
// fields when the form is built: show(row) fills the controls, store(row) reads them back into
// the bound members and leaves the others as they are. The controls are made without a parent
// so that the window's layout decides their place and tab order; the binding deletes any the
// window never placed.
template <typename Row> class FormBinding final : public FormBindingBase {
public:
    FormBinding(const QString& table, std::span<const FormField<Row>> fields)
        : FormBindingBase(table) {
        for (const FormField<Row>& field : fields)
            bind(field);
    }

    void show(const Row& row) const {
        for (const Bound& bound : m_bound)
            bound.show(row);
    }

    // Throws Error, storing nothing, when a control cannot be stored (see check()).
    void store(Row& row) const {
        requireStorable();
        for (const Bound& bound : m_bound)
            bound.store(row);
    }

private:
    struct Bound {
        std::function<void(const Row&)> show;
        std::function<void(Row&)> store;
    };

    void bind(const FormField<Row>& field) {
        std::visit([this, &field](auto member) { bindMember(field, member); }, field.member);
    }

    template <typename T> void bindMember(const FormField<Row>& field, T Row::*member) {
        if constexpr (std::is_same_v<T, QString>) {
            QLineEdit* edit =
                addText(field.name, field.rule, field.hint, field.picture, field.maxLength);
            const int limit = edit->maxLength();
            m_bound.push_back(
                {[edit, member, limit](const Row& row) { showText(edit, row.*member, limit); },
                 [edit, member](Row& row) { row.*member = storedText(edit); }});
        } else if constexpr (std::is_same_v<T, OptInt>) {
            QLineEdit* edit = addNumber(field.name, field.hint, field.maxLength);
            m_bound.push_back({[edit, member](const Row& row) { showNumber(edit, row.*member); },
                               [edit, member](Row& row) { row.*member = storedNumber(edit); }});
        } else if constexpr (std::is_same_v<T, int>) {
            // A plain int is a reference to another row: 0, none, shows empty.
            QLineEdit* edit = addNumber(field.name, field.hint, field.maxLength);
            m_bound.push_back(
                {[edit, member](const Row& row) {
                     showNumber(edit, row.*member ? OptInt(row.*member) : std::nullopt);
                 },
                 [edit, member](Row& row) { row.*member = storedNumber(edit).value_or(0); }});
        } else if constexpr (std::is_same_v<T, QDate>) {
            DateEdit* edit = addDate(field.name, field.hint);
            m_bound.push_back({[edit, member](const Row& row) { showDate(edit, row.*member); },
                               [edit, member](Row& row) { row.*member = storedDate(edit); }});
        } else {
            static_assert(std::is_same_v<T, bool>);
            QCheckBox* box = addYesNo(field.name, field.hint);
            m_bound.push_back({[box, member](const Row& row) { showYesNo(box, row.*member); },
                               [box, member](Row& row) { row.*member = storedYesNo(box); }});
        }
    }

    std::vector<Bound> m_bound;
};

} // namespace brl
