// The settings reader on any file a disk could hold.

#include "fuzz/MemoryFolder.h"
#include "shared/EquipmentSettings.h"
#include "shared/Errors.h"

#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // One folder serves all inputs; Truncate below clears what the previous one left.
    static QTemporaryDir folder(memoryFolderTemplate());
    EquipmentSettings settings;
    // Folder and file name are set first because configFilePath() is asked for next.
    settings.Caminho = folder.path() + QLatin1Char('/');
    settings.ArquivoConfig = QStringLiteral("Config007.ini");
    settings.NumEquip = "007";
    QFile file(settings.configFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    try {
        ConfigLer(settings, ConfigReadMode::ClearAll);
    } catch (const SettingsFileError &) {
        return 0; // refused whole: nothing was taken
    }
    // Values are read from single lines, so a line feed inside one means the reader ran past the
    // end of its line.
    for (const QByteArray *value : {&settings.IP, &settings.NumEquip, &settings.Porta})
        if (value->contains('\n'))
            __builtin_trap();
    return 0;
}
