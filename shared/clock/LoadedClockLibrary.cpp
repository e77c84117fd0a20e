/*
 * Loads the clock's library from a folder and forwards the three clock operations to it. load()
 * first reads the file's header, so that a library for another system or another width gets a
 * clear Portuguese reason instead of the loader's. Then it loads the file and looks up the three
 * functions. It returns either an object with all three pointers set or no object and a sentence
 * for the operator, which is why the operations call their pointers unchecked.
 */
#include "shared/clock/LoadedClockLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// What a library file was built for, from its header.
struct Binary {
    enum class Format { Elf, Pe } format;
    std::optional<int> bits; // none: a machine we do not know
};

// Nothing means the file is neither ELF nor PE; a known format with no bits means its width could
// not be told. The fifth byte of an ELF file is its class, 1 for 32 bits and 2 for 64.
std::optional<Binary> binaryOf(QFile &file)
{
    const QByteArray head = file.read(64);
    // The literal is in two pieces because "E" is a hexadecimal digit and would otherwise be taken
    // into the \x7f escape.
    if (head.startsWith("\x7f"
                        "ELF"))
        return Binary{Binary::Format::Elf, head.size() > 4 && head[4] == 1   ? std::optional(32)
                                           : head.size() > 4 && head[4] == 2 ? std::optional(64)
                                                                             : std::nullopt};
    if (!head.startsWith("MZ") || head.size() < 64)
        return std::nullopt;
    // Going through quint8 keeps bytes from 0x80 up from spreading their sign over the higher bits
    // when the pieces are joined.
    const auto byteAt = [](const QByteArray &bytes, int at) { return quint32(quint8(bytes[at])); };
    // The offset of the PE header is stored lowest byte first: 0x80, 0, 0, 0 is 128. It comes from
    // the file, so it is checked against the file's size before the seek.
    const quint32 peOffset = byteAt(head, 60) | byteAt(head, 61) << 8 | byteAt(head, 62) << 16 | byteAt(head, 63) << 24;
    if (peOffset >= file.size() || !file.seek(peOffset))
        return std::nullopt;
    const QByteArray pe = file.read(6);
    // The length is given because the signature holds NULs, at which a plain C string would end.
    // The two bytes after it are the machine: 0x64, 0x86 reads as 0x8664.
    if (pe.size() < 6 || !pe.startsWith(QByteArray("PE\0\0", 4)))
        return std::nullopt;
    const quint32 machine = byteAt(pe, 4) | byteAt(pe, 5) << 8;
    if (machine == 0x14c) // i386
        return Binary{Binary::Format::Pe, 32};
    if (machine == 0x8664 || machine == 0xaa64) // x86-64, ARM64
        return Binary{Binary::Format::Pe, 64};
    return Binary{Binary::Format::Pe, std::nullopt};
}

#ifdef _WIN32
constexpr Binary::Format kProgramFormat = Binary::Format::Pe;
const char *const kOtherSystem = "é uma biblioteca do Linux, não do Windows";
#else
constexpr Binary::Format kProgramFormat = Binary::Format::Elf;
const char *const kOtherSystem = "é uma biblioteca do Windows, não do Linux";
#endif

// name, then name@N and _name@N: how 32-bit __stdcall exports may be written.
template <typename Function>
Function resolve(const DynamicLibrary &library, const char *name, int argumentBytes)
{
    // For "cadastroEmpresa" and 28 the names tried are cadastroEmpresa, cadastroEmpresa@28 and
    // _cadastroEmpresa@28; the first one found wins. The lookup knows nothing of parameters, so
    // Function must match the library's C declaration exactly.
    const QByteArray plain(name);
    const QByteArray decorated = plain + '@' + QByteArray::number(argumentBytes);
    for (const QByteArray &symbol : {plain, decorated, '_' + decorated})
        if (const QFunctionPointer function = library.resolve(symbol.constData()))
            return reinterpret_cast<Function>(function);
    return nullptr;
}

constexpr int kProgramBits = int(sizeof(void *) * 8);

} // namespace

QString LoadedClockLibrary::fileName()
{
#ifdef _WIN32
    return QStringLiteral("Kronodex.dll");
#else
    return QStringLiteral("libKronodex.so");
#endif
}

