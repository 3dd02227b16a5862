#pragma once

#include <QString>

#include <stdexcept>

namespace brl {

// The one exception type of the program: a message a clerk can read. Anything not caught by
// the window that raised it ends in the main window's unexpected-error handler.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The readable text of any exception, for logs and boxes.
QString errorText(const std::exception& e);

} // namespace brl
