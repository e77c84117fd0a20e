/*
 * Holds the steps for reading a host text as an address: a strict IPv4 parser, a test for texts
 * the system would take as numbers, and the sources for looking such names up, namely the hosts
 * file and the DNS search domains. The functions share no state and report failure as an empty
 * result. Addresses come out as Endpoints, a family with the raw bytes of the socket address.
 */
#include "kronodex/protocol/HostName.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>
#endif

namespace kronodex::net {

namespace {

template <typename SocketAddress>
Endpoint endpointOf(const SocketAddress &address)
{
    return {reinterpret_cast<const sockaddr *>(&address)->sa_family,
            std::string(reinterpret_cast<const char *>(&address), sizeof address)};
}

// Accepts numeric addresses only and never looks a name up; IPv4 is tried before IPv6.
std::optional<Endpoint> literal(const std::string &text, std::uint16_t port)
{
    sockaddr_in v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        return endpointOf(v4);
    }
    sockaddr_in6 v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        return endpointOf(v6);
    }
    return std::nullopt;
}

bool sameName(const std::string &a, const std::string &b)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // signed char could give.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

std::optional<Endpoint> dottedQuad(const std::string &host, std::uint16_t port)
{
    std::uint32_t address = 0;
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        // The last part runs to the end of the text, so in "1.2.3.4.5" it is "4.5" and fails on
        // the dot.
        const std::size_t end = part < 3 ? host.find('.', at) : host.size();
        // Refuses a missing dot, an empty part and more than three digits, which also keeps value
        // at 999 or below.
        if (end == std::string::npos || end == at || end - at > 3)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = at; i < end; ++i) {
            if (host[i] < '0' || host[i] > '9')
                return std::nullopt;
            value = value * 10 + std::uint32_t(host[i] - '0');
        }
        if (value > 255)
            return std::nullopt;
        address = address << 8 | value;
        at = end + 1;
    }
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    v4.sin_addr.s_addr = htonl(address);
    return endpointOf(v4);
}

bool readAsNumberBySystem(const std::string &host)
{
    // The old BSD forms: one to four numbers, decimal, octal or hexadecimal.
    // Anything made of those characters is looked up here: a name that is
    // not a number loses nothing by it.
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        // "10.1" and "0x7f.1" pass; "cafe" does not, as the first character must be a digit.
        return std::isxdigit(c) || c == '.' || c == 'x' || c == 'X';
    }) && std::isdigit(static_cast<unsigned char>(host[0]));
}

std::vector<Endpoint> fromHostsFile(const std::string &path, const std::string &host, std::uint16_t port)
{
    std::vector<Endpoint> found;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        // Without a '#', find returns npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string address, name;
        if (!(words >> address))
            continue;
        while (words >> name)
            if (sameName(name, host)) {
                if (const auto endpoint = literal(address, port))
                    found.push_back(*endpoint);
                // A line yields at most one address for host, even if it repeats the name.
                break;
            }
    }
    return found;
}

std::vector<std::string> searchDomains()
{
    std::vector<std::string> domains;
#ifndef _WIN32
    struct __res_state state {};
    // Uses a resolver state of its own rather than the process-wide one. The domains are copied
    // out before res_nclose releases it.
    if (::res_ninit(&state) != 0)
        return domains;
    for (int i = 0; i < MAXDNSRCH && state.dnsrch[i]; ++i)
        domains.emplace_back(state.dnsrch[i]);
    ::res_nclose(&state);
#endif
    return domains;
}

std::string systemHostsFile()
{
#ifdef _WIN32
    char folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
    // A length of MAX_PATH or more means the buffer was too small and holds no path.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::string(folder, length) + "\\drivers\\etc\\hosts";
#else
    return "/etc/hosts";
#endif
}

} // namespace kronodex::net
