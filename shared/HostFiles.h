#pragma once

// The files the programs share with the host application, all in the
// programs' own folder: their names, in one place.

#include <QLatin1String>
#include <QString>

namespace hostfiles {

inline constexpr char kEmployer[] = "emp_sai.txt";           // the employer, from the host
inline constexpr char kEmployees[] = "fun_sai.txt";          // the employees, from the host
inline constexpr char kAcceptedEmployees[] = "envio_ok.txt"; // the PIS of each accepted employee, for the host
inline constexpr char kMarkings[] = "batidas.txt";           // the collected markings, for the host
inline constexpr char kMarkingsWork[] = "batidas.tmp";       // the filter's work file
inline constexpr char kCollectionLock[] = "coleta.lock";     // held while a collection runs

// The settings file of one clock: "Config" + equipment number + ".ini".
inline constexpr char kSettingsPrefix[] = "Config";
inline constexpr char kSettingsSuffix[] = ".ini";

inline QString name(const char *file) { return QLatin1String(file); }

} // namespace hostfiles
