#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The start-up context of one program: which clock it serves and where it works.
// The process owns one, fills it at start-up and keeps it until exit.
// NumEquip, IP and Porta are Windows-1252 bytes, passed through untouched.
struct EquipmentSettings {
    QString Caminho;       // the executable's folder, ending with "/"
    QString ArquivoConfig; // "Config" + NumEquip + ".ini", no folder
    QByteArray NumEquip;
    QByteArray IP;
    QByteArray Porta;

    // Empty while no settings file name is known (a start with a bad argument):
    // never the bare folder.
    QString configFilePath() const { return ArquivoConfig.isEmpty() ? QString() : Caminho + ArquivoConfig; }
    QString pathOf(const QString &fileName) const { return Caminho + fileName; }
};

// How much ConfigLer clears before it reads: the collector forgets the number it
// was started with, the sender and the configurator keep it.
enum class ConfigReadMode { KeepEquipmentNumber, ClearAll };

// Equipment number from the first argument. The integer form (sender and
// configurator) raises ConversionError on a text that is not a whole number; the
// text form (collector) raises UnsafeArgumentError on a text that could lead a
// file name out of the working folder, or holds a character Windows-1252 lacks.
QByteArray equipmentNumberFromInteger(const QByteArray &argument);
QByteArray equipmentNumberFromText(const QByteArray &argument);

// The first command-line argument as Windows-1252 bytes, a character it lacks
// as "?" (which both forms above refuse); none when it is missing.
std::optional<QByteArray> firstArgument(const QStringList &arguments);

QString configFileName(const QByteArray &numEquip);

// Reads IP, NumEquip and Porta from the settings file's first three lines; a
// missing file leaves them as cleared, an empty line leaves the value before it.
// A line over 64 KiB or one holding a control character raises
// SettingsFileError, and nothing of the file is taken.
void ConfigLer(EquipmentSettings &settings, ConfigReadMode mode);

// Rewrites the settings file with IP, NumEquip and Porta, whole or not at all.
void ConfigGravar(const EquipmentSettings &settings);
