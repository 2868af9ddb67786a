// A client of the SANE network protocol over Winsock: the remote procedure calls a scanning host
// needs (devices, options, parameters, a scan of one or three frames with its data connection,
// cancel) with every value from the network checked, and every wait bounded by a timeout.
#pragma once

#include <string>
#include <vector>

#include "net_socket.h"
#include "sane_types.h"
#include "wire.h"

// What ended a call, on the client's side; the device's own status is kept apart, in status.
enum SaneFailure {
    SANE_FAILED_NOT = 0,
    SANE_FAILED_DEVICE,      // the device answered with a status other than good
    SANE_FAILED_CONNECTION,  // no connection, lost, or silent past the timeout
    SANE_FAILED_MALFORMED,   // the server sent what the protocol does not allow
    SANE_FAILED_UNSUPPORTED, // an image or a request this client cannot take
    SANE_FAILED_INCOMPLETE,  // the image ended short of what its parameters announced
    SANE_FAILED_CANCELLED,   // the scan was cancelled
};

struct SaneLink {
    SaneSocket control;
    SaneWire wire;
    SanePeer peer;       // where data connections go
    int timeoutMs;       // for connecting and for every wait on a reply
    int dataTimeoutMs;   // for the start of a scan and each of its records; as timeoutMs at first
    SaneFailure failure; // of the last call
    int status;          // the device's status when it failed the last call, else GOOD
    std::string error;   // the last call's first failure in words
};

struct SaneFrame {
    SaneParameters params;
    std::vector<unsigned char> data; // rows as the device sent them, 16-bit samples little-endian
    int lines;                       // complete rows received
};

// A scan: one frame, or a red, a green and a blue frame in the order the device sent them.
struct SaneImage {
    std::vector<SaneFrame> frames;
};

// Called after data arrived and while more is awaited, with the bytes received so far and those
// expected (0 when the device does not know); true asks to cancel the scan.
typedef bool (*SaneProgressProc)(void *context, size_t bytes, size_t expected);

void SaneInitLink(SaneLink *link, int timeoutMs);
// Connects to host:port and introduces the client.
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
// changed, they are read again into options.
bool SaneControl(SaneLink *link, int handle, std::vector<SaneOption> *options, int index,
                 int action, std::vector<int> *words, std::string *text, int *info);
// Starts a scan and reads its frames from their data connections. A progress callback that
// returns true sends cancel (also while the device has not yet answered the start); the call then
// fails as cancelled, whether the server ends the data with its marker or closes the connection.
bool SaneScan(SaneLink *link, int handle, SaneImage *image, SaneProgressProc progress,
              void *context);

const char *SaneStatusText(int status);
