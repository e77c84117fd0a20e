// Both sides' decoders on whatever a peer could send.

#include "kronodex/protocol/Wire.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kronodex::wire;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    if (size >= 4)
        (void)payloadLength(data, kMaxAnswerBytes);
    const auto request = decodeRequest(bytes);
    const auto answer = decodeAnswer(bytes);
    // What decodes must encode back to the same bytes.
    for (const auto &message : {request, answer})
        if (message && encode(*message).substr(4) != bytes)
            __builtin_trap();
    return 0;
}
