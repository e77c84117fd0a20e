#include "ClockCall.h"

namespace kronodex {

ClockCall::ClockCall(const std::string &host, const std::string &port)
{
    const auto number = port.empty() ? std::optional<std::uint16_t>(kDefaultPort) : net::parsePort(port);
    if (number)
        m_socket = net::connectTo(host, *number, kConnectTimeout);
}

std::optional<wire::Message> ClockCall::exchange(const wire::Message &request)
{
    if (!m_socket.valid())
        return std::nullopt;
    if (net::sendAll(m_socket, wire::encode(request), kSilenceTimeout) != net::Status::Ok)
        return std::nullopt;
    std::string payload;
    if (net::receiveFrame(m_socket, wire::kMaxAnswerBytes, kSilenceTimeout, kAnswerTimeout, payload) !=
        net::Status::Ok)
        return std::nullopt;
    return wire::decodeAnswer(payload);
}

} // namespace kronodex
