#include "FileOutput.h"

#include "Registration.h"

#include <cstdio>
#include <strings.h>
#include <unistd.h>

namespace kronodex {

bool writeWholeFile(const std::string &path, std::string_view bytes)
{
    const std::string temporary = path + ".part";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

int checkOutputName(std::string_view fileName)
{
    if (fileName.empty())
        return coleta::kArquivoVazio;
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos || dot + 1 == base.size())
        return coleta::kFaltaExtensao;
    const std::string extension(base.substr(dot));
    if (::strcasecmp(extension.c_str(), ".txt") != 0)
        return coleta::kExtensaoInvalida;
    return 0;
}

} // namespace kronodex
