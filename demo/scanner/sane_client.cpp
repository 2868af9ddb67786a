// The SANE network client: requests are built as big-endian words and strings and sent whole;
// replies are read a value at a time, each with a bounded wait and a check of its length, so a
// server that lies, stalls or hangs up ends the call with words instead of a crash or a hang.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "sane_client.h"

enum {
    NET_INIT = 0,
    NET_GET_DEVICES = 1,
    NET_OPEN = 2,
    NET_CLOSE = 3,
    NET_GET_OPTION_DESCRIPTORS = 4,
    NET_CONTROL_OPTION = 5,
    NET_GET_PARAMETERS = 6,
    NET_START = 7,
    NET_CANCEL = 8,
    NET_EXIT = 10,
};
// Version 1.0, network protocol 3.
static const unsigned CLIENT_VERSION = (1u << 24) | (0u << 16) | 3u;
static const unsigned END_OF_DATA = 0xffffffffu;
static const int CANCEL_SLICE_MS = 200;
static const int BYTE_ORDER_LITTLE = 0x1234, BYTE_ORDER_BIG = 0x4321;

enum ReadResult { READ_OK, READ_CLOSED, READ_TIMEOUT, READ_FAILED };

const char *SaneStatusText(int status)
{
    switch (status) {
    case SANE_STATUS_GOOD: return "done";
    case SANE_STATUS_UNSUPPORTED: return "the operation is not supported";
    case SANE_STATUS_CANCELLED: return "the scan was cancelled";
    case SANE_STATUS_DEVICE_BUSY: return "the scanner is busy";
    case SANE_STATUS_INVAL: return "the scanner refused the request as invalid";
    case SANE_STATUS_EOF: return "no more data";
    case SANE_STATUS_JAMMED: return "the document feeder is jammed";
    case SANE_STATUS_NO_DOCS: return "the document feeder has no documents";
    case SANE_STATUS_COVER_OPEN: return "the scanner's cover is open";
    case SANE_STATUS_IO_ERROR: return "an input/output error in the scanner";
    case SANE_STATUS_NO_MEM: return "the scanner is out of memory";
    case SANE_STATUS_ACCESS_DENIED: return "access to the scanner was denied";
    case SANE_STATUS_WARMING_UP: return "the scanner's lamp is warming up";
    case SANE_STATUS_HW_LOCKED: return "the scanner's mechanism is locked for transport";
    default: return "an unknown status from the scanner";
    }
}

// ---- the connection

static bool EnsureWinsock()
{
    static bool started = false;
    if (!started) {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    return started;
}

static void CloseSocket(SOCKET *s)
{
    if (*s != INVALID_SOCKET)
        closesocket(*s);
    *s = INVALID_SOCKET;
}

static void CloseLink(SaneLink *link)
{
    SOCKET s = (SOCKET)link->control;
    CloseSocket(&s);
    link->control = (uintptr_t)INVALID_SOCKET;
}

// Ends the connection: what came before cannot be trusted to leave the stream in step.
static bool Broken(SaneLink *link, const std::string &what)
{
    link->error = what;
    link->status = SANE_STATUS_GOOD;
    CloseLink(link);
    return false;
}

static bool DeviceFailed(SaneLink *link, const char *call, int status)
{
    link->status = status;
    link->error = std::string(call) + ": " + SaneStatusText(status);
    return false;
}

// Waits at most timeoutMs for the socket to become readable (or writable).
static bool WaitFor(SOCKET s, bool write, int timeoutMs)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    int n = select(0, write ? NULL : &set, write ? &set : NULL, NULL, &tv);
    return n > 0;
}

static ReadResult RecvExact(SOCKET s, void *buffer, size_t size, int timeoutMs)
{
    char *p = (char *)buffer;
    while (size > 0) {
        if (!WaitFor(s, false, timeoutMs))
            return READ_TIMEOUT;
        int chunk = size > 65536 ? 65536 : (int)size;
        int n = recv(s, p, chunk, 0);
        if (n == 0)
            return READ_CLOSED;
        if (n < 0)
            return WSAGetLastError() == WSAECONNRESET ? READ_CLOSED : READ_FAILED;
        p += n;
        size -= (size_t)n;
    }
    return READ_OK;
}

