// The help book against the program's own sources: every help context a window or menu item
// passes has a page of its own, every page the contexts name exists, and every page can be
// reached from the contents.
#include "toolkit/HelpWindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace brl;

namespace {

const QString SourceDir = QStringLiteral(BRL_SOURCE_DIR);
const QString HelpDir = SourceDir + QStringLiteral("/resources/help/");

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Every context number the sources pass: the windows' help constants, the menu items' and the
// menus' numbers, with the file each was found in.
QMap<int, QString> contextsInCode() {
    const QList<QRegularExpression> patterns{
        // constexpr int DealerInventoryHelp = 1205; static constexpr int HelpContext = 500;
        QRegularExpression(QStringLiteral(R"(constexpr\s+int\s+\w*Help\w*\s*=\s*(\d+)\s*;)")),
        // menu items: {"InvDealer1", "&Dealer", {}, 1205, "hint", ...}
        QRegularExpression(
            QStringLiteral(R"(\{"\w+",\s*"[^"]*",\s*(?:\{\}|QKeySequence\([^)]*\)),\s*(\d+),)")),
        // menus: addMenu(nullptr, "File1", "&File", 1230)
        QRegularExpression(QStringLiteral(R"(addMenu\([^,]+,\s*"\w+",\s*"[^"]*",\s*(\d+)\))")),
    };
    QMap<int, QString> found;
    QDirIterator files(SourceDir + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString text = readText(path);
        for (const QRegularExpression& pattern : patterns) {
            QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
            while (matches.hasNext()) {
                const int context = matches.next().captured(1).toInt();
                if (context != 0)
                    found.insert(context, QDir(SourceDir).relativeFilePath(path));
            }
        }
    }
    return found;
}

QMap<int, QString> contextsInBook() {
    QMap<int, QString> pages;
    const QStringList lines = readText(HelpDir + QStringLiteral("contexts.txt")).split(u'\n');
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            pages.insert(line.left(equals).trimmed().toInt(), line.mid(equals + 1).trimmed());
    }
    return pages;
}

} // namespace

class TestHelpBook : public QObject {
    Q_OBJECT

private slots:
    void everyContextHasItsPage();
    void everyPageIsReachableFromTheContents();
};

void TestHelpBook::everyContextHasItsPage() {
    const QMap<int, QString> code = contextsInCode();
    // The scan finds the windows' numbers at all (a changed spelling would make it vacuous).
    for (const int known : {1205, 1210, 500, 501, 525, 1233, 7091, 8701, 478, 1260, 260, 265})
        QVERIFY2(code.contains(known), qPrintable(QString::number(known)));
    const QMap<int, QString> book = contextsInBook();
    QStringList missing;
    for (auto it = code.cbegin(); it != code.cend(); ++it) {
        const QString page = book.value(it.key());
        // The contents page is no answer to a window's Help.
        if (page.isEmpty() || page == QLatin1String("index.html") ||
            !QFile::exists(HelpDir + page))
            missing << QStringLiteral("%1 (%2): %3").arg(it.key()).arg(it.value(), page);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
    for (const QString& page : book)
        QVERIFY2(QFile::exists(HelpDir + page), qPrintable(page));
    // What the help window opens for them.
    const HelpBook help(HelpDir);
    QCOMPARE(help.pageFor(1205), QStringLiteral("dealerinventory.html"));
    QCOMPARE(help.pageFor(501), QStringLiteral("dmvreturns.html"));
}

void TestHelpBook::everyPageIsReachableFromTheContents() {
    const QRegularExpression link(QStringLiteral(R"(href="([^"#:]+\.html))"));
    QSet<QString> reached{QStringLiteral("index.html")};
    QStringList waiting{QStringLiteral("index.html")};
    while (!waiting.isEmpty()) {
        const QString page = waiting.takeFirst();
        const QString text = readText(HelpDir + page);
        QVERIFY2(!text.isEmpty(), qPrintable(page + QStringLiteral(" is linked but missing")));
        QRegularExpressionMatchIterator links = link.globalMatch(text);
        while (links.hasNext()) {
            const QString target = links.next().captured(1);
            if (!reached.contains(target)) {
                reached.insert(target);
                waiting.append(target);
            }
        }
    }
    QStringList unreachable;
    for (const QString& page : QDir(HelpDir).entryList({QStringLiteral("*.html")}, QDir::Files))
        if (!reached.contains(page))
            unreachable << page;
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestHelpBook)
#include "tst_helpbook.moc"
