/*
 * Reads, edits and writes back INI settings text in the settings writer's escaping, keeping every
 * untouched line byte for byte. parse splits the bytes into Line records that keep their own
 * endings. readLine tags each record with the section in force and, for value lines, the full
 * slash-joined key. value, setValue and remove work only on that list, and text joins bytes and
 * endings again. Any edit sets m_changed, which lets save skip an unchanged file.
 */
#include "toolkit/core/IniFile.h"

#include "toolkit/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace brl {

namespace {

// Gives the value of one hexadecimal digit in either case, or -1 for any other character; callers
// treat -1 as the end of a digit run.
int hexValue(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Example: "\A\B/" becomes "A/B", so keys compare equal whatever separator or outer slashes they
// were written with.
QString normalisedKey(const QString& key) {
    QString k = key;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (k.startsWith(QLatin1Char('/')))
        k.remove(0, 1);
    while (k.endsWith(QLatin1Char('/')))
        k.chop(1);
    return k;
}

// The added slash keeps "Ab" from counting as under group "A"; a key is under itself.
bool under(const QString& key, const QString& group) {
    return key == group || key.startsWith(group + QLatin1Char('/'));
}

// Where a raw value's trailing comment begins (the blanks before an unquoted ";"), or -1.
qsizetype commentStart(const QString& raw) {
    // A backslash skips the character after it, so an escaped quote or ";" neither toggles quoting
    // nor starts a comment.
    bool quoted = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char(';')) {
            qsizetype start = i;
            while (start > 0 && raw.at(start - 1).isSpace())
                --start;
            return start;
        }
    }
    return -1;
}

// The empty group is written as [General] and a real group named General as [%General], the
// reverse of what readLine does.
QString sectionHeader(const QString& group) {
    if (group.isEmpty())
        return QStringLiteral("[General]");
    if (group == QLatin1String("General"))
        return QStringLiteral("[%General]");
    return QLatin1Char('[') + iniEscapedKey(group) + QLatin1Char(']');
}

} // namespace

// A "%" without enough hex digits after it is kept as it is. "%U" takes four digits, a plain "%"
// two. Example: "A\B%20C" gives "A/B C".
QString iniUnescapedKey(const QString& raw) {
    QString key;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('\\')) {
            key += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%')) {
            const bool wide = i + 1 < raw.size() && raw.at(i + 1) == QLatin1Char('U');
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype first = i + (wide ? 2 : 1);
            int code = 0;
            bool ok = first + digits <= raw.size();
            for (qsizetype k = 0; ok && k < digits; ++k) {
                const int v = hexValue(raw.at(first + k));
                ok = v >= 0;
                code = code * 16 + v;
            }
            if (ok) {
                key += QChar(static_cast<char16_t>(code));
                i = first + digits - 1;
                continue;
            }
        }
        key += c;
    }
    return key;
}