static bool SendAll(SOCKET s, const std::vector<unsigned char> &bytes, int timeoutMs)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (!WaitFor(s, true, timeoutMs))
            return false;
        int n = send(s, (const char *)&bytes[sent], (int)(bytes.size() - sent), 0);
        if (n <= 0)
            return false;
        sent += (size_t)n;
    }
    return true;
}

// A TCP connection to host:port within timeoutMs; INVALID_SOCKET and words in error otherwise.
static SOCKET ConnectTo(const std::string &host, int port, int timeoutMs, std::string *error)
{
    if (!EnsureWinsock()) {
        *error = "Winsock could not be started";
        return INVALID_SOCKET;
    }
    char service[16];
    snprintf(service, sizeof service, "%d", port);
    addrinfo hints = {}, *found = NULL;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host.c_str(), service, &hints, &found) != 0 || !found) {
        *error = "the scanner's host name " + host + " is not known";
        return INVALID_SOCKET;
    }
    SOCKET s = socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP);
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    int result = connect(s, found->ai_addr, (int)found->ai_addrlen);
    freeaddrinfo(found);
    bool ok = result == 0;
    if (!ok && WSAGetLastError() == WSAEWOULDBLOCK && WaitFor(s, true, timeoutMs)) {
        int code = 0;
        int length = sizeof code;
        getsockopt(s, SOL_SOCKET, SO_ERROR, (char *)&code, &length);
        ok = code == 0;
    }
    if (!ok) {
        char text[160];
        snprintf(text, sizeof text, "no connection to %s port %d (nothing answers there)",
                 host.c_str(), port);
        *error = text;
        closesocket(s);
        return INVALID_SOCKET;
    }
    // Sockets stay non-blocking: every read and write waits through select with a timeout.
    int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char *)&on, sizeof on);
    return s;
}

bool SaneServerListening(const char *host, int port, int timeoutMs)
{
    std::string error;
    SOCKET s = ConnectTo(host, port, timeoutMs, &error);
    CloseSocket(&s);
    return error.empty();
}

// ---- encoding requests

static void PutWord(std::vector<unsigned char> *out, unsigned w)
{
    out->push_back((unsigned char)(w >> 24));
    out->push_back((unsigned char)(w >> 16));
    out->push_back((unsigned char)(w >> 8));
    out->push_back((unsigned char)w);
}

// A string is an array of characters with its terminating NUL; null is an empty array.
static void PutString(std::vector<unsigned char> *out, const char *s)
{
    if (!s) {
        PutWord(out, 0);
        return;
    }
    size_t n = strlen(s) + 1;
    PutWord(out, (unsigned)n);
    out->insert(out->end(), s, s + n);
}

static bool Send(SaneLink *link, const std::vector<unsigned char> &request)
{
    if (link->control == (uintptr_t)INVALID_SOCKET)
        return Broken(link, "not connected to a scanner");
    if (!SendAll((SOCKET)link->control, request, link->timeoutMs))
        return Broken(link, "the connection to the scanner was lost while sending a request");
    return true;
}

// ---- decoding replies

static bool ReadFailed(SaneLink *link, ReadResult r)
{
    switch (r) {
    case READ_CLOSED: return Broken(link, "the connection to the scanner was lost");
    case READ_TIMEOUT: return Broken(link, "the scanner did not answer in time");
    default: return Broken(link, "the connection to the scanner failed");
    }
}

static bool GetWord(SaneLink *link, unsigned *w)
{
    *w = 0;
    unsigned char b[4];
    ReadResult r = RecvExact((SOCKET)link->control, b, 4, link->timeoutMs);
    if (r != READ_OK)
        return ReadFailed(link, r);
    *w = ((unsigned)b[0] << 24) | ((unsigned)b[1] << 16) | ((unsigned)b[2] << 8) | b[3];
    return true;
}

static bool GetInt(SaneLink *link, int *v)
{
    unsigned w;
    if (!GetWord(link, &w))
        return false;
    *v = (int)w;
    return true;
}

// An array's length, refused above limit.
static bool GetLength(SaneLink *link, unsigned limit, const char *what, unsigned *n)
{
    if (!GetWord(link, n))
        return false;
    if (*n > limit) {
        char text[160];
        snprintf(text, sizeof text, "the scanner sent a malformed reply (%s of length %u)", what,
                 *n);
        return Broken(link, text);
    }
    return true;
}

