#pragma once

#include "toolkit/ReportPage.h"

#include <QString>

#include <memory>

class QIODevice;

namespace brl {

// Writes laid-out pages as a PDF 1.4 file, page by page: each page goes to the device as it
// comes and only its object numbers stay behind, so a report of any length writes in the
// memory of one page. Items are placed as paintPage places them on a 600 dpi device; texts
// keep the preview's fonts, embedded once each (only the glyphs used) with a map back to
// their characters, so the text can be searched and copied.
class PdfDocument {
public:
    // Streams deflated at level 1 or written as they are (0).
    static constexpr int DefaultCompression = 1;

    PdfDocument(QIODevice& out, const QString& title, int compressLevel = DefaultCompression);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Writes one page. Throws Error when the device refuses a write.
    void addPage(const Page& page);
    // Writes the fonts, the page tree, the catalogue and the cross-reference table. The
    // document is complete only after this.
    void finish();
    int pageCount() const;

private:
    class Writer;
    std::unique_ptr<Writer> m_writer;
};

} // namespace brl
