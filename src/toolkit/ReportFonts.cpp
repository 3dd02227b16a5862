/*
 * Maps a report's font family to one installed on the system and builds the QFont the layout and
 * painter use. installedFamily keeps every answer in a process-wide cache, so the font database is
 * asked about each family name only once.
 */
#include "toolkit/ReportFonts.h"

#include <QFontDatabase>
#include <QHash>

namespace brl {

QString installedFamily(const QString& family) {
    // The cache is keyed by the family exactly as given, so "Arial" and "ARIAL" get separate
    // entries, although both find their twin through the lower-cased table.
    static QHash<QString, QString> chosen;
    const auto known = chosen.constFind(family);
    if (known != chosen.constEnd())
        return *known;

    static const QHash<QString, QString> twins{
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
    };
    QString result = family;
    const QString twin = twins.value(family.toLower());
    // The twin replaces the family only when the family itself is missing and the twin is present;
    // otherwise the name passes through unchanged, even when neither is installed.
    if (!twin.isEmpty() && !QFontDatabase::hasFamily(family) && QFontDatabase::hasFamily(twin))
        result = twin;
    chosen.insert(family, result);
    return result;
}

QFont qtFont(const ReportFont& font) {
    QFont result(installedFamily(font.family));
    result.setPointSizeF(font.pointSize);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    // Same glyph widths at every resolution: the layout measures at one, paints at another.
    result.setHintingPreference(QFont::PreferNoHinting);
    // Kerning is turned off for the same reason as hinting: widths must not change between the
    // measuring and painting resolutions.
    result.setKerning(false);
    return result;
}

} // namespace brl