static bool GetString(SaneLink *link, std::string *s, bool *isNull = NULL)
{
    unsigned n;
    if (!GetLength(link, SANE_MAX_STRING, "a string", &n))
        return false;
    std::vector<char> bytes(n);
    if (n > 0) {
        ReadResult r = RecvExact((SOCKET)link->control, &bytes[0], n, link->timeoutMs);
        if (r != READ_OK)
            return ReadFailed(link, r);
    }
    // The text ends at its first NUL; a missing NUL is tolerated.
    s->assign(bytes.begin(), bytes.end());
    size_t nul = s->find('\0');
    if (nul != std::string::npos)
        s->resize(nul);
    if (isNull)
        *isNull = n == 0;
    return true;
}

// A pointer is a word that says whether it is null, then the value when it is not.
static bool GetPointerFlag(SaneLink *link, bool *isNull)
{
    unsigned w;
    if (!GetWord(link, &w))
        return false;
    if (w > 1)
        return Broken(link,
                      "the scanner sent a malformed reply (a pointer flag that is not 0 or 1)");
    *isNull = w != 0;
    return true;
}

// A server that asks for a resource to be authorised cannot be answered: no credentials here.
static bool NoAuthorisation(SaneLink *link, const std::string &resource)
{
    if (resource.empty())
        return true;
    link->status = SANE_STATUS_ACCESS_DENIED;
    link->error = "the scanner asks for a user name and password for \"" + resource +
                  "\"; authorisation is not supported by this client";
    return false;
}

// ---- the calls

void SaneInitLink(SaneLink *link, int timeoutMs)
{
    link->control = (uintptr_t)INVALID_SOCKET;
    link->timeoutMs = timeoutMs;
    link->dataTimeoutMs = timeoutMs;
    link->host.clear();
    link->status = SANE_STATUS_GOOD;
    link->error.clear();
    link->serverVersion = 0;
}

bool SaneConnected(const SaneLink *link) { return link->control != (uintptr_t)INVALID_SOCKET; }

bool SaneConnect(SaneLink *link, const char *host, int port)
{
    SaneDisconnect(link);
    link->status = SANE_STATUS_GOOD;
    link->control = (uintptr_t)ConnectTo(host, port, link->timeoutMs, &link->error);
    if (link->control == (uintptr_t)INVALID_SOCKET)
        return false;
    link->host = host;
    std::vector<unsigned char> request;
    PutWord(&request, NET_INIT);
    PutWord(&request, CLIENT_VERSION);
    PutString(&request, "kelvo");
    int status;
    if (!Send(link, request) || !GetInt(link, &status) || !GetWord(link, &link->serverVersion))
        return false;
    if (status != SANE_STATUS_GOOD) {
        DeviceFailed(link, "the scanner's server refused the connection", status);
        CloseLink(link);
        return false;
    }
    if ((link->serverVersion >> 24) != 1) {
        char text[128];
        snprintf(text, sizeof text, "the scanner's server speaks protocol version %u, not 1",
                 link->serverVersion >> 24);
        return Broken(link, text);
    }
    return true;
}

void SaneDisconnect(SaneLink *link)
{
    if (link->control == (uintptr_t)INVALID_SOCKET)
        return;
    std::vector<unsigned char> request;
    PutWord(&request, NET_EXIT);
    SendAll((SOCKET)link->control, request, link->timeoutMs);
    CloseLink(link);
}

static bool SimpleRequest(SaneLink *link, unsigned code, int handle)
{
    std::vector<unsigned char> request;
    PutWord(&request, code);
    PutWord(&request, (unsigned)handle);
    unsigned dummy;
    return Send(link, request) && GetWord(link, &dummy);
}

bool SaneGetDevices(SaneLink *link, std::vector<SaneDevice> *devices)
{
    devices->clear();
    std::vector<unsigned char> request;
    PutWord(&request, NET_GET_DEVICES);
    int status;
    if (!Send(link, request) || !GetInt(link, &status))
        return false;
    if (status != SANE_STATUS_GOOD)
        return DeviceFailed(link, "listing the devices", status);
    // An array of device pointers whose last one is null.
    unsigned n;
    if (!GetLength(link, SANE_MAX_LIST, "a device list", &n))
        return false;
    for (unsigned i = 0; i < n; i++) {
        bool isNull;
        if (!GetPointerFlag(link, &isNull))
            return false;
        if (isNull)
            continue;
        SaneDevice d;
        if (!GetString(link, &d.name) || !GetString(link, &d.vendor) ||
            !GetString(link, &d.model) || !GetString(link, &d.type))
            return false;
        devices->push_back(d);
    }
    return true;
}

