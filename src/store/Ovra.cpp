/*
 * Maps the host's fixed-width record to its 15 fields and reads or writes one field of a record
 * string. The widths are summed at compile time to match the record size. They are turned once
 * into 1-based start positions in a table built on first use. ReadOvraField and WriteOvraField
 * both look a field up there before slicing or overwriting the record.
 */
#include "store/Ovra.h"

#include "toolkit/core/Error.h"

#include <array>

namespace brl {

namespace {

constexpr std::array<int, OvraFieldCount> widths = {8, 8, 8, 5, 5, 5, 15, 15, 1, 10, 10, 7, 8, 38, 0};

constexpr int sumOfWidths() {
    int sum = 0;
    for (int w : widths)
        sum += w;
    return sum;
}
static_assert(1 + sumOfWidths() == OvraRecordSize, "the fields end where the record does");

struct OvraTable {
    std::array<OvraField, OvraFieldCount> fields{};

    OvraTable() {
        int start = 1;
        for (int i = 0; i < OvraFieldCount; ++i) {
            // Each start is the previous start plus its width: field 0 starts at 1, field 1 at 9,
            // field 6 at 40, and field 14, of width 0, at 144.
            fields[static_cast<size_t>(i)] = {start, widths[static_cast<size_t>(i)]};
            start += widths[static_cast<size_t>(i)];
        }
    }
};

const OvraTable& table() {
    static const OvraTable t;
    return t;
}

bool validField(int field) { return field >= 0 && field < OvraFieldCount; }

} // namespace

const OvraField& ovraField(int field) {
    if (!validField(field))
        throw Error(QStringLiteral("Invalid Ovra field number %1").arg(field));
    return table().fields[static_cast<size_t>(field)];
}

QString ReadOvraField(const QString& record, int field) {
    if (!validField(field))
        return {};
    const OvraField& f = ovraField(field);
    // Starts count from 1, so field 6 reads mid(39, 15); mid gives fewer characters when the
    // record ends early.
    return record.mid(f.start - 1, f.width).trimmed();
}

void WriteOvraField(QString& record, int field, const QString& value) {
    if (value.isEmpty())
        return;
    if (record.size() != OvraRecordSize)
        throw Error(QStringLiteral("Invalid Ovra Record Size"));
    const OvraField& f = ovraField(field);
    if (value.size() > f.width)
        throw Error(QStringLiteral("Ovra Field Value \"") + value + QStringLiteral("\" to Large"));
    record.replace(f.start - 1, value.size(), value);
}

} // namespace brl