QString iniUnescapedValue(const QString& raw) {
    QString value;
    bool quoted = false;
    // Trailing unquoted blanks never advance keep, so the final truncate drops them while blanks
    // inside quotes stay. Example: '  "a b "  ; x' skips the leading blanks, reaches keep 4 at the
    // closing quote, stops at ";" and truncates the two blanks before it.
    qsizetype keep = 0; // length of value up to its last character that counts at the end
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            keep = value.size();
            continue;
        }
        if (!quoted && c == QLatin1Char(';'))
            break;
        // Blanks before the value's first character are skipped only outside quotes.
        if (!quoted && c.isSpace() && value.isEmpty())
            continue;
        if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            const QChar e = raw.at(++i);
            static const QString codes = QStringLiteral("abfnrtv");
            static const QString meant = QStringLiteral("\a\b\f\n\r\t\v");
            if (const qsizetype at = codes.indexOf(e); at >= 0) {
                value += meant.at(at);
            } else if (e == QLatin1Char('x') || (e >= QLatin1Char('0') && e <= QLatin1Char('7'))) {
                // Octal and hex escapes take digits up to the first non-digit, with no length
                // limit, and the code is cut to 16 bits. Example: "\x4g" gives the character with
                // code 4, then "g".
                const bool hex = e == QLatin1Char('x');
                int code = hex ? 0 : e.unicode() - '0';
                while (i + 1 < raw.size()) {
                    const QChar d = raw.at(i + 1);
                    const int v = hex ? hexValue(d)
                                      : (d >= QLatin1Char('0') && d <= QLatin1Char('7')
                                             ? d.unicode() - '0'
                                             : -1);
                    if (v < 0)
                        break;
                    code = code * (hex ? 16 : 8) + v;
                    ++i;
                }
                value += QChar(static_cast<char16_t>(code & 0xFFFF));
            } else {
                value += e;
            }
            keep = value.size();
            continue;
        }
        value += c;
        if (quoted || !c.isSpace())
            keep = value.size();
    }
    value.truncate(keep);
    // "@@" marks a value that really starts with "@" (see iniEscapedValue). "@String(...)" is
    // unwrapped, and any other "@" form is returned as stored.
    if (value.startsWith(QLatin1String("@@")))
        return value.mid(1);
    if (value.startsWith(QLatin1String("@String(")) && value.endsWith(QLatin1Char(')')))
        return value.mid(8, value.size() - 9);
    return value;
}

// Letters, digits, "_", "-" and "." stay as they are, and "/" becomes "\". Anything else becomes
// upper-case "%XX" up to 0xFF and "%UXXXX" above. Example: a space gives "%20".
QString iniEscapedKey(const QString& key) {
    QString escaped;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u == '/')
            escaped += QLatin1Char('\\');
        else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                 u == '_' || u == '-' || u == '.')
            escaped += c;
        else if (u <= 0xFF)
            escaped += QStringLiteral("%%1").arg(uint(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            escaped += QStringLiteral("%U%1").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper();
    }
    return escaped;
}

QString iniEscapedValue(const QString& value) {
    // A value that starts with "@" would read as a serialised object: the writer doubles it.
    const QString text = value.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + value : value;
    // The value is quoted when reading would trim blanks at either end, when it holds an escaped
    // control character, or when it holds ";", "," or "=".
    bool quotes = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    QString body;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        static const QString meant = QStringLiteral("\a\b\f\n\r\t\v");
        static const QString codes = QStringLiteral("abfnrtv");
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            body += QLatin1Char('\\');
            body += c;
        } else if (const qsizetype at = meant.indexOf(c); at >= 0) {
            body += QLatin1Char('\\');
            body += codes.at(at);
            quotes = true;
        } else if (u < 0x20 || u == 0x7f) {
            // Other control characters become an unpadded lowercase hex escape; for example, code
            // 1 gives "\x1".
            body += QStringLiteral("\\x%1").arg(uint(u), 0, 16);
            // A hex digit after the escape would extend it: end the quotes and start again.
            if (i + 1 < text.size() && hexValue(text.at(i + 1)) >= 0)
                body += QStringLiteral("\"\"");
            quotes = true;
        } else {
            if (c == QLatin1Char(';') || c == QLatin1Char(',') || c == QLatin1Char('='))
                quotes = true;
            body += c;
        }
    }
    return quotes ? QLatin1Char('"') + body + QLatin1Char('"') : body;
}

IniFile::IniFile(const QByteArray& text) { parse(text); }

IniFile IniFile::read(const QString& fileName) {
    QFile file(fileName);
    // A missing file reads as empty, so a first setValue followed by save creates it.
    if (!file.exists())
        return IniFile();
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the settings file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return IniFile(file.readAll());
}

void IniFile::parse(const QByteArray& text) {
    QString section;
    qsizetype start = 0;
    // Each line keeps its own ending, and a last line without one gets an empty ending, so text()
    // rebuilds the input exactly. A file that ends in a newline gets no extra empty line.
    while (start < text.size()) {
        const qsizetype end = text.indexOf('\n', start);
        Line line;
        if (end < 0) {
            line.bytes = text.mid(start);
            start = text.size();
        } else {
            line.bytes = text.mid(start, end - start);
            line.ending = "\n";
            if (line.bytes.endsWith('\r')) {
                line.bytes.chop(1);
                line.ending = "\r\n";
            }
            start = end + 1;
        }
        readLine(line, section);
        m_lines.append(std::move(line));
    }
}

