#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace brl {

// A one-row barcode as modules: the dark bars, each from its first module for a number of
// modules, between a quiet zone on either side that the symbol's width already counts.
struct BarcodeSymbol {
    struct Bar {
        int start = 0; // in modules, from the symbol's left edge (quiet zone included)
        int width = 0; // in modules
    };
    QString text;           // what the symbol carries
    int modules = 0;        // the whole width in modules, quiet zones included
    std::vector<Bar> bars;
};

// Sizes that scan from a 300 dpi print: a narrow bar of three printer dots (0.254 mm, above the
// 0.25 mm a handheld reader needs) and ten modules of quiet zone on either side.
inline constexpr double BarcodeModuleMm = 0.254;
inline constexpr int BarcodeQuietModules = 10;
// The shortest bars still read by a handheld scanner passed across a line at an angle.
inline constexpr double BarcodeMinHeightMm = 5;

// Code 128 of text (printable ASCII): nullopt for an empty text or one the symbology cannot
// carry.
std::optional<BarcodeSymbol> EncodeCode128(const QString& text);

// The serial a report's barcode carries for a printed serial: trimmed, and empty (no barcode)
// for the "N/A" of a quantities-only batch, which has no items to scan.
QString SerialForBarcode(const QString& printed);

} // namespace brl
