// A TCP connection as the wire's transport: non-blocking Winsock sockets whose reads and writes
// wait only when the call would block, every wait bounded, and a hook called while a read waits.
#pragma once

#include <string>

#include "wire.h"

struct SaneSocket {
    uintptr_t handle; // the Winsock socket, or INVALID_SOCKET
    int timeoutMs;    // for any one wait
    // While a read waits, called about five times a second (a cancel is looked for there).
    void (*idle)(void *context);
    void *idleContext;
};

// The address a connection went to, so a second connection can go to the same host.
struct SanePeer {
    unsigned char address[28]; // a sockaddr_in or sockaddr_in6
    int length;
};

void SaneSocketInit(SaneSocket *s, int timeoutMs);
// Connects to host:port (or to peer with port, when peer is given) within timeoutMs; false with
// words in error. A refused connection fails at once.
bool SaneSocketConnect(SaneSocket *s, const char *host, int port, std::string *error,
                       SanePeer *peerOut);
bool SaneSocketConnectPeer(SaneSocket *s, const SanePeer &peer, int port, std::string *error);
void SaneSocketClose(SaneSocket *s);
bool SaneSocketOpen(const SaneSocket *s);
SaneTransport SaneSocketTransport(SaneSocket *s);