void IniFile::readLine(Line& line, QString& section) {
    QString text = QString::fromUtf8(line.bytes).trimmed();
    // A leading byte order mark is ignored for parsing, but its bytes stay in line.bytes.
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1).trimmed();
    line.section = section;
    if (text.isEmpty() || text.startsWith(QLatin1Char(';')) || text.startsWith(QLatin1Char('#')))
        return;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
        const QString raw = text.mid(1, close < 0 ? -1 : close - 1).trimmed();
        // The writer keeps ungrouped keys under [General] and a group of that name as
        // [%General].
        section = raw == QLatin1String("General")    ? QString()
                  : raw == QLatin1String("%General") ? QStringLiteral("General")
                                                     : normalisedKey(iniUnescapedKey(raw));
        line.section = section;
        line.header = true;
        return;
    }
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // A line with no "=", or with "=" first, is neither a key nor a header and is kept as it is.
    if (equals <= 0)
        return;
    const QString name = iniUnescapedKey(text.left(equals).trimmed());
    line.key = normalisedKey(section.isEmpty() ? name : section + QLatin1Char('/') + name);
}

std::optional<QString> IniFile::value(const QString& key) const {
    const QString wanted = normalisedKey(key);
    // Searching from the end makes the last of duplicate lines win, as in setValue.
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        const Line& line = m_lines.at(i);
        if (!line.key.isEmpty() && line.key == wanted) {
            const QString text = QString::fromUtf8(line.bytes);
            // The value is unescaped from the line's current bytes, so a value set by setValue
            // reads back at once.
            return iniUnescapedValue(text.mid(text.indexOf(QLatin1Char('=')) + 1));
        }
    }
    return std::nullopt;
}

// One CRLF line anywhere makes new lines CRLF. Otherwise, and for an empty file, new lines end
// with LF.
QByteArray IniFile::newLineEnding() const {
    for (const Line& line : m_lines)
        if (line.ending == "\r\n")
            return "\r\n";
    return "\n";
}

