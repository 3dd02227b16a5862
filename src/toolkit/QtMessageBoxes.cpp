#include "toolkit/QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace brl {

namespace {

QWidget* owner() { return QApplication::activeWindow(); }

QString caption() { return QApplication::applicationName(); }

} // namespace

void QtMessageBoxes::information(const QString& text) {
    QMessageBox::information(owner(), caption(), text);
}

void QtMessageBoxes::warning(const QString& text) {
    QMessageBox::warning(owner(), caption(), text);
}

void QtMessageBoxes::error(const QString& text) {
    QMessageBox::critical(owner(), caption(), text);
}

bool QtMessageBoxes::yesNo(const QString& text) {
    return QMessageBox::question(owner(), caption(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

Answer QtMessageBoxes::yesNoCancel(const QString& text) {
    switch (QMessageBox::question(owner(), caption(), text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

} // namespace brl
