#include "shared/EquipmentSettings.h"

#include "shared/Cp1252.h"
#include "shared/Errors.h"
#include "shared/Formata.h"
#include "shared/HostFiles.h"
#include "shared/TextFile.h"

#include <QFile>

QByteArray equipmentNumberFromInteger(const QByteArray &argument) { return formataINT(toInt32(argument), "000"); }

static bool leadsOutOfFolder(const QByteArray &argument)
{
    if (argument == "." || argument == "..")
        return true;
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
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

    LineReader reader(path);
    QByteArray *const fields[] = {&settings.IP, &settings.NumEquip, &settings.Porta};
    for (QByteArray *field : fields) {
        QByteArray line;
        if (!reader.next(line))
            break;
        if (!line.isEmpty())
            *field = line;
    }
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