bool SaneOpen(SaneLink *link, const char *device, int *handle)
{
    std::vector<unsigned char> request;
    PutWord(&request, NET_OPEN);
    PutString(&request, device);
    int status;
    std::string resource;
    if (!Send(link, request) || !GetInt(link, &status) || !GetInt(link, handle) ||
        !GetString(link, &resource))
        return false;
    if (!NoAuthorisation(link, resource))
        return false;
    if (status != SANE_STATUS_GOOD)
        return DeviceFailed(link, "opening the scanner", status);
    return true;
}

bool SaneClose(SaneLink *link, int handle) { return SimpleRequest(link, NET_CLOSE, handle); }

bool SaneCancel(SaneLink *link, int handle) { return SimpleRequest(link, NET_CANCEL, handle); }

static bool GetConstraint(SaneLink *link, SaneOption *o)
{
    switch (o->constraint) {
    case SANE_CONSTRAINT_NONE: return true;
    case SANE_CONSTRAINT_RANGE: {
        bool isNull;
        if (!GetPointerFlag(link, &isNull))
            return false;
        if (isNull)
            return Broken(link, "the scanner sent a malformed reply (a range that is null)");
        return GetInt(link, &o->min) && GetInt(link, &o->max) && GetInt(link, &o->quant);
    }
    case SANE_CONSTRAINT_WORD_LIST: {
        // The first word counts the rest.
        unsigned n;
        if (!GetLength(link, SANE_MAX_LIST, "a word list", &n))
            return false;
        std::vector<int> all(n);
        for (unsigned i = 0; i < n; i++)
            if (!GetInt(link, &all[i]))
                return false;
        if (n == 0 || all[0] < 0 || (unsigned)all[0] > n - 1)
            return Broken(link, "the scanner sent a malformed reply (a word list's count)");
        o->words.assign(all.begin() + 1, all.begin() + 1 + all[0]);
        return true;
    }
    case SANE_CONSTRAINT_STRING_LIST: {
        unsigned n;
        if (!GetLength(link, SANE_MAX_LIST, "a string list", &n))
            return false;
        for (unsigned i = 0; i < n; i++) {
            std::string s;
            bool isNull;
            if (!GetString(link, &s, &isNull))
                return false;
            if (!isNull)
                o->strings.push_back(s);
        }
        return true;
    }
    default: return Broken(link, "the scanner sent a malformed reply (an unknown constraint)");
    }
}

bool SaneGetOptions(SaneLink *link, int handle, std::vector<SaneOption> *options)
{
    options->clear();
    std::vector<unsigned char> request;
    PutWord(&request, NET_GET_OPTION_DESCRIPTORS);
    PutWord(&request, (unsigned)handle);
    // The option count is also the length of the array of descriptor pointers that follows.
    unsigned n;
    if (!Send(link, request) || !GetLength(link, SANE_MAX_LIST, "an option list", &n))
        return false;
    for (unsigned i = 0; i < n; i++) {
        bool isNull;
        if (!GetPointerFlag(link, &isNull))
            return false;
        SaneOption o = {};
        if (!isNull) {
            std::string desc;
            if (!GetString(link, &o.name) || !GetString(link, &o.title) ||
                !GetString(link, &desc) || !GetInt(link, &o.type) || !GetInt(link, &o.unit) ||
                !GetInt(link, &o.size) || !GetInt(link, &o.cap) || !GetInt(link, &o.constraint) ||
                !GetConstraint(link, &o))
                return false;
            if (o.size < 0 || o.size > SANE_MAX_STRING)
                return Broken(link, "the scanner sent a malformed reply (an option's size)");
        }
        options->push_back(o);
    }
    return true;
}

int SaneFindOption(const std::vector<SaneOption> &options, const char *name)
{
    for (size_t i = 0; i < options.size(); i++)
        if (options[i].name == name)
            return (int)i;
    return -1;
}

