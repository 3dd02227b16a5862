/*
 * Rewrites the store's SQLite-dialect statements for the server and builds the server's
 * table-creating statements. serverSql walks the text once, character by character. It copies
 * single-quoted literals and comments untouched, rewrites parameters, a few keywords and yes/no
 * comparisons, and records the highest parameter and the AS names. Inserts that insertedTable
 * accepts get RETURNING with the key. The name sets are built once from tableDefs() and reused.
 * serverCreateSql gives the table, then its declared indexes named by serverIndexName, then the
 * speed indexes passed through serverSql.
 */
#include "store/ServerSql.h"

#include "store/Schema.h"

#include <QSet>

#include <vector>

namespace brl {

namespace {

bool isWordStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The yes/no fields of every table, upper case.
const QSet<QString>& booleanFields() {
    // Built on the first call only and kept from then on; the names are upper case, so callers
    // look them up with an upper-cased word.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const TableDef& t : tableDefs())
            for (const FieldDef& f : t.fields)
                if (f.type == FieldType::Boolean)
                    set.insert(f.name.toUpper());
        return set;
    }();
    return names;
}

// The tables' and fields' names, upper case.
bool isStoreName(const QString& name) {
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const TableDef& t : tableDefs()) {
            set.insert(t.tableName().toUpper());
            for (const FieldDef& f : t.fields)
                set.insert(f.name.toUpper());
        }
        return set;
    }();
    return names.contains(name.toUpper());
}

// After a yes/no field at `from`: " = 0", "<> 1", "!= 0" with the literal's position; -1
// when something else follows.
qsizetype booleanLiteralAt(const QString& sql, qsizetype from) {
    // Example: for "IvPrint <> 1 AND", with `from` just after IvPrint, the space is skipped, "<>"
    // is taken, the next space is skipped and the position of the 1 is returned; an operator other
    // than =, <> or != gives -1.
    qsizetype i = from;
    const auto skipSpaces = [&] {
        while (i < sql.size() && sql.at(i).isSpace())
            ++i;
    };
    skipSpaces();
    if (sql.mid(i, 2) == QLatin1String("<>") || sql.mid(i, 2) == QLatin1String("!="))
        i += 2;
    else if (i < sql.size() && sql.at(i) == QLatin1Char('='))
        ++i;
    else
        return -1;
    skipSpaces();
    if (i >= sql.size() || (sql.at(i) != QLatin1Char('0') && sql.at(i) != QLatin1Char('1')))
        return -1;
    // A digit followed by a word character, as in "10" or "1x", is a longer token and not the
    // literal.
    if (i + 1 < sql.size() && isWordChar(sql.at(i + 1)))
        return -1;
    return i;
}

// The table an "INSERT INTO name" statement fills, when it is one of the store's tables with
// a key of its own and returns nothing yet; null otherwise.
const TableDef* insertedTable(const QString& sql) {
    // simplified() trims and collapses whitespace, so once the prefix matches, the table name
    // starts at offset 12, just after "INSERT INTO ".
    const QString simplified = sql.simplified();
    if (!simplified.startsWith(QLatin1String("INSERT INTO "), Qt::CaseInsensitive) ||
        simplified.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive))
        return nullptr;
    qsizetype end = 12;
    while (end < simplified.size() && isWordChar(simplified.at(end)))
        ++end;
    // Only a bare name is read; a quoted one gives an empty name, which matches no table.
    const QString name = simplified.mid(12, end - 12);
    // A matching table gets RETURNING only when its first field is AutoInc; otherwise the result
    // is null.
    for (const TableDef& t : tableDefs())
        if (t.tableName().compare(name, Qt::CaseInsensitive) == 0)
            return !t.fields.empty() && t.fields.front().type == FieldType::AutoInc ? &t : nullptr;
    return nullptr;
}

} // namespace

