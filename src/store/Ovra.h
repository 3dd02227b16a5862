#pragma once

#include <QString>

namespace brl {

// The host's fixed-width record: 144 characters, 15 fields at fixed positions, each
// left-aligned and padded with blanks. The last character belongs to no field.
inline constexpr int OvraFieldCount = 15;

struct OvraField {
    int start; // first character, counting from 1
    int width;
};

// The field table, built once from the widths.
const OvraField& ovraField(int field);
inline constexpr int OvraRecordSize = 144;

// The field's characters (fewer when the record is shorter), blanks trimmed on both sides.
// Field numbers are 0 to 14; another number gives empty text.
QString ReadOvraField(const QString& record, int field);

// Copies value into the field from its first character on; the rest of the field keeps what
// it held. An empty value changes nothing. Throws Error "Invalid Ovra Record Size" for a
// record that is not 144 characters, and "Ovra Field Value "<value>" to Large" for a value
// wider than the field.
void WriteOvraField(QString& record, int field, const QString& value);

} // namespace brl
