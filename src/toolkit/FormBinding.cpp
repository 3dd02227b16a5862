/*
 * Builds a form's controls against the table's declared schema and converts between what a control
 * shows and the value that is stored. Each add method checks the field with declaredField, makes
 * its control, sizes it with fitWidth, connects the clerk-only change signal to edited, and
 * registers the control under its field name through add. control() finds controls by name,
 * ignoring case, and check() scans only date fields. The free storedX and showX functions are the
 * conversions that the FormBinding template's lambdas call.
 */
#include "toolkit/FormBinding.h"

#include "store/Schema.h"
#include "toolkit/Edits.h"
#include "toolkit/WindowKeys.h"
#include "toolkit/core/Error.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>

namespace brl {

namespace {

// Nine digits always fit an int, whatever is typed.
constexpr int MaxDigits = 9;

// The declared field, or an error naming the table and the field: a form that names a field
// its table lacks would lose what the clerk types into it.
const FieldDef& declaredField(const QString& table, const QString& field, FieldType kind,
                              const char* kindName) {
    // requireField is asked for the field by name before its type is compared.
    const FieldDef& declared = tableDef(table).requireField(field);
    if (declared.type != kind)
        throw Error(QStringLiteral("Field %1 of table %2 is not %3")
                        .arg(field, table, QLatin1String(kindName)));
    return declared;
}

// Wide enough for its longest input in capitals, the widest letters a clerk types here.
void fitWidth(QWidget* control, int characters) {
    // Three quarters of the width of that many 'M's, plus 16 pixels. For example, with 'M' at 10
    // pixels and 9 characters: 90 * 3 / 4 = 67 (integer division), plus 16, gives 83.
    const QFontMetrics metrics(control->font());
    control->setFixedWidth(
        metrics.horizontalAdvance(QString(characters, QLatin1Char('M'))) * 3 / 4 + 16);
}

// Upper, Letters and Digits return their own edit types. Any breaks out of the switch to a plain
// line edit with the same length limit.
QLineEdit* textControl(InputRule rule, int maxLength) {
    switch (rule) {
    case InputRule::Upper:
        return new UpperEdit(maxLength);
    case InputRule::Letters:
        return new LettersEdit(maxLength);
    case InputRule::Digits:
        return new DigitEdit(maxLength);
    case InputRule::Any:
        break;
    }
    auto* edit = new QLineEdit;
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

FormBindingBase::FormBindingBase(const QString& table) : m_table(table) {
    tableDef(table); // an unknown table is refused at once
}

// The QPointers become null for controls already deleted along with their window, so those are
// skipped.
FormBindingBase::~FormBindingBase() {
    // Controls a window placed belong to it; the others are still ours.
    for (const QPointer<QWidget>& control : m_controls)
        if (control && !control->parent())
            delete control.data();
}

QWidget* FormBindingBase::control(const QString& field) const {
    // The first control whose object name matches, ignoring case, is returned.
    for (const QPointer<QWidget>& control : m_controls)
        if (control && control->objectName().compare(field, Qt::CaseInsensitive) == 0)
            return control;
    throw Error(QStringLiteral("The form of table %1 has no field %2").arg(m_table, field));
}

QLineEdit* FormBindingBase::lineEdit(const QString& field) const {
    // qobject_cast yields null for a check box, so asking for a yes/no field here throws.
    auto* edit = qobject_cast<QLineEdit*>(control(field));
    if (!edit)
        throw Error(QStringLiteral("Field %1 of the form of table %2 is not typed into")
                        .arg(field, m_table));
    return edit;
}

std::optional<FormProblem> FormBindingBase::check() const {
    // Controls are scanned in binding order, so the first bad date is the one reported.
    for (const QPointer<QWidget>& control : m_controls)
        if (auto* date = qobject_cast<DateEdit*>(control.data()); date && !date->isAcceptable())
            return FormProblem{QStringLiteral("'%1' is not a valid date").arg(date->text()), date};
    return std::nullopt;
}

void FormBindingBase::requireStorable() const {
    if (const auto problem = check())
        throw Error(problem->message);
}

void FormBindingBase::add(QWidget* control, const char* field, const char* hint) {
    // The object name set here is what control() searches for.
    control->setObjectName(QString::fromLatin1(field));
    setHint(control, QString::fromLatin1(hint));
    m_controls.emplace_back(control);
}

QLineEdit* FormBindingBase::addText(const char* field, InputRule rule, const char* hint,
                                    const char* picture, int maxLength) {
    const QString name = QString::fromLatin1(field);
    const int size = declaredField(m_table, name, FieldType::Char, "text").size;
    // An explicit limit larger than the field is refused before any control is made.
    if (maxLength > size)
        throw Error(QStringLiteral("Field %1 of table %2 holds %3 characters, not %4")
                        .arg(name, m_table)
                        .arg(size)
                        .arg(maxLength));
    // A maxLength of 0 means the field's declared size. With a picture, both rule and maxLength
    // are ignored.
    QLineEdit* edit = picture ? new MaskedEdit(QString::fromLatin1(picture))
                              : textControl(rule, maxLength > 0 ? maxLength : size);
    // A picture's length is that of the text it stores, literals included.
    if (edit->maxLength() > size) {
        const int length = edit->maxLength();
        // The edit is not yet in m_controls, so it must be deleted here or it would leak.
        delete edit;
        throw Error(QStringLiteral("Field %1 of table %2 holds %3 characters, not %4")
                        .arg(name, m_table)
                        .arg(size)
                        .arg(length));
    }
    fitWidth(edit, edit->maxLength());
    // textEdited fires only for the clerk's edits, not for setText, so show() does not count as an
    // edit.
    connect(edit, &QLineEdit::textEdited, this, &FormBindingBase::edited);
    add(edit, field, hint);
    return edit;
}

QLineEdit* FormBindingBase::addNumber(const char* field, const char* hint, int digits) {
    const QString name = QString::fromLatin1(field);
    // Only the check matters here; the declared size of a number is not used.
    declaredField(m_table, name, FieldType::Integer, "a number");
    if (digits > MaxDigits)
        throw Error(QStringLiteral("Field %1 of table %2 takes at most %3 digits")
                        .arg(name, m_table)
                        .arg(MaxDigits));
    // A digits value of 0 means the maximum of nine.
    auto* edit = new DigitEdit(digits > 0 ? digits : MaxDigits);
    fitWidth(edit, edit->maxLength());
    connect(edit, &QLineEdit::textEdited, this, &FormBindingBase::edited);
    add(edit, field, hint);
    return edit;
}

DateEdit* FormBindingBase::addDate(const char* field, const char* hint) {
    declaredField(m_table, QString::fromLatin1(field), FieldType::Date, "a date");
    auto* edit = new DateEdit;
    fitWidth(edit, edit->maxLength());
    connect(edit, &QLineEdit::textEdited, this, &FormBindingBase::edited);
    add(edit, field, hint);
    return edit;
}

QCheckBox* FormBindingBase::addYesNo(const char* field, const char* hint) {
    declaredField(m_table, QString::fromLatin1(field), FieldType::Boolean, "yes/no");
    auto* box = new QCheckBox;
    // clicked fires only for the clerk's clicks, not for setChecked, so showYesNo does not count
    // as an edit.
    connect(box, &QCheckBox::clicked, this, &FormBindingBase::edited);
    add(box, field, hint);
    return box;
}

QString storedText(const QLineEdit* edit) {
    if (const auto* masked = qobject_cast<const MaskedEdit*>(edit))
        return masked->storedText();
    return edit->text();
}

void showText(QLineEdit* edit, const QString& text, int formLimit) {
    if (auto* masked = qobject_cast<MaskedEdit*>(edit)) {
        masked->setStoredText(text);
        return;
    }
    // The limit is raised to fit the stored text, because setText would otherwise cut it. For
    // example, a limit of 20 with a 25-character value sets the limit to 25.
    edit->setMaxLength(std::max(formLimit, int(text.size())));
    edit->setText(text);
}

OptInt storedNumber(const QLineEdit* edit) {
    bool ok = false;
    // toInt fails on empty text, so "" gives none and "42" gives 42.
    const int number = edit->text().toInt(&ok);
    return ok ? OptInt(number) : std::nullopt;
}

void showNumber(QLineEdit* edit, OptInt number) {
    edit->setText(number ? QString::number(*number) : QString());
}

// An empty or unreadable date field gives an invalid QDate.
QDate storedDate(const DateEdit* edit) { return edit->date(); }

void showDate(DateEdit* edit, const QDate& date) { edit->setDate(date); }

bool storedYesNo(const QCheckBox* box) { return box->isChecked(); }

void showYesNo(QCheckBox* box, bool yes) { box->setChecked(yes); }

} // namespace brl
