#include "kronodex/library/FileOutput.h"

#include "shared/dll1510/ResultCodes.h"

#include <algorithm>
#include <cctype>

namespace kronodex {

int checkOutputName(std::string_view fileName)
{
    if (fileName.empty())
        return coleta::kArquivoVazio;
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos || dot + 1 == base.size())
        return coleta::kFaltaExtensao;
    std::string extension(base.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".txt")
        return coleta::kExtensaoInvalida;
    return 0;
}

std::string temporaryPathFor(const std::string &fileName) { return fileName + ".part"; }

} // namespace kronodex
