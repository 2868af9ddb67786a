// The socket transport: a read takes whatever has arrived, up to the buffer it is given, and goes
// to select only when recv says it would block. A non-blocking connect is watched in both the write
// set (connected) and the except set (refused), as Winsock reports a failure there.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "net_socket.h"

// How often a waiting read calls its idle hook.
static const int IDLE_EVERY_MS = 200;

// Starts Winsock once for the process and remembers success only, so a failed start is tried again
// on the next connect.
static bool EnsureWinsock()
{
    static bool started = false;
    if (!started) {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    return started;
}

// Must come before any other call on the struct: SaneSocketConnect first closes whatever handle it
// finds there.
void SaneSocketInit(SaneSocket *s, int timeoutMs)
{
    s->handle = (uintptr_t)INVALID_SOCKET;
    s->timeoutMs = timeoutMs;
    s->idle = nullptr;
    s->idleContext = nullptr;
}

bool SaneSocketOpen(const SaneSocket *s) { return s->handle != (uintptr_t)INVALID_SOCKET; }

// May be called repeatedly, since the handle is reset after closing. The timeout and the idle hook
// stay for the next connection.
void SaneSocketClose(SaneSocket *s)
{
    if (SaneSocketOpen(s))
        closesocket((SOCKET)s->handle);
    s->handle = (uintptr_t)INVALID_SOCKET;
}

// Waits at most ms for the socket to become readable or writable; a failure counts as ready, so
// the call that follows sees it. *failedOut, when given, says whether it was a failure.
static bool WaitFor(SOCKET s, bool write, int ms, bool *failedOut = nullptr)
{
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_SET(s, &ready);
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    // Split into seconds and microseconds: 1500 ms becomes 1 and 500000.
    timeval tv = {ms / 1000, (ms % 1000) * 1000};
    // Winsock ignores select's first argument. Both a wait that ran out (0) and an error from
    // select itself (negative) come back as false.
    bool any = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &tv) > 0;
    if (failedOut)
        *failedOut = any && FD_ISSET(s, &failed);
    return any;
}

// Call it directly after the failing call, as another Winsock call may overwrite the thread's last
// error. A reset or aborted connection is reported as closed, like an orderly end, and the rest as
// failed.
static SaneIo Failure()
{
    int e = WSAGetLastError();
    return e == WSAECONNRESET || e == WSAECONNABORTED || e == WSAESHUTDOWN ? SANE_IO_CLOSED
                                                                           : SANE_IO_FAILED;
}

static SaneIo SocketRead(void *context, void *buffer, size_t size, size_t *got)
{
    SaneSocket *s = (SaneSocket *)context;
    SOCKET socket = (SOCKET)s->handle;
    *got = 0;
    // The time limit runs from here over the whole read, not afresh for each pass of the loop.
    DWORD start = GetTickCount();
    // recv takes an int length, so a larger buffer is offered only in part; the caller learns from
    // *got how much came.
    int chunk = size > 1u << 30 ? 1 << 30 : (int)size;
    for (;;) {
        int n = recv(socket, (char *)buffer, chunk, 0);
        if (n > 0) {
            *got = (size_t)n;
            return SANE_IO_OK;
        }
        if (n == 0)
            return SANE_IO_CLOSED;
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return Failure();
        // The unsigned subtraction stays right when GetTickCount wraps round to 0.
        int left = s->timeoutMs - (int)(GetTickCount() - start);
        if (left <= 0)
            return SANE_IO_TIMEOUT;
        // With a hook set, the wait is cut into slices: a 1000 ms limit is waited out about 200 ms
        // at a time. Without one, a single wait covers all that is left.
        if (s->idle && IDLE_EVERY_MS < left)
            left = IDLE_EVERY_MS;
        // The hook runs only after a slice in which nothing arrived. Either way the loop returns
        // to recv, which finds the data, the end or the error.
        if (!WaitFor(socket, false, left) && s->idle)
            s->idle(s->idleContext);
    }
}

// Unlike the read, this returns OK only when every byte has been handed to Winsock. After a
// failure or timeout part of the bytes may already be on their way, and the caller is not told how
// many.
static SaneIo SocketWrite(void *context, const void *bytes, size_t size)
{
    SaneSocket *s = (SaneSocket *)context;
    SOCKET socket = (SOCKET)s->handle;
    const char *p = (const char *)bytes;
    while (size > 0) {
        int n = send(socket, p, size > 1u << 30 ? 1 << 30 : (int)size, 0);
        if (n > 0) {
            p += n;
            size -= (size_t)n;
            continue;
        }
        if (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK)
            return Failure();
        // Each wait gets the full timeoutMs, so a long write that keeps moving may take longer in
        // total. The idle hook is not called here.
        if (!WaitFor(socket, true, s->timeoutMs))
            return SANE_IO_TIMEOUT;
    }
    return SANE_IO_OK;
}

