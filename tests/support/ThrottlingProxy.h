#pragma once

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

// A slow link in front of a clock: a TCP proxy on loopback that carries what
// the clock says at most bytesPerSecond, and what is said to it at once.
// Linux only.
class ThrottlingProxy {
public:
    ThrottlingProxy(const QByteArray &clockPort, std::size_t bytesPerSecond);
    ~ThrottlingProxy();
    ThrottlingProxy(const ThrottlingProxy &) = delete;
    ThrottlingProxy &operator=(const ThrottlingProxy &) = delete;

    QByteArray port() const { return QByteArray::number(m_port); }

private:
    void accept();
    void relay(int client);

    std::uint16_t m_clockPort;
    std::size_t m_rate;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::list<std::thread> m_relays;
    std::list<int> m_sockets; // every socket a relay uses, shut down on stop
};
