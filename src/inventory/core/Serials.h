#pragma once

#include <QString>

#include <optional>

namespace brl {

// The serial routines of a series. A serial is at most 10 characters; every routine works on
// its first 10. The mask language of the begin template:
//   "9" a digit, "a" a letter A-Z, "x" any character, "e" an optional trailing position (all of
//   the mask's "e" positions or none), an upper-case letter a letter from it up to the letter at
//   the same position of the end template; anything else is not tested. No serial holds a blank.
inline constexpr int SerialLength = 10;

// True when the serial fits the series' begin and end templates and tag type. Tag type "A"
// admits neither "I" nor "Q", and its first position must equal the template's first character
// unless that is an upper-case letter (then the letter range applies).
bool SerialFitsTemplate(const QString& serial, const QString& beginTemplate,
                        const QString& endTemplate, const QString& tagType);

// The serial counted forward `count` times over the counting positions of a converted mask
// (ConvertMask of the begin template against the serial): "9" positions count as one decimal
// number, "a" positions as letters above every digit, rightmost least significant; position 1
// never counts. A carry into a letter skips I, O and Q. A serial without counting positions, or
// a count of 0 or less, comes back unchanged. A carry out of the most significant position
// wraps it and is dropped: callers that must not wrap use AddToSerialWithin.
QString AddToSerial(const QString& serial, const QString& convertedMask, int count);

// AddToSerial, or nothing when counting would carry out of the most significant counting
// position (the mask cannot express the range, and a wrapped serial may already exist).
std::optional<QString> AddToSerialWithin(const QString& serial, const QString& convertedMask,
                                         int count);

// Negative, zero or positive as a sorts before, equal to or after b: the serials' letters in
// their order, then their digits, compared by character code; other characters do not count.
int CompareSerials(const QString& a, const QString& b);

} // namespace brl
