/*
 * Shows one report file read-only, unwrapped and in a fixed-pitch font. The file is read once, the
 * first time the window is shown, converted through hostText with its line endings made uniform.
 * Files larger than MaxShownSize show only their start, followed by a note.
 */
#include "host/frmViewRpt.h"

#include "host/core/HostFiles.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace brl {

TViewRptFrm::TViewRptFrm(QString path, QWidget* parent)
    : QDialog(parent), m_path(std::move(path)), m_text(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Qel Reports View"));
    setObjectName(QStringLiteral("ViewRptFrm"));
    setSizeGripEnabled(true);
    resize(720, 540);

    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    m_text->setFont(mono);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setObjectName(QStringLiteral("Memo"));

    auto* close = new QPushButton(QStringLiteral("E&xit"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setToolTip(QStringLiteral("Close this screen"));
    close->setStatusTip(QStringLiteral("Close this screen"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* altX = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_X), this);
    connect(altX, &QShortcut::activated, close, &QPushButton::click);
    auto* ctrlX = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_X), this);
    connect(ctrlX, &QShortcut::activated, close, &QPushButton::click);

    auto* bar = new QHBoxLayout;
    bar->addWidget(close);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_text, 1);
}

QString TViewRptFrm::text() const { return m_text->toPlainText(); }

void TViewRptFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Later shows, such as after a minimise, keep the text already loaded.
    if (!m_loaded)
        load();
}

void TViewRptFrm::load() {
    // Set before the read, so a file that fails to open throws once and is not tried again on the
    // next show.
    m_loaded = true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the file %1: %2")
                        .arg(QDir::toNativeSeparators(m_path), file.errorString()));
    // At most MaxShownSize bytes are read, and hostText turns them into text.
    const QByteArray bytes = file.read(MaxShownSize);
    QString text = hostText(bytes);
    // CR LF pairs are replaced before lone CRs, so "a\r\nb\rc" becomes "a\nb\nc" with no doubled
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // file.size() is the whole file; with the 16 MiB cap the note reads "first 16 MB".
    if (file.size() > MaxShownSize)
        text += QStringLiteral("\n(Only the first %1 MB of this report are shown.)")
                    .arg(MaxShownSize / (1024 * 1024));
    m_text->setPlainText(text);
}

} // namespace brl
