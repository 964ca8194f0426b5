#pragma once
// A plain socket to a server on this machine's loopback address, for the tests and benches that
// speak to it byte by byte (idle, half-sent and pipelined clients) rather than through a client.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace server_test {

// A connection to loopback `port`, or -1.
inline int ConnectLoopback(int port) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(sock);
        return -1;
    }
    return sock;
}

}  // namespace server_test
