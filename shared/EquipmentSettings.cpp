#include "shared/EquipmentSettings.h"

#include "shared/Cp1252.h"
#include "shared/Errors.h"
#include "shared/Formata.h"
#include "shared/HostFiles.h"
#include "shared/ParseInt.h"
#include "shared/TextFile.h"

#include <QFile>

#include <algorithm>
#include <array>

static bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

QByteArray equipmentNumberFromInteger(const QByteArray &argument) { return formataINT(toInt32(argument), "000"); }

static bool leadsOutOfFolder(const QByteArray &argument)
{
    if (argument == "." || argument == "..")
        return true;
    // '?' is also what firstArgument makes of a character Windows-1252 lacks:
    // two such arguments would name the same file (and Windows takes no '?' in one).
    return std::any_of(argument.begin(), argument.end(), [](char c) {
        return c == '/' || c == '\\' || c == '?' || isControl(static_cast<unsigned char>(c));
    });
}

QByteArray equipmentNumberFromText(const QByteArray &argument)
{
    if (leadsOutOfFolder(argument))
        throw UnsafeArgumentError(argument);
    return formata(argument, 3);
}

QString configFileName(const QByteArray &numEquip)
{
    return hostfiles::name(hostfiles::kSettingsPrefix) + cp1252::toUnicode(numEquip) +
           hostfiles::name(hostfiles::kSettingsSuffix);
}

namespace {

// Far beyond any address or port, and small enough to hold: a settings file of
// any size is never read whole.
constexpr qint64 kMaxSettingsLine = qint64{64} * 1024;

// The three lines as they are, or SettingsFileError: nothing is taken from a
// file that is refused.
std::array<std::optional<QByteArray>, 3> settingsLines(const QString &path)
{
    static const char *const kValues[] = {"endereço", "número do equipamento", "porta"};
    std::array<std::optional<QByteArray>, 3> lines;
    LineReader reader(path);
    for (int i = 0; i < 3; ++i) {
        QByteArray line;
        if (!reader.next(line, kMaxSettingsLine))
            break;
        const QString value = QString::fromUtf8(kValues[i]);
        if (line.size() > kMaxSettingsLine)
            throw SettingsFileError(path, i + 1, value, QStringLiteral("tem mais de 65.536 caracteres"));
        // A NUL would cut the value where the clock library reads it; the others
        // are no part of an address or a port either.
        const auto control = std::find_if(line.begin(), line.end(), [](char c) { return isControl(c); });
        if (control != line.end())
            throw SettingsFileError(
                path, i + 1, value,
                QStringLiteral("tem um caractere de controle (código %1)").arg(static_cast<unsigned char>(*control)));
        lines[i] = line;
    }
    return lines;
}

} // namespace

void ConfigLer(EquipmentSettings &settings, ConfigReadMode mode)
{
    settings.IP.clear();
    if (mode == ConfigReadMode::ClearAll) {
        settings.NumEquip.clear();
        settings.Porta.clear();
    }
    const QString path = settings.configFilePath();
    if (!isRegularFile(path))
        return;

    const auto lines = settingsLines(path);
    const std::array<QByteArray *, std::tuple_size_v<decltype(lines)>> fields = {&settings.IP, &settings.NumEquip,
                                                                                 &settings.Porta};
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (lines[i] && !lines[i]->isEmpty())
            *fields[i] = *lines[i];
}

void ConfigGravar(const EquipmentSettings &settings)
{
    AtomicFileWriter writer(settings.configFilePath());
    writer.write(settings.IP + "\r\n" + settings.NumEquip + "\r\n" + settings.Porta + "\r\n");
    writer.commit();
}

std::optional<QByteArray> firstArgument(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return std::nullopt;
    return cp1252::fromUnicode(arguments.at(1));
}
