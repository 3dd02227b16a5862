#include "toolkit/core/Barcode.h"

#include <zint.h>

#include <cmath>
#include <memory>

namespace brl {

namespace {
struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
} // namespace

QString SerialForBarcode(const QString& printed) {
    const QString serial = printed.trimmed();
    return serial == QLatin1String("N/A") ? QString() : serial;
}

std::optional<BarcodeSymbol> EncodeCode128(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    // Serials are plain ASCII; anything else would print bars no scanner types back as shown.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return std::nullopt;
    const QByteArray data = text.toLatin1();

    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return std::nullopt;
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size())) >= ZINT_ERROR)
        return std::nullopt;
    // The vector output gives the bars as rectangles, in units of its own; a module is the
    // drawing's width over the symbol's width in modules.
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector
        || symbol->width <= 0 || symbol->vector->width <= 0)
        return std::nullopt;
    const double unit = symbol->vector->width / symbol->width;

    BarcodeSymbol result;
    result.text = text;
    result.modules = symbol->width + 2 * BarcodeQuietModules;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next) {
        const int start = static_cast<int>(std::lround(rect->x / unit));
        const int width = static_cast<int>(std::lround(rect->width / unit));
        if (width <= 0 || start < 0 || start + width > symbol->width)
            return std::nullopt;
        result.bars.push_back({start + BarcodeQuietModules, width});
    }
    if (result.bars.empty())
        return std::nullopt;
    return result;
}

} // namespace brl
