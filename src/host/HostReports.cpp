#include "host/HostReports.h"

#include "host/core/HostFiles.h"
#include "toolkit/FileDialogs.h"
#include "toolkit/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace brl {

namespace {

// The height of a printed line of 12 pt Courier, as a text printer spaces them.
constexpr double LineHeightMm = 12 * 25.4 / 72 * 1.15;

// A line as it prints: tabs to the next stop of 8, other control characters dropped (they
// are no text), trailing blanks removed.
QString printedLine(const QString& line) {
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        if (c == QLatin1Char('\t'))
            out += QString(8 - out.size() % 8, QLatin1Char(' '));
        else if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out += c;
    }
    qsizetype end = out.size();
    while (end > 0 && out[end - 1].isSpace())
        --end;
    out.truncate(end);
    return out;
}

// The lines of a text file, read one at a time.
class TextFileRows final : public RowSource {
public:
    explicit TextFileRows(const QString& path) : m_file(path) {
        if (!m_file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read the file %1: %2")
                            .arg(QDir::toNativeSeparators(path), m_file.errorString()));
    }

    std::optional<Row> next() override {
        if (m_file.atEnd())
            return std::nullopt;
        // A line ends at CR, LF or CR LF: hosts and old printers' files use any of them.
        QByteArray line;
        char c = 0;
        while (m_file.getChar(&c)) {
            if (c == '\n')
                break;
            if (c == '\r') {
                char after = 0;
                if (m_file.getChar(&after) && after != '\n')
                    m_file.ungetChar(after);
                break;
            }
            line += c;
        }
        if (m_file.error() != QFileDevice::NoError)
            throw Error(QStringLiteral("Cannot read the file %1: %2")
                            .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString()));
        return Row(m_names, {printedLine(hostText(line))});
    }

private:
    QFile m_file;
    QStringList m_names{QStringLiteral("Line")};
};

} // namespace

ReportJob textFileJob(const QString& path) {
    auto report = std::make_shared<Report>();
    report->title = QFileInfo(path).fileName();
    report->page.bodyFont.family = QStringLiteral("Courier New");
    report->page.bodyFont.pointSize = 12;
    report->detail.name = QStringLiteral("detail");
    report->detail.height = LineHeightMm;
    report->detail
        .field(QRectF(0, 0, report->page.contentWidth(), LineHeightMm), QStringLiteral("Line"))
        .family(QStringLiteral("Courier New"))
        .size(12);
    return {report, [path] { return std::make_unique<TextFileRows>(path); }, {}};
}

void PrintTextFile(const QString& path, QWidget* parent) {
    // Opened once here so that a missing file is told before any printer is asked.
    TextFileRows check(path);
    printReport(textFileJob(path), 1, false, parent);
}

void PrintHostReport(const QString& reportsDir, QWidget* parent) {
    const QString chosen = fileDialogs().openFileName(
        parent, QStringLiteral("Print Qel Host Report"), reportsDir,
        QStringLiteral("Qel Host Reports (screports.*)"));
    if (chosen.isEmpty())
        return;
    PrintTextFile(chosen, parent);
}

} // namespace brl
