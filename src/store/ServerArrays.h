#pragma once

#include <QtGlobal>

#include <string>

namespace brl {

// An array value for a database server, in the server's text form ({1,NULL,"A \"b\""}), so
// that one statement can take a thousand values for one parameter ("?1::integer[]") and
// unnest() them into rows. Text elements are quoted whole: a quote, a backslash, a comma or a
// brace inside one is its own character, never part of the array's syntax.
class ServerArray {
public:
    void appendNull() { separate() += "NULL"; }
    void appendInteger(qint64 value) { separate() += std::to_string(value); }
    void appendText(const std::string& utf8) {
        std::string& out = separate();
        out += '"';
        for (const char c : utf8) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    // The literal to bind; the array stays as it is.
    std::string literal() const { return m_elements + '}'; }
    bool empty() const { return m_count == 0; }
    int size() const { return m_count; }
    void clear() {
        m_elements.clear();
        m_elements.push_back('{');
        m_count = 0;
    }

private:
    std::string& separate() {
        if (m_count++ > 0)
            m_elements += ',';
        return m_elements;
    }

    std::string m_elements = "{";
    int m_count = 0;
};

} // namespace brl
