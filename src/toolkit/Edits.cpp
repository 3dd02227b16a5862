/*
 * Converts edit pictures into Qt input masks and provides the line edits and the combo box that
 * forms are built from. MaskedEdit applies a converted mask and uses typedPositions to tell typed
 * positions from literals when it decides whether anything was typed. CharacterValidator filters
 * what is typed and, through upperCaseTyped, turns it to capitals; UpperEdit, LettersEdit and
 * DigitEdit each install one, owned by the edit, together with a length limit. DateEdit reads its
 * text with parseTypedDate and rewrites it with formatDate when the clerk leaves it. LookupCombo
 * stores a key as each entry's item data and opens its list as soon as the clerk types.
 */
#include "toolkit/Edits.h"

#include "toolkit/core/Dates.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace brl {

QString inputMaskFor(const QString& picture) {
    // Workstation mask letter -> Qt mask letter.
    static const QHash<QChar, QChar> letters{
        {u'0', u'9'}, {u'9', u'0'}, {u'#', u'#'}, {u'L', u'A'}, {u'l', u'a'},
        {u'A', u'N'}, {u'a', u'n'}, {u'C', u'X'}, {u'c', u'x'},
    };
    // Characters Qt reads as mask letters or switches, which must be escaped as literals.
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};");
    // Picture letters are mapped and never escaped; any other character becomes a literal, escaped
    // when Qt would read it as a mask letter or switch. For example, "(999) 999-9999" becomes
    // "(000) 000-0000;_", and a literal X becomes "\X".
    QString mask;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture[i];
        // A backslash with nothing after it falls to the last branch and becomes an escaped
        // literal backslash.
        if (c == u'\\' && i + 1 < picture.size()) {
            const QChar literal = picture[++i];
            if (special.contains(literal))
                mask += u'\\';
            mask += literal;
        } else if (letters.contains(c)) {
            mask += letters.value(c);
        } else {
            if (special.contains(c))
                mask += u'\\';
            mask += c;
        }
    }
    // The ";_" suffix makes '_' the blank shown in untyped positions, which storedText looks for.
    return mask + QStringLiteral(";_");
}

MaskedEdit::MaskedEdit(const QString& picture, QWidget* parent)
    : QLineEdit(parent), m_picture(picture) {
    setInputMask(inputMaskFor(picture));
}

namespace {
// For each position of the shown text: true where the clerk types, false for a literal.
QList<bool> typedPositions(const QString& qtMask) {
    static const QString letters = QStringLiteral("AaNnXx90Dd#HhBb");
    static const QString switches = QStringLiteral("<>!");
    QList<bool> positions;
    // This drops the blank-character suffix. Because ";_" is always appended, the last ';' is the
    // separator even when the mask contains an escaped ';'.
    const QString mask = qtMask.left(qtMask.lastIndexOf(u';'));
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'\\' && i + 1 < mask.size()) {
            ++i;
            positions.append(false);
        } else if (!switches.contains(c)) {
            positions.append(letters.contains(c));
        }
    }
    return positions;
}
} // namespace

QString MaskedEdit::storedText() const {
    const QList<bool> typedAt = typedPositions(inputMask());
    const QString shown = displayText();
    bool anything = false;
    // Positions past the end of either list are ignored. A field shown as "(___) ___-____" has
    // only blanks at its typed positions, so it stores nothing.
    for (qsizetype i = 0; i < shown.size() && i < typedAt.size(); ++i)
        if (typedAt[i] && shown[i] != u'_' && shown[i] != u' ')
            anything = true;
    if (!anything)
        return {};
    // Qt's text keeps the literals and leaves out what was not typed.
    return text();
}

void MaskedEdit::setStoredText(const QString& text) { setText(text); }