void IniFile::setValue(const QString& key, const QString& newValue) {
    const QString wanted = normalisedKey(key);
    if (wanted.isEmpty())
        throw Error(QStringLiteral("A setting needs a name."));
    // The key's own line: only its value part changes; a comment after it stays.
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        Line& line = m_lines[i];
        if (line.key != wanted)
            continue;
        // An unchanged value leaves m_changed as it was, so this call alone makes save write
        // nothing.
        if (value(wanted) == newValue)
            return;
        const QString text = QString::fromUtf8(line.bytes);
        // Blanks after "=" and any comment after the value are kept. Example: "Days = 5 ; old" set
        // to 7 gives "Days = 7 ; old".
        qsizetype valueStart = text.indexOf(QLatin1Char('=')) + 1;
        while (valueStart < text.size() && (text.at(valueStart) == QLatin1Char(' ') ||
                                            text.at(valueStart) == QLatin1Char('\t')))
            ++valueStart;
        const QString raw = text.mid(valueStart);
        const qsizetype comment = commentStart(raw);
        const QString rest = comment < 0 ? QString() : raw.mid(comment);
        line.bytes = (text.left(valueStart) + iniEscapedValue(newValue) + rest).toUtf8();
        m_changed = true;
        return;
    }

    // A new line in the section of the longest group that holds the key: the general section
    // for a key without a group, as the settings writer lays them out.
    std::optional<QString> group;
    for (const Line& line : m_lines) {
        if (!line.header && line.key.isEmpty())
            continue; // a blank or comment line alone makes no section
        // Only header and value lines count. The general section holds keys without "/", and any
        // other section holds keys that start with its group and a slash; the longest group wins.
        // Example: for "A/B/C" with sections [A] and [A\B], the line written is "C=..." under
        // [A\B].
        const bool holds = line.section.isEmpty()
                               ? !wanted.contains(QLatin1Char('/'))
                               : wanted.startsWith(line.section + QLatin1Char('/'));
        if (holds && (!group || line.section.size() > group->size()))
            group = line.section;
    }
    // after is always found once group is set, because group came from one of these lines. With
    // repeated sections of the same name, it is the last such line in the file.
    qsizetype after = -1; // the section's last header or value line
    if (group)
        for (qsizetype i = 0; i < m_lines.size(); ++i)
            if (m_lines.at(i).section == *group && (m_lines.at(i).header || !m_lines.at(i).key.isEmpty()))
                after = i;
    const QByteArray ending = newLineEnding();
    if (group) {
        const QString name = group->isEmpty() ? wanted : wanted.mid(group->size() + 1);
        Line line;
        line.bytes = (iniEscapedKey(name) + QLatin1Char('=') + iniEscapedValue(newValue)).toUtf8();
        line.section = *group;
        line.key = wanted;
        Line& previous = m_lines[after];
        // The new line takes over the previous line's ending. If the previous line was the
        // unterminated last line, it gets the file's ending and the new line becomes the last.
        line.ending = previous.ending.isEmpty() ? QByteArray() : previous.ending;
        if (previous.ending.isEmpty())
            previous.ending = ending;
        m_lines.insert(after + 1, std::move(line));
        m_changed = true;
        return;
    }

    // A section of its own at the end, after a blank line.
    const qsizetype slash = wanted.indexOf(QLatin1Char('/'));
    // Only the first "/" splits: "A/B/C" makes section [A] with the key line "B\C=...".
    const QString section = slash < 0 ? QString() : wanted.left(slash);
    const QString name = slash < 0 ? wanted : wanted.mid(slash + 1);
    if (!m_lines.isEmpty()) {
        // The old last line gets an ending first so the new lines do not join it. A blank line is
        // added only when the last line is not blank already.
        if (m_lines.back().ending.isEmpty())
            m_lines.back().ending = ending;
        if (!m_lines.back().bytes.trimmed().isEmpty())
            m_lines.append(Line{{}, ending, m_lines.back().section, {}, false});
    }
    m_lines.append(Line{sectionHeader(section).toUtf8(), ending, section, {}, true});
    m_lines.append(Line{(iniEscapedKey(name) + QLatin1Char('=') + iniEscapedValue(newValue)).toUtf8(),
                        ending, section, wanted, false});
    m_changed = true;
}

void IniFile::remove(const QString& keyOrGroup) {
    const QString gone = normalisedKey(keyOrGroup);
    if (gone.isEmpty())
        return;
    QList<Line> kept;
    bool inGoneSection = false;
    for (Line& line : m_lines) {
        // A header decides whether the lines after it, up to the next header, are removed; lines
        // before the first header never are. Example: removing "A" drops [A] and [A\B] with their
        // comments, plus "A/x" keys in any section.
        if (line.header)
            inGoneSection = under(line.section, gone);
        // A whole section under the group goes with its comments; elsewhere only the keys.
        if (inGoneSection || (!line.key.isEmpty() && under(line.key, gone))) {
            m_changed = true;
            continue;
        }
        kept.append(std::move(line));
    }
    m_lines = std::move(kept);
}

QByteArray IniFile::text() const {
    QByteArray bytes;
    for (const Line& line : m_lines)
        bytes += line.bytes + line.ending;
    return bytes;
}

void IniFile::save(const QString& fileName) const {
    // A file that has not changed is not written, even when it does not exist yet.
    if (!m_changed)
        return;
    const QString folder = QFileInfo(fileName).absolutePath();
    QSaveFile file(fileName);
    const QByteArray bytes = text();
    // The folder is made first so the save file can be created. commit puts the file in place only
    // after every byte has been written.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write the settings file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

// Each call reads and parses the whole file again, so setting several keys this way costs one read
// and one write each.
void WriteIniValue(const QString& fileName, const QString& key, const QString& value) {
    IniFile file = IniFile::read(fileName);
    file.setValue(key, value);
    file.save(fileName);
}

} // namespace brl
