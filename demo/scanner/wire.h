// The SANE network protocol's wire codec: big-endian words, strings and arrays over a byte
// transport, read ahead into a buffer, with a sticky error (the first failure is kept and every
// later get or put does nothing) and limits on what a peer may announce; and the request and reply
// codecs of each call, so every message can be checked without a socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sane_types.h"

// What a transport's read or write came to.
enum SaneIo { SANE_IO_OK, SANE_IO_CLOSED, SANE_IO_TIMEOUT, SANE_IO_FAILED };

// A byte stream: read returns what is there (at least one byte, waiting only while nothing is),
// write sends all of it.
struct SaneTransport {
    SaneIo (*read)(void *context, void *buffer, size_t size, size_t *got);
    SaneIo (*write)(void *context, const void *bytes, size_t size);
    void *context;
};

// Why a wire stopped: the stream ended, stalled or failed, or the peer sent what the protocol does
// not allow. Any of them leaves the stream out of step, so the connection is done.
enum SaneWireError {
    SANE_WIRE_OK,
    SANE_WIRE_CLOSED,
    SANE_WIRE_TIMEOUT,
    SANE_WIRE_FAILED,
    SANE_WIRE_MALFORMED,
};

struct SaneWire {
    SaneTransport transport;
    std::vector<unsigned char> in; // read ahead: bytes [at, end) not yet taken
    size_t at, end;
    std::vector<unsigned char> out; // the request being built
    SaneWireError error;
    std::string what; // the malformed value, when error is SANE_WIRE_MALFORMED
};

void SaneWireInit(SaneWire *w, SaneTransport transport, size_t bufferSize);
bool SaneWireOk(const SaneWire *w);
// Fails the wire as malformed, naming what was wrong; the first failure stays.
void SaneWireMalformed(SaneWire *w, const std::string &what);

void SaneWirePutWord(SaneWire *w, unsigned v);
void SaneWirePutString(SaneWire *w, const char *s); // null: an empty array
bool SaneWireFlush(SaneWire *w);

unsigned SaneWireGetWord(SaneWire *w);
int SaneWireGetInt(SaneWire *w);
void SaneWireGetBytes(SaneWire *w, void *bytes, size_t size);
// An array's length, refused above limit.
unsigned SaneWireGetLength(SaneWire *w, unsigned limit, const char *what);
// Text up to its first NUL; *isNull says the array was empty.
std::string SaneWireGetString(SaneWire *w, bool *isNull = nullptr);
// A pointer's flag: true when it is null.
bool SaneWireGetNullFlag(SaneWire *w);

// ---- the calls: each request's encoder and its reply's decoder
enum {
    SANE_NET_INIT = 0,
    SANE_NET_GET_DEVICES = 1,
    SANE_NET_OPEN = 2,
    SANE_NET_CLOSE = 3,
    SANE_NET_GET_OPTION_DESCRIPTORS = 4,
    SANE_NET_CONTROL_OPTION = 5,
    SANE_NET_GET_PARAMETERS = 6,
    SANE_NET_START = 7,
    SANE_NET_CANCEL = 8,
    SANE_NET_EXIT = 10,
};
// Version 1.0, network protocol 3.
const unsigned SANE_CLIENT_VERSION = (1u << 24) | (0u << 16) | 3u;
const unsigned SANE_END_OF_DATA = 0xffffffffu;
enum { SANE_BYTE_ORDER_LITTLE = 0x1234, SANE_BYTE_ORDER_BIG = 0x4321 };

struct SaneInitReply {
    int status;
    unsigned version;
};
struct SaneDevicesReply {
    int status;
    std::vector<SaneDevice> devices;
};
struct SaneOpenReply {
    int status, handle;
    std::string resource; // to authorise, or empty
};
struct SaneControlReply {
    int status, info, type, size;
    std::vector<int> words;
    std::string text;
    std::string resource;
};
struct SaneParametersReply {
    int status;
    SaneParameters params;
};
struct SaneStartReply {
    int status, port, byteOrder;
    std::string resource;
};

void SaneEncodeInit(SaneWire *w, const char *user);
void SaneDecodeInit(SaneWire *w, SaneInitReply *r);
void SaneEncodeGetDevices(SaneWire *w);
void SaneDecodeGetDevices(SaneWire *w, SaneDevicesReply *r);
void SaneEncodeOpen(SaneWire *w, const char *device);
void SaneDecodeOpen(SaneWire *w, SaneOpenReply *r);
// Close and cancel: the handle out, a dummy word back.
void SaneEncodeHandleCall(SaneWire *w, unsigned call, int handle);
void SaneDecodeDummy(SaneWire *w);
void SaneEncodeGetOptions(SaneWire *w, int handle);
void SaneDecodeGetOptions(SaneWire *w, std::vector<SaneOption> *options);
// The value goes as an array: words for the numeric types, a string's bytes padded to its size.
void SaneEncodeControl(SaneWire *w, int handle, int index, int action, const SaneOption &option,
                       const std::vector<int> *words, const std::string *text);
void SaneDecodeControl(SaneWire *w, SaneControlReply *r);
void SaneEncodeGetParameters(SaneWire *w, int handle);
void SaneDecodeGetParameters(SaneWire *w, SaneParametersReply *r);
void SaneEncodeStart(SaneWire *w, int handle);
void SaneDecodeStart(SaneWire *w, SaneStartReply *r);
void SaneEncodeExit(SaneWire *w);
