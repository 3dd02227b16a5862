#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace brl {

// An INI settings file as the settings writer keeps it (sections, "\" or "/" between groups,
// %-escaped key characters, quoted values with backslash escapes, ";" and "#" comments),
// changed line by line: setting a value rewrites that value's line only (or adds one line to
// its section), every other line stays byte for byte, comments and order included. The files
// hold an administrator's comments; a rewrite through the settings writer would drop them.
class IniFile {
public:
    // The text of a file (empty for a new one).
    explicit IniFile(const QByteArray& text = {});
    // The file's text; an unreadable file throws Error, a missing one reads as empty.
    static IniFile read(const QString& fileName);

    // The value of `key` ("Software/Qel/brlmb/Shipdays"; "\" counts as "/"); nullopt when
    // missing. The last line of a key counts.
    std::optional<QString> value(const QString& key) const;
    // Sets the key's last line to the value; a missing key gets a line at the end of the
    // section that holds its group (a new section at the end when none does). Nothing changes
    // when the key already holds the value.
    void setValue(const QString& key, const QString& value);
    // Removes the key, or the group of that name with every key and group under it.
    void remove(const QString& keyOrGroup);

    bool changed() const { return m_changed; }
    QByteArray text() const;
    // Writes the text when it changed: a new file under a temporary name moved over the old
    // one, so the file is either wholly old or wholly new. Throws Error when it cannot.
    void save(const QString& fileName) const;

private:
    struct Line {
        QByteArray bytes;   // as read, without the line end
        QByteArray ending;  // "\r\n", "\n" or nothing (the last line)
        QString section;    // the group of the section the line is in
        QString key;        // the full key of a value line; empty for any other line
        bool header = false;
    };
    void parse(const QByteArray& text);
    static void readLine(Line& line, QString& section);
    QByteArray newLineEnding() const;

    QList<Line> m_lines;
    bool m_changed = false;
};

// Writes one value into the INI file in place (IniFile::setValue, then save): nothing is written
// when the value is already stored. Throws Error when the file cannot be read or written.
void WriteIniValue(const QString& fileName, const QString& key, const QString& value);

// The settings writer's escapes undone: a key's "%XX", "%UXXXX" and "\" (for "/"); a value's
// quotes, backslash escapes, trailing ";" comment and "@@"/"@String(...)" marks.
QString iniUnescapedKey(const QString& raw);
QString iniUnescapedValue(const QString& raw);
// The same escapes made, as the settings writer makes them.
QString iniEscapedKey(const QString& key);
QString iniEscapedValue(const QString& value);

} // namespace brl