// The transport keeps the pointer, so s must outlive it. The handle is read from s on each call,
// so a reconnect through the same s is picked up.
SaneTransport SaneSocketTransport(SaneSocket *s) { return {SocketRead, SocketWrite, s}; }

static bool ConnectTo(SaneSocket *s, const sockaddr *address, int length)
{
    SOCKET socket = ::socket(address->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        return false;
    // Set before connect, which then returns at once with WSAEWOULDBLOCK, leaving the wait to
    // WaitFor and its limit.
    u_long nonBlocking = 1;
    ioctlsocket(socket, FIONBIO, &nonBlocking);
    bool ok = connect(socket, address, length) == 0;
    if (!ok && WSAGetLastError() == WSAEWOULDBLOCK) {
        bool failed = false;
        ok = WaitFor(socket, true, s->timeoutMs, &failed) && !failed;
        // SO_ERROR holds the outcome of the pending connect. It can be 0 after a timeout too, so
        // it may only turn ok to false, never to true.
        int code = 0, size = sizeof code;
        getsockopt(socket, SOL_SOCKET, SO_ERROR, (char *)&code, &size);
        ok = ok && code == 0;
    }
    if (!ok) {
        closesocket(socket);
        return false;
    }
    // Turns off Nagle's algorithm, so small requests go out without waiting for earlier data to be
    // acknowledged.
    int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, (const char *)&on, sizeof on);
    // Stored only on success; both callers closed s beforehand, so after a failure it stays
    // closed.
    s->handle = (uintptr_t)socket;
    return true;
}

// Serves timeouts and refusals alike. snprintf cuts a very long host name to fit the buffer.
static void NoAnswer(const char *host, int port, std::string *error)
{
    char text[200];
    snprintf(text, sizeof text, "no connection to %s port %d (nothing answers there)", host, port);
    *error = text;
}

bool SaneSocketConnect(SaneSocket *s, const char *host, int port, std::string *error,
                       SanePeer *peerOut)
{
    SaneSocketClose(s);
    if (!EnsureWinsock()) {
        *error = "Winsock could not be started";
        return false;
    }
    char service[16];
    snprintf(service, sizeof service, "%d", port);
    addrinfo hints = {}, *found = nullptr;
    // Only IPv4 addresses are asked for, and of those found only the first is tried.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host, service, &hints, &found) != 0 || !found) {
        *error = std::string("the scanner's host name ") + host + " is not known";
        return false;
    }
    bool ok = ConnectTo(s, found->ai_addr, (int)found->ai_addrlen);
    // The peer is filled in only after a successful connect; otherwise the caller's struct is left
    // as it was.
    if (ok && peerOut && found->ai_addrlen <= sizeof peerOut->address) {
        memcpy(peerOut->address, found->ai_addr, found->ai_addrlen);
        peerOut->length = (int)found->ai_addrlen;
    }
    // Freed only now, because both the connect and the copy read the address from this list.
    freeaddrinfo(found);
    if (!ok)
        NoAnswer(host, port, error);
    return ok;
}

// Relies on an earlier SaneSocketConnect for the peer's address, and so for Winsock having been
// started.
bool SaneSocketConnectPeer(SaneSocket *s, const SanePeer &peer, int port, std::string *error)
{
    SaneSocketClose(s);
    // The port is changed in a copy, so peer can be used again for further connections.
    sockaddr_storage address = {};
    memcpy(&address, peer.address, (size_t)peer.length);
    // The port sits at the same place in both address families.
    ((sockaddr_in *)&address)->sin_port = htons((u_short)port);
    if (ConnectTo(s, (const sockaddr *)&address, peer.length))
        return true;
    char host[64] = "";
    // NI_NUMERICHOST writes the address as digits, without a name lookup; if the call fails, the
    // message carries an empty host.
    getnameinfo((const sockaddr *)&address, peer.length, host, sizeof host, nullptr, 0,
                NI_NUMERICHOST);
    NoAnswer(host, port, error);
    return false;
}