QString upperCaseTyped(const QString& text) {
    QString upper;
    upper.reserve(text.size());
    // The text is walked one code point at a time, so a surrogate pair is upper-cased as a whole.
    for (qsizetype i = 0; i < text.size();) {
        // One character may take two UTF-16 units (a surrogate pair).
        const qsizetype units =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QString typed = text.mid(i, units);
        const QString capital = typed.toUpper();
        // A capital of a different length is refused, so the result always has the input's length.
        // For example, "ß" against "SS" gives sizes 1 and 2, and "ß" is kept.
        upper += capital.size() == typed.size() ? capital : typed;
        i += units;
    }
    return upper;
}

CharacterValidator::CharacterValidator(Accept accept, bool upperCase, QObject* parent)
    : QValidator(parent), m_accept(accept), m_upperCase(upperCase) {}

// The result is only Acceptable or Invalid. Digits means ASCII 0 to 9 only. The cursor position is
// left untouched, which stays correct because upper-casing never changes the length.
QValidator::State CharacterValidator::validate(QString& input, int&) const {
    for (const QChar c : input) {
        if (m_accept == Accept::Letters && !c.isLetter())
            return Invalid;
        if (m_accept == Accept::Digits && !(c >= u'0' && c <= u'9'))
            return Invalid;
    }
    if (m_upperCase)
        input = upperCaseTyped(input);
    return Acceptable;
}

UpperEdit::UpperEdit(int maxLength, QWidget* parent) : QLineEdit(parent) {
    setMaxLength(maxLength);
    // Parenting the validator to the edit deletes it together with the edit.
    setValidator(new CharacterValidator(CharacterValidator::Accept::Any, true, this));
}

LettersEdit::LettersEdit(int maxLength, bool upperCase, QWidget* parent) : QLineEdit(parent) {
    setMaxLength(maxLength);
    setValidator(new CharacterValidator(CharacterValidator::Accept::Letters, upperCase, this));
}

DigitEdit::DigitEdit(int maxLength, QWidget* parent) : QLineEdit(parent) {
    setMaxLength(maxLength);
    setValidator(new CharacterValidator(CharacterValidator::Accept::Digits, false, this));
}

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) {
    // Ten characters is the length of the mm/dd/yyyy form.
    setMaxLength(10);
    setPlaceholderText(QStringLiteral("mm/dd/yyyy"));
    connect(this, &QLineEdit::editingFinished, this, &DateEdit::tidy);
}

QDate DateEdit::date() const { return parseTypedDate(text()); }

void DateEdit::setDate(const QDate& date) { setText(formatDate(date)); }

// A field holding only spaces counts as empty, meaning no date.
bool DateEdit::isAcceptable() const { return text().trimmed().isEmpty() || date().isValid(); }

void DateEdit::tidy() {
    // Show what the date was read as; leave a text that is no date for the window to refuse.
    const QDate typed = date();
    // Only a valid date that is shown differently is rewritten, so the text is left alone when it
    // already matches.
    if (typed.isValid() && text() != formatDate(typed))
        setText(formatDate(typed));
}

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent) {
    // The combo is not editable, so typed keys reach keyPressEvent rather than a line edit.
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
}

void LookupCombo::addChoice(const QString& text, const QVariant& key) { addItem(text, key); }

void LookupCombo::clearChoices() { clear(); }

QVariant LookupCombo::currentKey() const {
    // An index of -1 means nothing is chosen, and a null key is returned.
    return currentIndex() < 0 ? QVariant() : currentData();
}

// findData returns -1 when no entry has the key, which clears the choice.
void LookupCombo::setCurrentKey(const QVariant& key) { setCurrentIndex(findData(key)); }

void LookupCombo::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Keys held with Ctrl or Alt count as not printable, so shortcuts such as Alt+X reach the base
    // class.
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!printable) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // Typing opens the list; the list then finds entries by the letters typed.
    showPopup();
    // The search runs on the opened list's view and moves to the matching entry there.
    view()->keyboardSearch(typed);
}

} // namespace brl
