/*
 * Implements MessageBoxes with QMessageBox's static dialogs, each modal over the active window and
 * titled with the application name, after turning the text's line breaks into line feeds. The
 * question forms turn the pressed button into a bool or an Answer.
 */
#include "toolkit/QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace brl {

namespace {

QWidget* owner() { return QApplication::activeWindow(); }

QString caption() { return QApplication::applicationName(); }

// Messages may break their lines with a bare carriage return; the box breaks on line feeds.
QString shown(QString text) {
    // Pairs are replaced first; otherwise each CR LF would become two line feeds. "a\r\nb\rc"
    // becomes "a\nb\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

void QtMessageBoxes::information(const QString& text) {
    QMessageBox::information(owner(), caption(), shown(text));
}

void QtMessageBoxes::warning(const QString& text) {
    QMessageBox::warning(owner(), caption(), shown(text));
}

void QtMessageBoxes::error(const QString& text) {
    QMessageBox::critical(owner(), caption(), shown(text));
}

bool QtMessageBoxes::yesNo(const QString& text) {
    // Yes is the default button here and No in yesNoDefaultNo; either way only Yes answers true.
    return QMessageBox::question(owner(), caption(), shown(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

bool QtMessageBoxes::yesNoDefaultNo(const QString& text) {
    return QMessageBox::question(owner(), caption(), shown(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

Answer QtMessageBoxes::yesNoCancel(const QString& text) {
    switch (QMessageBox::question(owner(), caption(), shown(text),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Cancel and any other result, such as the box being closed, answer Cancel.
    default:
        return Answer::Cancel;
    }
}

} // namespace brl