static bool IsWordType(int type)
{
    return type == SANE_TYPE_BOOL || type == SANE_TYPE_INT || type == SANE_TYPE_FIXED;
}

bool SaneControl(SaneLink *link, int handle, std::vector<SaneOption> *options, int index,
                 int action, std::vector<int> *words, std::string *text, int *info)
{
    if (index < 0 || index >= (int)options->size()) {
        link->status = SANE_STATUS_INVAL;
        link->error = "the scanner has no such option";
        return false;
    }
    // A copy: a reload below replaces the list.
    SaneOption option = (*options)[index];
    std::vector<unsigned char> request;
    PutWord(&request, NET_CONTROL_OPTION);
    PutWord(&request, (unsigned)handle);
    PutWord(&request, (unsigned)index);
    PutWord(&request, (unsigned)action);
    PutWord(&request, (unsigned)option.type);
    // The value travels as an array: words for the numeric types, the string's bytes padded
    // to the option's size.
    int size = option.type == SANE_TYPE_BUTTON ? 0 : option.size;
    PutWord(&request, (unsigned)size);
    if (IsWordType(option.type)) {
        unsigned n = (unsigned)size / 4;
        PutWord(&request, n);
        for (unsigned i = 0; i < n; i++)
            PutWord(&request, words && i < words->size() ? (unsigned)(*words)[i] : 0);
    } else if (option.type == SANE_TYPE_STRING) {
        PutWord(&request, (unsigned)size);
        for (int i = 0; i < size; i++)
            request.push_back(text && i < (int)text->size() ? (unsigned char)(*text)[i] : 0);
    } else {
        PutWord(&request, 0);
    }
    int status, type, replySize;
    if (!Send(link, request) || !GetInt(link, &status) || !GetInt(link, info) ||
        !GetInt(link, &type) || !GetInt(link, &replySize))
        return false;
    unsigned n;
    if (!GetLength(link, SANE_MAX_STRING, "an option value", &n))
        return false;
    std::vector<int> gotWords;
    std::string gotText;
    if (IsWordType(type)) {
        gotWords.resize(n);
        for (unsigned i = 0; i < n; i++)
            if (!GetInt(link, &gotWords[i]))
                return false;
    } else if (n > 0) {
        std::vector<char> bytes(n);
        ReadResult r = RecvExact((SOCKET)link->control, &bytes[0], n, link->timeoutMs);
        if (r != READ_OK)
            return ReadFailed(link, r);
        gotText.assign(bytes.begin(), bytes.end());
        size_t nul = gotText.find('\0');
        if (nul != std::string::npos)
            gotText.resize(nul);
    }
    std::string resource;
    if (!GetString(link, &resource) || !NoAuthorisation(link, resource))
        return false;
    if (status != SANE_STATUS_GOOD) {
        std::string what = "setting the option " + option.name;
        if (action == SANE_ACTION_GET_VALUE)
            what = "reading the option " + option.name;
        return DeviceFailed(link, what.c_str(), status);
    }
    if (type != option.type || replySize != size)
        return Broken(link, "the scanner sent a malformed reply (an option value of another "
                            "type or size)");
    if (IsWordType(type) && n != (unsigned)size / 4)
        return Broken(link, "the scanner sent a malformed reply (an option value's length)");
    if (words && IsWordType(type))
        *words = gotWords;
    if (text && type == SANE_TYPE_STRING)
        *text = gotText;
    // The device answers for options whose descriptors it has handed out since the last change.
    if (*info & SANE_INFO_RELOAD_OPTIONS)
        return SaneGetOptions(link, handle, options);
    return true;
}

static bool GetParametersReply(SaneLink *link, SaneParameters *p)
{
    int status;
    if (!GetInt(link, &status) || !GetInt(link, &p->format) || !GetInt(link, &p->lastFrame) ||
        !GetInt(link, &p->bytesPerLine) || !GetInt(link, &p->pixelsPerLine) ||
        !GetInt(link, &p->lines) || !GetInt(link, &p->depth))
        return false;
    if (status != SANE_STATUS_GOOD)
        return DeviceFailed(link, "reading the scan parameters", status);
    return true;
}

