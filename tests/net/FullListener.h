// A loopback port on which connections are never accepted nor refused.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A listener whose queue is full: the kernel drops further SYNs, so a connect
// neither succeeds nor fails.
class CFullListener {
public:
    CFullListener() {
        Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(Fd, 0);
        socklen_t length = sizeof address;
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &length);
        Port = ntohs(address.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            Fillers.push_back(filler);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~CFullListener() {
        for (int fd : Fillers) {
            ::close(fd);
        }
        ::close(Fd);
    }
    uint16_t Port = 0;

private:
    int Fd = -1;
    std::vector<int> Fillers;
};
