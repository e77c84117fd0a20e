#pragma once

// How a clock's address is read: a complete IPv4 dotted quad or an IPv6
// literal is an address; anything else is a name for the system's resolver.
// The system's own lookup takes many texts as numbers ("007" is 0.0.0.7,
// "10.1" is 10.0.0.1) without asking the hosts file or DNS; such names are
// looked up in the hosts file here, then in DNS under each search domain and
// as a fully qualified name.

#include "kronodex/protocol/Socket.h"

#include <optional>
#include <string>
#include <vector>

namespace kronodex::net {

// host as four decimal numbers from 0 to 255 (leading zeros read as decimal).
std::optional<Endpoint> dottedQuad(const std::string &host, std::uint16_t port);

// Whether the system's lookup would read host as a number rather than look it up.
bool readAsNumberBySystem(const std::string &host);

// The addresses the hosts file at path gives host, in the file's order.
std::vector<Endpoint> fromHostsFile(const std::string &path, const std::string &host, std::uint16_t port);

// The DNS search domains of the system's resolver, in its order (none on Windows).
std::vector<std::string> searchDomains();

// The system's hosts file.
std::string systemHostsFile();

} // namespace kronodex::net
