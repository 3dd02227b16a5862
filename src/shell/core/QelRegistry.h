#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace brl {

// How a setting is written and read back.
enum class SettingKind {
    Integer = 0,  // decimal digits
    Boolean = 1,  // a number: 1 true, 0 false; any other number reads as true
    Text = 2,     // unchanged
    Real = 3,     // default float text
    Real2 = 4,    // as Real
    Date = 5,     // mm/dd/yyyy
    Time = 6,     // the workstation's long time format
    DateTime = 7, // date, a blank, time
};

// The machine-wide typed settings store (the vault reports keep "Shipdays" here). Key paths
// look like "\Software\Qel\brlmb"; they become groups of one settings file.
class TQelRegistry {
public:
    // settingsFile: where the machine's settings live (an INI file).
    explicit TQelRegistry(QString settingsFile);

    // "\Software\Qel\" + the program file's name up to its first full stop.
    const QString& KeyPath() const { return m_keyPath; }

    // Writes under keyPath, or KeyPath() when keyPath is empty.
    void WriteSetting(const QString& name, const QVariant& value, const QString& keyPath,
                      SettingKind kind) const;

    // The value under keyPath (or KeyPath()); the default when it is missing or cannot be
    // converted. Reading never writes: the file keeps its comments, order and bytes.
    QVariant ReadSetting(const QString& name, SettingKind kind, const QString& keyPath,
                         const QVariant& defaultValue) const;

    // The stored text of a value under keyPath (or KeyPath()), unconverted; nullopt when the
    // file or the value is missing. Read-only, like ReadSetting.
    std::optional<QString> ReadText(const QString& name, const QString& keyPath) const;

    const QString& settingsFile() const { return m_settingsFile; }

private:
    QString m_settingsFile;
    QString m_keyPath;
};

// The machine settings file: SharedDataDir + "Qel/Machine.ini". Clerks can write it.
QString machineSettingsFile();

// The system-wide settings file, writable only by the administrator. Its values take
// precedence for machine-wide constants such as the support constants. Fixed on purpose: an
// environment variable would let a clerk point the program at a file of their own.
inline constexpr auto SystemSettingsFile = "/etc/xdg/Qel/Machine.ini";

// The value of `key` ("Software/Qel/Support/KelpFactor") in INI text as the settings writer
// stores it: sections, "\" or "/" between groups, %-escaped key characters, quoted values
// with backslash escapes, ";" and "#" comment lines. nullopt when the key is missing. Values
// the writer marks as serialised objects ("@Variant(...)") come back as their raw text, never
// decoded.
std::optional<QString> IniValue(const QByteArray& iniText, const QString& key);

// "Barcodes" (boolean, default on) of the machine settings: whether the reports print the Code
// 128 of the serials beside them. A workstation whose printer cannot print them sharp enough to
// scan turns them off.
bool ReadBarcodesSetting();

// "LastDial": the dial-up entry the clerk used last, kept per user.
QString ReadLastDial();
void WriteLastDial(const QString& entryName);

} // namespace brl
