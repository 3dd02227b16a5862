/*
 * Builds the read-only log viewer window and the text it shows. logViewText reads the tail of a
 * log through readLogTail and turns line breaks into "\n". It expands tabs with expandTabs and
 * puts notes in front that name where the left-out and older entries are. TLogViewerForm loads
 * that text once in its constructor and offers Clear Log, Exit, Help and ten line bookmarks. Its
 * event override sends status tips to its own status bar.
 */
#include "maintenance/Logview.h"

#include "toolkit/ActOnce.h"
#include "toolkit/Help.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/core/LogFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace brl {

namespace {
constexpr int LogViewerHelp = 70;
}

// Example: in "ab\tc" the tab sits at column 2, so 8 - 2 = 6 blanks bring the text to column 8,
// giving "ab      c". A newline resets the column to 0.
QString expandTabs(const QString& text) {
    QString out;
    out.reserve(text.size());
    int column = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\t')) {
            const int blanks = 8 - column % 8;
            out.append(QString(blanks, QLatin1Char(' ')));
            column += blanks;
        } else {
            out.append(c);
            column = (c == QLatin1Char('\n')) ? 0 : column + 1;
        }
    }
    return out;
}

QString logViewText(const QString& fileName) {
    const LogTail tail = readLogTail(fileName);
    QString text = tail.text;
    // "\r\n" is turned into "\n" before the tabs are expanded, so a stray "\r" never counts as a
    // column there.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QString notes;
    // A skippedBytes value above 0 means the start of the file was left out. The size is shown in
    // whole KB, rounded down: a 65536-byte tail reads "64 KB".
    if (tail.skippedBytes > 0)
        notes += QStringLiteral("(This log is long: only its last %1 KB are shown. The earlier "
                                "lines are in the file %2.)\n")
                     .arg(LogViewTailSize / 1024)
                     .arg(QDir::toNativeSeparators(fileName));
    // The older generation is mentioned only when its file exists.
    const QString older = olderLogGeneration(fileName);
    if (QFileInfo::exists(older))
        notes += QStringLiteral("(Earlier entries are in the file %1.)\n")
                     .arg(QDir::toNativeSeparators(older));
    return notes + expandTabs(text);
}

TLogViewerForm::TLogViewerForm(const QString& fileName, const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Tool), m_viewer(new QPlainTextEdit(this)), m_status(new QStatusBar(this)) {
    // The caption is cut to its first 30 characters.
    setWindowTitle(caption.left(30));
    setObjectName(QStringLiteral("LogViewerForm"));
    setSizeGripEnabled(true);
    move(34, 4);
    resize(760, 520);

    auto* clear = new QPushButton(QStringLiteral("&Clear Log"), this);
    clear->setObjectName(QStringLiteral("ClearLog"));
    clear->setStatusTip(QStringLiteral("Delete log information and close window"));
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    exit->setObjectName(QStringLiteral("ExitButton"));
    exit->setStatusTip(QStringLiteral("Close this screen"));
    // Enter must never delete a log: it closes the window and keeps the file.
    exit->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setStatusTip(QStringLiteral("Help on the log viewer"));
    // On No, the window stays open and the file is untouched. On Yes, the window closes with
    // ClearLog and deleting the file is left to the caller.
    ActOnce::connect(clear, this, [this, fileName] {
        if (messageBoxes().yesNoDefaultNo(QStringLiteral("Delete the log information in \"%1\"?")
                                              .arg(QFileInfo(fileName).fileName())))
            done(ClearLog);
    });
    connect(exit, &QPushButton::clicked, this, [this] { done(Exit); });
    connect(help, &QPushButton::clicked, this, [this] { showHelpContext(LogViewerHelp, this); });
    // Alt+X clicks Exit, so it closes the window with Exit, just like the button.
    auto* altX = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_X), this);
    connect(altX, &QShortcut::activated, exit, &QPushButton::click);
    // Bookmarks: Ctrl+Shift+digit marks the caret's line, Ctrl+digit goes back to it.
    auto bookmarks = std::make_shared<std::array<int, 10>>();
    // The array is shared by all twenty bookmark lambdas. -1 marks an unset slot, and Ctrl+digit
    // on an unset slot does nothing.
    bookmarks->fill(-1);
    for (int digit = 0; digit < 10; ++digit) {
        const auto key = static_cast<Qt::Key>(Qt::Key_0 + digit);
        auto* mark = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | key), this);
        // Stores the caret's block number, which is its line because wrapping is off and the text
        // never changes after loading.
        connect(mark, &QShortcut::activated, this, [this, bookmarks, digit] {
            (*bookmarks)[static_cast<size_t>(digit)] = m_viewer->textCursor().blockNumber();
        });
        auto* go = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(go, &QShortcut::activated, this, [this, bookmarks, digit] {
            const int line = (*bookmarks)[static_cast<size_t>(digit)];
            if (line < 0)
                return;
            // The cursor is placed at the start of the marked line, and centerCursor scrolls that
            // line to the middle of the view.
            QTextCursor cursor(m_viewer->document()->findBlockByNumber(line));
            m_viewer->setTextCursor(cursor);
            m_viewer->centerCursor();
        });
    }

    // A fixed-pitch font keeps expanded tabs in columns. The TypeWriter hint asks for a monospaced
    // fallback when Courier New is not found.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(8);
    m_viewer->setFont(mono);
    m_viewer->setReadOnly(true);
    m_viewer->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_viewer->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_viewer->setStatusTip(QStringLiteral("Log Contents"));
    // Read once and let go: the caller may delete the file as soon as the window closes.
    m_viewer->setPlainText(logViewText(fileName));

    auto* bar = new QHBoxLayout;
    bar->addWidget(clear);
    bar->addWidget(exit);
    bar->addStretch();
    bar->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(bar);
    layout->addWidget(m_viewer, 1);
    layout->addWidget(m_status);
    m_viewer->setFocus();
}

QString TLogViewerForm::contents() const { return m_viewer->toPlainText(); }

// Status tips from the buttons and the viewer reach the dialog here. They are shown on its own
// status bar and marked handled.
bool TLogViewerForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        m_status->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

} // namespace brl
