#pragma once

#include "toolkit/ReportOutput.h"
#include "toolkit/ReportPage.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace brl::test {

// Barcodes read back the way a scanner would read a printed page: the page rendered at 300
// dpi, as a print would come out, and decoded by zbarimg (Debian's zbar-tools).

inline bool haveBarcodeReader() { return !QStandardPaths::findExecutable("zbarimg").isEmpty(); }

// The Code 128 texts zbarimg reads in the images, sorted; a failure to run gives "<error>".
// Equal symbols of one image are read once; each image is read on its own.
inline QStringList decodeCode128(const std::vector<QImage>& images) {
    QTemporaryDir dir;
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                          QStringLiteral("-Scode128.enable")};
    for (std::size_t i = 0; i < images.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("page%1.png").arg(i));
        if (!images[i].convertToFormat(QImage::Format_Grayscale8).save(path))
            return {QStringLiteral("<error>")};
        arguments << path;
    }
    // One run for all: starting the reader costs more than reading a page.
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), arguments);
    if (!zbar.waitForFinished(120000))
        return {QStringLiteral("<error>")};
    QStringList found;
    const QString prefix = QStringLiteral("CODE-128:");
    for (const QString& line : QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(prefix))
            found << line.mid(prefix.size());
    std::sort(found.begin(), found.end());
    return found;
}

inline QStringList decodePage(const Page& page) { return decodeCode128({renderPage(page, 300)}); }

// Every page at 300 dpi, read in one run.
inline QStringList decodePages(const std::vector<Page>& pages) {
    std::vector<QImage> images;
    for (const Page& page : pages)
        images.push_back(renderPage(page, 300));
    return decodeCode128(images);
}

// The texts of the page's barcode items, sorted.
inline QStringList barcodeTexts(const Page& page) {
    QStringList texts;
    for (const PageItem& item : page.items)
        if (item.kind == PageItem::Kind::Barcode)
            texts << item.text;
    std::sort(texts.begin(), texts.end());
    return texts;
}

// A text item (with text) that a barcode's symbol, quiet zones included, runs into; empty
// when none does.
inline QString textUnderBarcode(const Page& page) {
    for (const PageItem& code : page.items) {
        if (code.kind != PageItem::Kind::Barcode)
            continue;
        for (const PageItem& text : page.items)
            if (text.kind == PageItem::Kind::Text && !text.text.trimmed().isEmpty()
                && text.rect.intersects(code.rect))
                return text.text + QStringLiteral(" under the barcode of ") + code.text;
    }
    return {};
}

} // namespace brl::test