bool SaneGetParameters(SaneLink *link, int handle, SaneParameters *params)
{
    std::vector<unsigned char> request;
    PutWord(&request, NET_GET_PARAMETERS);
    PutWord(&request, (unsigned)handle);
    return Send(link, request) && GetParametersReply(link, params);
}

// The parameters a scan can be received with: grey or RGB, 1, 8 or 16 bits, rows long enough
// for their pixels, and an image within the size limit.
static bool CheckParameters(SaneLink *link, const SaneParameters &p)
{
    int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    bool ok = (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) &&
              (p.depth == 1 || p.depth == 8 || p.depth == 16) && p.pixelsPerLine > 0 &&
              p.bytesPerLine > 0 && p.lines >= -1 && p.lines != 0 && p.lastFrame == 1 &&
              !(p.format == SANE_FRAME_RGB && p.depth == 1);
    if (!ok) {
        char text[200];
        snprintf(text, sizeof text,
                 "the scanner announced an image this client cannot take (format %d, depth %d, "
                 "%d pixels and %d bytes a line, %d lines%s)",
                 p.format, p.depth, p.pixelsPerLine, p.bytesPerLine, p.lines,
                 p.lastFrame == 1 ? "" : ", one of several frames");
        link->error = text;
        link->status = SANE_STATUS_UNSUPPORTED;
        return false;
    }
    double needed = floor(((double)p.pixelsPerLine * channels * p.depth + 7) / 8);
    double total = (double)p.bytesPerLine * (p.lines > 0 ? p.lines : 1);
    if (p.bytesPerLine < needed || total > (double)SANE_MAX_IMAGE_BYTES) {
        link->error = "the scanner announced an image whose rows or size do not add up";
        link->status = SANE_STATUS_UNSUPPORTED;
        return false;
    }
    return true;
}

struct DataStream {
    SOCKET socket;
    size_t limit; // bytes the parameters allow
    bool swap16;  // 16-bit samples arrive in the other byte order
};

static bool DataFailed(SaneLink *link, DataStream *d, const std::string &what)
{
    CloseSocket(&d->socket);
    link->error = what;
    link->status = SANE_STATUS_GOOD;
    return false;
}

static bool DataReadFailed(SaneLink *link, DataStream *d, ReadResult r)
{
    switch (r) {
    case READ_CLOSED:
        return DataFailed(link, d, "the connection to the scanner was lost during the scan");
    case READ_TIMEOUT: return DataFailed(link, d, "the scanner sent no image data in time");
    default: return DataFailed(link, d, "the scanner's data connection failed");
    }
}

// Reads records into image->data until the end marker. A record that would pass the size the
// parameters announce is malformed; after the marker a server may add the scan's status byte.
static bool ReadRecords(SaneLink *link, int handle, DataStream *d, SaneImage *image,
                        SaneProgressProc progress, void *context, int *status)
{
    bool cancelled = false;
    *status = SANE_STATUS_GOOD;
    for (;;) {
        // Waits for the next record in slices, so a cancel reaches a device that is still
        // warming up or slow to send.
        int waited = 0;
        while (!WaitFor(d->socket, false, CANCEL_SLICE_MS)) {
            waited += CANCEL_SLICE_MS;
            if (waited >= link->dataTimeoutMs)
                return DataReadFailed(link, d, READ_TIMEOUT);
            if (!cancelled && progress && progress(context, image->data.size())) {
                cancelled = true;
                if (!SaneCancel(link, handle)) {
                    CloseSocket(&d->socket);
                    return false;
                }
            }
        }
        unsigned char b[4];
        ReadResult r = RecvExact(d->socket, b, 4, link->timeoutMs);
        if (r != READ_OK)
            return DataReadFailed(link, d, r);
        unsigned length =
            ((unsigned)b[0] << 24) | ((unsigned)b[1] << 16) | ((unsigned)b[2] << 8) | b[3];
        if (length == END_OF_DATA) {
            unsigned char code;
            if (RecvExact(d->socket, &code, 1, link->timeoutMs) == READ_OK)
                *status = code;
            break;
        }
        if (length > SANE_MAX_RECORD || image->data.size() + length > d->limit) {
            char text[160];
            snprintf(text, sizeof text,
                     "the scanner sent a malformed image (a record of %u bytes past the %u "
                     "bytes its parameters announce)",
                     length, (unsigned)d->limit);
            return DataFailed(link, d, text);
        }
        size_t at = image->data.size();
        image->data.resize(at + length);
        if (length > 0) {
            r = RecvExact(d->socket, &image->data[at], length, link->timeoutMs);
            if (r != READ_OK)
                return DataReadFailed(link, d, r);
        }
        if (!cancelled && progress && progress(context, image->data.size())) {
            cancelled = true;
            if (!SaneCancel(link, handle)) {
                CloseSocket(&d->socket);
                return false;
            }
        }
    }
    CloseSocket(&d->socket);
    if (cancelled)
        *status = SANE_STATUS_CANCELLED;
    return true;
}

