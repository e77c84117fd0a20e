#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

// What the collector shows for the last answer of the clock.
QString MensagemErroColeta(std::int32_t code);

// "10 minutos", "1 segundo": how long the collector waited, in words.
QString spokenDuration(std::chrono::milliseconds duration);

// "1 byte", "1.023 bytes", "1,5 KB", "292 KB", "1,0 MB": a size as a person
// reads it, in units of 1024.
QString spokenSize(qint64 bytes);

// The codes that end the attempts: markings received, or none to collect.
bool endsCollection(std::int32_t code);

// The collector's exit statuses, for the host application.
enum class ExitStatus : int {
    kCollected = 0,        // received, or nothing to collect
    kCollectionFailed = 1, // the clock did not deliver (the label says why)
    kCollectorError = 2,   // a refused argument or settings file, an unusable library, folder or lock,
                           // markings that could not be set aside or handed over
};

// The number the host reads.
constexpr int exitCode(ExitStatus status) { return static_cast<int>(status); }