LoadedClockLibrary::Loaded LoadedClockLibrary::load(const QString &folder)
{
    // An absolute path keeps the file checked here and the one loaded below the same, whatever the
    // current directory is.
    const QString path = QDir(folder).absoluteFilePath(fileName());
    // why goes in the middle of a sentence that already has its full stop, so the reasons are
    // written without one.
    const auto failure = [&](const QString &why) {
        return Loaded{nullptr, QStringLiteral("Não foi possível usar a biblioteca do relógio '%1': %2.")
                                   .arg(QDir::toNativeSeparators(path), why)};
    };
    const QFileInfo entry(path);
    if (!entry.exists())
        return failure(QStringLiteral("o arquivo não está na pasta dos programas"));
    if (!entry.isFile())
        return failure(QStringLiteral("não é um arquivo"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("o arquivo não pode ser lido"));
    const std::optional<Binary> binary = binaryOf(file);
    file.close();
    if (!binary)
        return failure(QStringLiteral("não é uma biblioteca que este sistema possa carregar"));
    if (binary->format != kProgramFormat)
        return failure(QString::fromUtf8(kOtherSystem));
    if (!binary->bits)
        return failure(QStringLiteral("foi feita para outro tipo de processador"));
    // Only the width is compared, not the processor: an ARM64 library passes here in a 64-bit x86
    // program, and it is left to the system to refuse it.
    if (*binary->bits != kProgramBits)
        return failure(
            QStringLiteral("é de %1 bits; estes programas são de %2 bits").arg(*binary->bits).arg(kProgramBits));

    // The system's own reason follows ours: a DLL the maker's needs may be missing.
    LoadedLibrary loaded = DynamicLibrary::load(path);
    if (!loaded.library)
        return failure(loaded.reason.isEmpty()
                           ? QStringLiteral("o sistema não conseguiu carregá-la")
                           : QStringLiteral("o sistema não conseguiu carregá-la (%1)").arg(loaded.reason));
    std::unique_ptr<LoadedClockLibrary> library(new LoadedClockLibrary);
    library->m_library = loaded.library;
    // The numbers are the bytes of arguments in a 32-bit call, 4 for each pointer: 7 texts make
    // 28, 6 make 24 and 4 make 16. They must change along with the parameters.
    library->m_empresa = resolve<Empresa>(*library->m_library, "cadastroEmpresa", 28);
    library->m_funcionario = resolve<Funcionario>(*library->m_library, "cadastroFuncionario", 24);
    library->m_coleta = resolve<Coleta>(*library->m_library, "coletaMarcacao", 16);
    // One missing function refuses the whole library, and the first one missing is the one named.
    for (const auto &[found, name] : {std::pair{library->m_empresa != nullptr, "cadastroEmpresa"},
                                      std::pair{library->m_funcionario != nullptr, "cadastroFuncionario"},
                                      std::pair{library->m_coleta != nullptr, "coletaMarcacao"}})
        if (!found)
            return failure(QStringLiteral("não tem a função %1").arg(QLatin1String(name)));
    return Loaded{std::move(library), {}};
}

// QByteArray always keeps a NUL after its data, so constData() is a C string.
// A text holding a NUL byte reaches the library cut there, as any C caller would send it.

// NOLINTNEXTLINE(readability-function-size): the clock's C contract fixes its seven parameters.
std::int32_t LoadedClockLibrary::cadastroEmpresa(const QByteArray &host, const QByteArray &port,
                                                 const QByteArray &identifierType, const QByteArray &identifier,
                                                 const QByteArray &cei, const QByteArray &companyName,
                                                 const QByteArray &address)
{
    // All seven parameters are C strings, so two of them swapped would still compile: the order
    // here has to follow the library's. The code it returns is passed on as it is.
    return m_empresa(host.constData(), port.constData(), identifierType.constData(), identifier.constData(),
                     cei.constData(), companyName.constData(), address.constData());
}

std::int32_t LoadedClockLibrary::cadastroFuncionario(const QByteArray &host, const QByteArray &port,
                                                     const QByteArray &operation, const QByteArray &pis,
                                                     const QByteArray &name, const QByteArray &badge)
{
    return m_funcionario(host.constData(), port.constData(), operation.constData(), pis.constData(), name.constData(),
                         badge.constData());
}

std::int32_t LoadedClockLibrary::coletaMarcacao(const QByteArray &host, const QByteArray &port,
                                                const QByteArray &fileName, const QByteArray &kind)
{
    // The pointers belong to the caller's arrays and hold for the length of this call.
    return m_coleta(host.constData(), port.constData(), fileName.constData(), kind.constData());
}