// Ends a failed scan on the server, keeping the words of the failure that came first.
static void CancelAfterFailure(SaneLink *link, int handle)
{
    if (!SaneConnected(link))
        return;
    std::string error = link->error;
    int status = link->status;
    SaneCancel(link, handle);
    link->error = error;
    link->status = status;
}

bool SaneScan(SaneLink *link, int handle, SaneImage *image, SaneProgressProc progress,
              void *context)
{
    image->data.clear();
    image->lines = 0;
    std::vector<unsigned char> request;
    PutWord(&request, NET_START);
    PutWord(&request, (unsigned)handle);
    int status, port, byteOrder;
    std::string resource;
    if (!Send(link, request))
        return false;
    // A device may warm up its lamp before it answers the start.
    bool started = WaitFor((SOCKET)link->control, false, link->dataTimeoutMs);
    if (!started)
        return Broken(link, "the scanner did not start the scan in time");
    if (!GetInt(link, &status) || !GetInt(link, &port) || !GetInt(link, &byteOrder) ||
        !GetString(link, &resource))
        return false;
    if (!NoAuthorisation(link, resource))
        return false;
    if (status != SANE_STATUS_GOOD)
        return DeviceFailed(link, "starting the scan", status);
    if (port <= 0 || port > 65535 ||
        (byteOrder != BYTE_ORDER_LITTLE && byteOrder != BYTE_ORDER_BIG)) {
        return Broken(link, "the scanner sent a malformed reply (a data port or byte order "
                            "out of range)");
    }
    DataStream d = {INVALID_SOCKET, 0, byteOrder == BYTE_ORDER_BIG};
    std::string error;
    d.socket = ConnectTo(link->host, port, link->timeoutMs, &error);
    if (d.socket == INVALID_SOCKET) {
        link->status = SANE_STATUS_GOOD;
        link->error = "the scanner's data connection: " + error;
        CancelAfterFailure(link, handle);
        return false;
    }
    // The parameters are final once the scan has started.
    if (!SaneGetParameters(link, handle, &image->params)) {
        CloseSocket(&d.socket);
        CancelAfterFailure(link, handle);
        return false;
    }
    const SaneParameters &p = image->params;
    if (!CheckParameters(link, p)) {
        CloseSocket(&d.socket);
        CancelAfterFailure(link, handle);
        return false;
    }
    d.limit = p.lines > 0 ? (size_t)p.bytesPerLine * p.lines : SANE_MAX_IMAGE_BYTES;
    if (!ReadRecords(link, handle, &d, image, progress, context, &status)) {
        CancelAfterFailure(link, handle);
        return false;
    }
    // Ends the scan on the server, whatever its outcome.
    if (!SaneCancel(link, handle))
        return false;
    if (status != SANE_STATUS_GOOD && status != SANE_STATUS_EOF)
        return DeviceFailed(link, "scanning", status);
    image->lines = (int)(image->data.size() / (size_t)p.bytesPerLine);
    if (p.lines > 0 && image->lines != p.lines) {
        char text[160];
        snprintf(text, sizeof text, "the scan ended after %d of its %d lines", image->lines,
                 p.lines);
        link->error = text;
        link->status = SANE_STATUS_IO_ERROR;
        return false;
    }
    if (image->lines == 0) {
        link->error = "the scan ended without a complete line";
        link->status = SANE_STATUS_IO_ERROR;
        return false;
    }
    image->data.resize((size_t)image->lines * p.bytesPerLine);
    if (p.depth == 16 && d.swap16)
        for (size_t i = 0; i + 1 < image->data.size(); i += 2)
            std::swap(image->data[i], image->data[i + 1]);
    return true;
}
