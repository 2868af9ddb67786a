// A client of the SANE network protocol over Winsock: the remote procedure calls a scanning host
// needs (devices, options, parameters, a scan with its data connection, cancel) with every value
// from the network checked, and every wait bounded by a timeout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Status codes, value types, units, constraints and flags as the protocol numbers them.
enum {
    SANE_STATUS_GOOD = 0,
    SANE_STATUS_UNSUPPORTED = 1,
    SANE_STATUS_CANCELLED = 2,
    SANE_STATUS_DEVICE_BUSY = 3,
    SANE_STATUS_INVAL = 4,
    SANE_STATUS_EOF = 5,
    SANE_STATUS_JAMMED = 6,
    SANE_STATUS_NO_DOCS = 7,
    SANE_STATUS_COVER_OPEN = 8,
    SANE_STATUS_IO_ERROR = 9,
    SANE_STATUS_NO_MEM = 10,
    SANE_STATUS_ACCESS_DENIED = 11,
    SANE_STATUS_WARMING_UP = 12,
    SANE_STATUS_HW_LOCKED = 13,
};
enum { SANE_TYPE_BOOL, SANE_TYPE_INT, SANE_TYPE_FIXED, SANE_TYPE_STRING, SANE_TYPE_BUTTON };
enum { SANE_UNIT_NONE, SANE_UNIT_PIXEL, SANE_UNIT_BIT, SANE_UNIT_MM, SANE_UNIT_DPI };
enum {
    SANE_CONSTRAINT_NONE,
    SANE_CONSTRAINT_RANGE,
    SANE_CONSTRAINT_WORD_LIST,
    SANE_CONSTRAINT_STRING_LIST
};
enum { SANE_ACTION_GET_VALUE, SANE_ACTION_SET_VALUE, SANE_ACTION_SET_AUTO };
enum { SANE_FRAME_GRAY, SANE_FRAME_RGB };
enum { SANE_CAP_SOFT_SELECT = 1, SANE_CAP_INACTIVE = 32 };
enum { SANE_INFO_INEXACT = 1, SANE_INFO_RELOAD_OPTIONS = 2, SANE_INFO_RELOAD_PARAMS = 4 };

// Limits on what a server may send; anything larger ends the connection as malformed.
enum {
    SANE_MAX_STRING = 64 * 1024,
    SANE_MAX_LIST = 4096,
    SANE_MAX_RECORD = 16 * 1024 * 1024,
};
static const size_t SANE_MAX_IMAGE_BYTES = 256u * 1024 * 1024;

struct SaneLink {
    uintptr_t control; // the Winsock socket, or its INVALID_SOCKET
    int timeoutMs;     // for connecting and for every wait on a reply
    int dataTimeoutMs; // for the start of a scan and each of its records; as timeoutMs at first
    std::string host;  // where the data connections go
    int status;        // the device's status when a call failed with one, else GOOD
    std::string error; // the last failure in words
    unsigned serverVersion; // as the server announced it
};

struct SaneDevice {
    std::string name, vendor, model, type;
};

struct SaneOption {
    std::string name, title;
    int type, unit, size, cap, constraint;
    int min, max, quant;              // SANE_CONSTRAINT_RANGE
    std::vector<int> words;           // SANE_CONSTRAINT_WORD_LIST, without the count
    std::vector<std::string> strings; // SANE_CONSTRAINT_STRING_LIST
};

struct SaneParameters {
    int format, lastFrame, bytesPerLine, pixelsPerLine, lines, depth; // lines -1: not known
};

// Called after every data record, and while the next is awaited, with the bytes received so far;
// true asks to cancel the scan.
typedef bool (*SaneProgressProc)(void *context, size_t bytes);

struct SaneImage {
    SaneParameters params;
    std::vector<unsigned char> data; // rows as the device sends them, 16-bit samples little-endian
    int lines;                       // complete rows received
};

void SaneInitLink(SaneLink *link, int timeoutMs);
// Connects to host:port and introduces the client; false with link->error on failure.
bool SaneConnect(SaneLink *link, const char *host, int port);
// Says goodbye when connected and closes the connection; the link may connect again.
void SaneDisconnect(SaneLink *link);
bool SaneConnected(const SaneLink *link);
// True when something at host:port accepts a TCP connection.
bool SaneServerListening(const char *host, int port, int timeoutMs);

bool SaneGetDevices(SaneLink *link, std::vector<SaneDevice> *devices);
bool SaneOpen(SaneLink *link, const char *device, int *handle);
bool SaneClose(SaneLink *link, int handle);
bool SaneGetOptions(SaneLink *link, int handle, std::vector<SaneOption> *options);
// Gets or sets options[index]'s value: words for the numeric types, text for strings. On return
// they hold the value the device took and info its INFO_* flags; when the device says the options
// changed, they are read again into options (the caller reads parameters again itself).
bool SaneControl(SaneLink *link, int handle, std::vector<SaneOption> *options, int index,
                 int action, std::vector<int> *words, std::string *text, int *info);
bool SaneGetParameters(SaneLink *link, int handle, SaneParameters *params);
// Starts a scan and reads its image from the data connection. A progress callback that returns
// true sends cancel; the call then drains the data and fails with SANE_STATUS_CANCELLED.
bool SaneScan(SaneLink *link, int handle, SaneImage *image, SaneProgressProc progress,
              void *context);
bool SaneCancel(SaneLink *link, int handle);

const char *SaneStatusText(int status);
// The option's index by name, or -1.
int SaneFindOption(const std::vector<SaneOption> &options, const char *name);
