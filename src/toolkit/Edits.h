#pragma once

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QValidator>

namespace brl {

// The Qt input mask for an edit picture. Pictures use the workstation's mask letters:
// 0 digit required, 9 digit optional, # digit or sign optional, L letter required, l letter
// optional, A letter or digit required, a optional, C any character required, c optional,
// \ takes the next character literally; everything else is a literal kept in the text.
// "(999) 999-9999" is a telephone number, "99999-9999" a zip code.
QString inputMaskFor(const QString& picture);

// A field typed against a picture. Its text keeps the picture's literals ("(555) 123-4567");
// a field with nothing typed into it is empty.
class MaskedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskedEdit(const QString& picture, QWidget* parent = nullptr);
    QString picture() const { return m_picture; }
    // The text to store: the literals with the typed characters, or empty when nothing was typed.
    QString storedText() const;
    void setStoredText(const QString& text);

private:
    QString m_picture;
};

// The text in capitals, character by character: a character whose capital is longer than
// itself ("ß" -> "SS") stays as typed, so nothing typed is dropped, moved or lengthened and
// the field's size still holds.
QString upperCaseTyped(const QString& text);

// Accepts only some characters, optionally turning letters to upper case as they are typed.
class CharacterValidator final : public QValidator {
public:
    enum class Accept { Any, Letters, Digits };
    CharacterValidator(Accept accept, bool upperCase, QObject* parent = nullptr);
    State validate(QString& input, int& position) const override;

private:
    Accept m_accept;
    bool m_upperCase;
};

// Upper-case text (codes, clerk ids, serials): letters become capitals as they are typed.
class UpperEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit UpperEdit(int maxLength = 32767, QWidget* parent = nullptr);
};

// Letters only (a state code), in capitals when upperCase.
class LettersEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LettersEdit(int maxLength = 32767, bool upperCase = true, QWidget* parent = nullptr);
};

// Digits 0 to 9 only (quantities, day counts); Backspace and the arrows work as usual.
class DigitEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DigitEdit(int maxLength = 32767, QWidget* parent = nullptr);
    // The number typed; 0 when the field is empty.
    int value() const { return text().toInt(); }
};

// A date typed as mm/dd/yyyy. "3/5/05" becomes 03/05/2005 when the clerk leaves the field
// (two-digit years: 1910 to 2009). Empty means no date.
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);
    // The date; invalid when the field is empty or does not hold a date.
    QDate date() const;
    void setDate(const QDate& date);
    // True when the field is empty or holds a date.
    bool isAcceptable() const;

private:
    void tidy();
};

// A drop-down list of choices from a table (a dealer, a state): each entry shows a text and
// carries a key. It opens as soon as the clerk starts typing and jumps to the first entry
// beginning with what was typed.
class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget* parent = nullptr);
    void addChoice(const QString& text, const QVariant& key);
    void clearChoices();
    // The key of the chosen entry; null when none is chosen.
    QVariant currentKey() const;
    // Chooses the entry with this key; none when no entry has it.
    void setCurrentKey(const QVariant& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace brl