ServerSql serverSql(const QString& sql) {
    ServerSql out;
    QString& text = out.text;
    text.reserve(sql.size() + 16);
    qsizetype i = 0;
    const qsizetype n = sql.size();
    std::vector<bool> parens; // each open parenthesis: whether it holds a CAST's arguments
    bool castNext = false;    // CAST was the last word: its parenthesis comes next
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            // A literal, '' inside it standing for one quote.
            const qsizetype start = i++;
            // Example: in 'it''s' the doubled quote is stepped over as a pair and the scan ends at
            // the quote after s; an unclosed literal runs to the end of the text.
            while (i < n) {
                if (sql.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            text += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char('"')) {
            const qsizetype start = i++;
            while (i < n && sql.at(i) != QLatin1Char('"'))
                ++i;
            if (i < n)
                ++i;
            const QString quoted = sql.mid(start, i - start);
            // isStoreName ignores letter case, so "IvDetail" is written "ivdetail" when some table
            // or field has that name, while "C" is copied as written.
            text += isStoreName(quoted.mid(1, quoted.size() - 2)) ? quoted.toLower() : quoted;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype start = i;
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            text += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            text += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('?')) {
            ++i;
            const qsizetype start = i;
            while (i < n && sql.at(i).isDigit())
                ++i;
            // Example: "?2, ?, ?" gives $2, $3, $4: a bare "?" takes one past the highest number
            // so far, not one past the previous mark.
            const int number = i > start ? sql.mid(start, i - start).toInt() : out.parameters + 1;
            out.parameters = std::max(out.parameters, number);
            text += QLatin1Char('$') + QString::number(number);
        } else if (isWordStart(c) && (i == 0 || !isWordChar(sql.at(i - 1)))) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            const QString word = sql.mid(start, i - start);
            const QString upper = word.toUpper();
            if (upper == QLatin1String("CAST")) {
                // Spaces leave castNext set; the next '(' records it, and any other non-space
                // character clears it.
                castNext = true;
                text += word;
                continue;
            }
            // Inside a CAST's own parentheses AS names a type and is not recorded. The following
            // bare word is only peeked at; the next turn copies it. A quoted name after AS is not
            // recorded.
            if (upper == QLatin1String("AS") && !(!parens.empty() && parens.back())) {
                // A name given by AS, remembered in its own letter case: the server reads it
                // back in lower case.
                text += word;
                qsizetype j = i;
                while (j < n && sql.at(j).isSpace())
                    ++j;
                if (j < n && isWordStart(sql.at(j))) {
                    qsizetype k = j;
                    while (k < n && isWordChar(sql.at(k)))
                        ++k;
                    out.names << sql.mid(j, k - j);
                }
                continue;
            }
            if (upper == QLatin1String("IFNULL")) {
                text += QLatin1String("COALESCE");
            } else if (upper == QLatin1String("LIKE")) {
                text += QLatin1String("ILIKE");
            } else if (booleanFields().contains(upper)) {
                text += word;
                // Example: "IvPrint = 0" copies IvPrint and " = ", writes FALSE and resumes after
                // the digit. Only the field on the left is handled; "0 = IvPrint" stays as
                // written.
                const qsizetype literal = booleanLiteralAt(sql, i);
                if (literal >= 0) {
                    text += QStringView(sql).mid(i, literal - i);
                    text += sql.at(literal) == QLatin1Char('1') ? QLatin1String("TRUE")
                                                                : QLatin1String("FALSE");
                    i = literal + 1;
                }
            } else {
                text += word;
            }
        } else {
            if (c == QLatin1Char('(')) {
                // Pushing and then clearing castNext marks only the first '(' after CAST; inner
                // parentheses push false. A ')' with nothing open is copied without popping.
                parens.push_back(castNext);
            } else if (c == QLatin1Char(')') && !parens.empty()) {
                parens.pop_back();
            }
            if (!c.isSpace())
                castNext = false;
            text += c;
            ++i;
        }
    }
    if (const TableDef* table = insertedTable(sql)) {
        // Trailing spaces and semicolons go, so "INSERT INTO IvDetail (a) VALUES (?);" ends "...
        // VALUES ($1) RETURNING " followed by the key field.
        while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char(';')))
            text.chop(1);
        text += QStringLiteral(" RETURNING ") + table->keyField();
        out.returnsKey = true;
    }
    return out;
}

QString serverIndexName(const TableDef& table, const QString& declaredName) {
    // Every declaration in every table counts, without letter case, so two uses within one table
    // also count as two.
    int uses = 0;
    for (const TableDef& t : tableDefs())
        for (const IndexDef& index : t.indexes)
            if (index.name.compare(declaredName, Qt::CaseInsensitive) == 0)
                ++uses;
    if (uses > 1)
        return table.tableName() + QLatin1Char('_') + declaredName;
    return declaredName;
}

QStringList serverCreateSql(const TableDef& table) {
    const QString name = table.tableName();
    QStringList columns;
    for (const FieldDef& f : table.fields) {
        QString column = f.name + QLatin1Char(' ');
        switch (f.type) {
        case FieldType::AutoInc:
            column += QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY");
            if (!table.primaryKey.isEmpty())
                column += QStringLiteral(" PRIMARY KEY");
            break;
        case FieldType::Integer:
            column += QStringLiteral("INTEGER");
            break;
        case FieldType::Char:
            // Example: a Char field of size 30 gets CHECK (char_length(field) <= 30).
            column += QStringLiteral("TEXT COLLATE \"C\" CHECK (char_length(%1) <= %2)")
                          .arg(f.name)
                          .arg(f.size);
            break;
        case FieldType::Date:
            column += QStringLiteral("DATE");
            break;
        case FieldType::Timestamp:
            column += QStringLiteral("TIMESTAMP(0)");
            break;
        case FieldType::Boolean:
            column += QStringLiteral("BOOLEAN");
            break;
        }
        columns << column;
    }
    QStringList statements;
    statements << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\n  %2)")
                      .arg(name, columns.join(QStringLiteral(",\n  ")));
    // An index of the table files ends in the row's key, so the rows of one value come in key
    // order from the index alone (a grid's first page of a batch of a million items); the
    // server's get the key as their last column for the same.
    const QString key = table.keyField();
    for (const IndexDef& index : table.indexes) {
        // Example: with key ID, an index on Name becomes (Name, ID); an index on the key itself,
        // or in a table with no key, keeps its single field.
        const bool keyed = !key.isEmpty() && index.field.compare(key, Qt::CaseInsensitive) != 0;
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                          .arg(serverIndexName(table, index.name), name,
                               keyed ? index.field + QStringLiteral(", ") + key : index.field);
    }
    for (const SpeedIndex& index : speedIndexes(table))
        statements << serverSql(index.sql).text;
    return statements;
}

} // namespace brl
