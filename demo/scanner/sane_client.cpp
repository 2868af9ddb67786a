// The SANE network client: each call builds its request on the wire, sends it whole and decodes
// the reply from the wire's read-ahead buffer; the call then looks once at what failed. A failure
// goes through Fail, which keeps the first of a call's failures, its kind and, apart from it, the
// device's status; one that leaves the stream out of step also ends the connection.
#include <cmath>
#include <utility>

#include "sane_client.h"

// Replies are small; the data connection gets a larger buffer, as its records come in a stream.
static const size_t CONTROL_BUFFER = 64 * 1024;
static const size_t DATA_BUFFER = 1024 * 1024;
static const int MAX_FRAMES = 3;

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

// ---- failing one way

static void Begin(SaneLink *link)
{
    link->failure = SANE_FAILED_NOT;
    link->status = SANE_STATUS_GOOD;
    link->error.clear();
}

static bool Ok(const SaneLink *link) { return link->failure == SANE_FAILED_NOT; }

static bool Fail(SaneLink *link, SaneFailure failure, const std::string &words,
                 int status = SANE_STATUS_GOOD)
{
    if (Ok(link)) {
        link->failure = failure;
        link->error = words;
        link->status = status;
    }
    return false;
}

// What came before cannot be trusted to leave the stream in step: the connection is done.
static bool Broken(SaneLink *link, SaneFailure failure, const std::string &words)
{
    Fail(link, failure, words);
    SaneSocketClose(&link->control);
    return false;
}

static bool Malformed(SaneLink *link, const std::string &what)
{
    return Broken(link, SANE_FAILED_MALFORMED, "the scanner sent a malformed reply (" + what + ")");
}

static bool DeviceOk(SaneLink *link, const std::string &call, int status)
{
    if (status == SANE_STATUS_GOOD)
        return true;
    return Fail(link, SANE_FAILED_DEVICE, call + ": " + SaneStatusText(status), status);
}

// A server that asks for a resource to be authorised waits for credentials this client does not
// have, so the exchange cannot go on.
static bool Authorised(SaneLink *link, const std::string &resource)
{
    if (resource.empty())
        return true;
    return Broken(link, SANE_FAILED_UNSUPPORTED,
                  "the scanner asks for a user name and password for \"" + resource +
                      "\"; authorisation is not supported by this client");
}

// Sends the request built on the wire; the reply is then decoded from it.
static SaneWire *Send(SaneLink *link)
{
    SaneWire *w = &link->wire;
    w->transport = SaneSocketTransport(&link->control);
    if (!SaneSocketOpen(&link->control)) {
        Fail(link, SANE_FAILED_CONNECTION, "not connected to a scanner");
        w->out.clear();
        w->error = SANE_WIRE_CLOSED;
        return w;
    }
    SaneWireFlush(w);
    return w;
}

// Whether the reply came whole and well formed.
static bool Replied(SaneLink *link)
{
    switch (link->wire.error) {
    case SANE_WIRE_OK: return Ok(link);
    case SANE_WIRE_CLOSED:
        return Broken(link, SANE_FAILED_CONNECTION, "the connection to the scanner was lost");
    case SANE_WIRE_TIMEOUT:
        return Broken(link, SANE_FAILED_CONNECTION, "the scanner did not answer in time");
    case SANE_WIRE_MALFORMED: return Malformed(link, link->wire.what);
    default: return Broken(link, SANE_FAILED_CONNECTION, "the connection to the scanner failed");
    }
}

// ---- the connection

void SaneInitLink(SaneLink *link, int timeoutMs)
{
    SaneSocketInit(&link->control, timeoutMs);
    SaneWireInit(&link->wire, SaneSocketTransport(&link->control), CONTROL_BUFFER);
    link->peer = SanePeer();
    link->timeoutMs = timeoutMs;
    link->dataTimeoutMs = timeoutMs;
    Begin(link);
}

bool SaneConnected(const SaneLink *link) { return SaneSocketOpen(&link->control); }

bool SaneConnect(SaneLink *link, const char *host, int port)
{
    Begin(link);
    SaneDisconnect(link);
    link->control.timeoutMs = link->timeoutMs;
    std::string error;
    if (!SaneSocketConnect(&link->control, host, port, &error, &link->peer))
        return Fail(link, SANE_FAILED_CONNECTION, error);
    SaneWireInit(&link->wire, SaneSocketTransport(&link->control), CONTROL_BUFFER);
    SaneInitReply r;
    SaneEncodeInit(&link->wire, "kelvo");
    SaneDecodeInit(Send(link), &r);
    if (!Replied(link))
        return false;
    if (!DeviceOk(link, "the scanner's server refused the connection", r.status)) {
        SaneSocketClose(&link->control);
        return false;
    }
    if ((r.version >> 24) != 1) {
        char text[128];
        snprintf(text, sizeof text, "the scanner's server speaks protocol version %u, not 1",
                 r.version >> 24);
        return Broken(link, SANE_FAILED_UNSUPPORTED, text);
    }
    return true;
}

void SaneDisconnect(SaneLink *link)
{
    if (!SaneConnected(link))
        return;
    SaneEncodeExit(&link->wire);
    Send(link);
    SaneSocketClose(&link->control);
}

bool SaneServerListening(const char *host, int port, int timeoutMs)
{
    SaneSocket s;
    SaneSocketInit(&s, timeoutMs);
    std::string error;
    bool listening = SaneSocketConnect(&s, host, port, &error, nullptr);
    SaneSocketClose(&s);
    return listening;
}

// ---- the calls

bool SaneGetDevices(SaneLink *link, std::vector<SaneDevice> *devices)
{
    Begin(link);
    SaneDevicesReply r;
    SaneEncodeGetDevices(&link->wire);
    SaneDecodeGetDevices(Send(link), &r);
    if (Replied(link) && DeviceOk(link, "listing the devices", r.status))
        *devices = r.devices;
    return Ok(link);
}

bool SaneOpen(SaneLink *link, const char *device, int *handle)
{
    Begin(link);
    SaneOpenReply r;
    SaneEncodeOpen(&link->wire, device);
    SaneDecodeOpen(Send(link), &r);
    if (Replied(link) && Authorised(link, r.resource) &&
        DeviceOk(link, "opening the scanner", r.status))
        *handle = r.handle;
    return Ok(link);
}

static bool HandleCall(SaneLink *link, unsigned call, int handle)
{
    SaneEncodeHandleCall(&link->wire, call, handle);
    SaneDecodeDummy(Send(link));
    return Replied(link);
}

bool SaneClose(SaneLink *link, int handle)
{
    Begin(link);
    return HandleCall(link, SANE_NET_CLOSE, handle);
}

static bool ReadOptions(SaneLink *link, int handle, std::vector<SaneOption> *options)
{
    SaneEncodeGetOptions(&link->wire, handle);
    SaneDecodeGetOptions(Send(link), options);
    return Replied(link);
}

bool SaneGetOptions(SaneLink *link, int handle, std::vector<SaneOption> *options)
{
    Begin(link);
    return ReadOptions(link, handle, options);
}

bool SaneControl(SaneLink *link, int handle, std::vector<SaneOption> *options, int index,
                 int action, std::vector<int> *words, std::string *text, int *info)
{
    Begin(link);
    if (index < 0 || index >= (int)options->size())
        return Fail(link, SANE_FAILED_UNSUPPORTED, "the scanner has no such option");
    // A copy: a reload below replaces the list.
    SaneOption option = (*options)[index];
    SaneControlReply r;
    SaneEncodeControl(&link->wire, handle, index, action, option, words, text);
    SaneDecodeControl(Send(link), &r);
    std::string call =
        (action == SANE_ACTION_GET_VALUE ? "reading the option " : "setting the option ") +
        option.name;
    if (!Replied(link) || !Authorised(link, r.resource) || !DeviceOk(link, call, r.status))
        return false;
    int size = SaneValueSize(option);
    if (r.type != option.type || r.size != size ||
        (SaneIsWordType(r.type) && r.words.size() != (size_t)size / 4))
        return Malformed(link, "an option value of another type or size");
    *info = r.info;
    if (words && SaneIsWordType(r.type))
        *words = r.words;
    if (text && r.type == SANE_TYPE_STRING)
        *text = r.text;
    // The device answers for options whose descriptors it has handed out since the last change.
    return !(r.info & SANE_INFO_RELOAD_OPTIONS) || ReadOptions(link, handle, options);
}

static bool ParametersReplied(SaneLink *link, SaneParameters *params)
{
    SaneParametersReply r;
    SaneDecodeGetParameters(&link->wire, &r);
    if (Replied(link) && DeviceOk(link, "reading the scan parameters", r.status))
        *params = r.params;
    return Ok(link);
}

// ---- a scan

struct ScanRun {
    SaneLink *link;
    int handle;
    SaneImage *image;
    SaneProgressProc progress;
    void *context;
    size_t bytes, expected;
    bool cancelled;  // the progress callback asked to cancel
    bool cancelSent; // the cancel request went out, asked for or to end the scan
    bool ackPending; // and its reply is still to be read
};

// The cancel request goes out at once, while its reply waits behind whatever the server is
// answering now.
static void SendCancel(ScanRun *run)
{
    if (run->cancelSent || !SaneConnected(run->link))
        return;
    run->cancelSent = run->ackPending = true;
    SaneEncodeHandleCall(&run->link->wire, SANE_NET_CANCEL, run->handle);
    Send(run->link);
}

// Asks the progress callback whether to cancel.
static void PollCancel(ScanRun *run)
{
    if (run->cancelled || !run->progress || !run->progress(run->context, run->bytes, run->expected))
        return;
    run->cancelled = true;
    SendCancel(run);
}

static void OnWait(void *context) { PollCancel((ScanRun *)context); }

static bool Cancelled(SaneLink *link)
{
    return Fail(link, SANE_FAILED_CANCELLED, SaneStatusText(SANE_STATUS_CANCELLED),
                SANE_STATUS_CANCELLED);
}

// Ends the scan on the server, whatever its outcome, keeping the words of what failed first.
static void EndScan(ScanRun *run)
{
    SaneLink *link = run->link;
    if (!SaneConnected(link))
        return;
    SendCancel(run);
    if (run->ackPending) {
        run->ackPending = false;
        SaneDecodeDummy(&link->wire);
        Replied(link);
    }
}

static bool Unsupported(SaneLink *link, const SaneParameters &p, const char *why)
{
    char text[240];
    snprintf(text, sizeof text,
             "the scanner announced an image this client cannot take (format %d, depth %d, %d "
             "pixels and %d bytes a line, %d lines: %s)",
             p.format, p.depth, p.pixelsPerLine, p.bytesPerLine, p.lines, why);
    return Fail(link, SANE_FAILED_UNSUPPORTED, text);
}

// A frame the image can take: grey or RGB alone, or one of red, green and blue each once with the
// same rows; 1 (grey only), 8 or 16 bits; rows long enough for their pixels; within the size limit.
static bool FrameFits(SaneLink *link, const SaneImage &image, const SaneParameters &p)
{
    bool single = SaneSingleFrame(p.format);
    bool colour = p.format >= SANE_FRAME_RED && p.format <= SANE_FRAME_BLUE;
    if (!single && !colour)
        return Unsupported(link, p, "an unknown frame format");
    if (p.depth != 1 && p.depth != 8 && p.depth != 16)
        return Unsupported(link, p, "an unknown depth");
    if (p.depth == 1 && p.format != SANE_FRAME_GRAY)
        return Unsupported(link, p, "colour at 1 bit");
    if (p.pixelsPerLine <= 0 || p.bytesPerLine <= 0 || p.lines == 0 || p.lines < -1)
        return Unsupported(link, p, "no pixels");
    double needed = floor(((double)p.pixelsPerLine * SaneChannels(p.format) * p.depth + 7) / 8);
    double total = (double)p.bytesPerLine * (p.lines > 0 ? p.lines : 1) * (colour ? 3 : 1);
    if (p.bytesPerLine < needed || total > (double)SANE_MAX_IMAGE_BYTES)
        return Fail(link, SANE_FAILED_UNSUPPORTED,
                    "the scanner announced an image whose rows or size do not add up");
    if (single && (!image.frames.empty() || !p.lastFrame))
        return Unsupported(link, p, "a single frame among several");
    for (const SaneFrame &f : image.frames) {
        const SaneParameters &q = f.params;
        if (q.format == p.format || q.depth != p.depth || q.pixelsPerLine != p.pixelsPerLine ||
            q.bytesPerLine != p.bytesPerLine)
            return Unsupported(link, p, "a colour frame unlike the others");
    }
    if (colour && (image.frames.size() + 1 == MAX_FRAMES) != (p.lastFrame != 0))
        return Unsupported(link, p, "not three colour frames");
    return true;
}

// saned closes the data connection once it has written all it has, and a write to a connection
// the client closed first ends the server's process; so what may follow the marker (saned can
// send more after a failure's marker) is read and dropped until the server closes. When the scan
// ends here, the cancel that ends it goes out first, so that saned stops writing.
static void Drain(ScanRun *run, SaneSocket *data, SaneWire *wire, bool ending)
{
    if (ending)
        SendCancel(run);
    data->idle = nullptr;
    data->timeoutMs = run->link->dataTimeoutMs;
    unsigned char dropped[4096];
    while (SaneWireOk(wire))
        SaneWireGetBytes(wire, dropped, sizeof dropped);
}

// Reads records into the frame until the end marker. A record that would pass the size the
// parameters announce is malformed; after the marker the server sends the scan's status byte.
// Without a marker the data ends as cancelled when a cancel went out, else as lost.
static bool ReadRecords(ScanRun *run, SaneSocket *data, SaneFrame *frame, size_t limit)
{
    SaneLink *link = run->link;
    SaneWire wire;
    SaneWireInit(&wire, SaneSocketTransport(data), DATA_BUFFER);
    data->idle = OnWait;
    data->idleContext = run;
    for (;;) {
        unsigned length = SaneWireGetWord(&wire);
        if (!SaneWireOk(&wire))
            break;
        if (length == SANE_END_OF_DATA) {
            unsigned char status = SANE_STATUS_GOOD;
            SaneWireGetBytes(&wire, &status, 1);
            bool good = status == SANE_STATUS_GOOD || status == SANE_STATUS_EOF;
            Drain(run, data, &wire, !good || frame->params.lastFrame);
            if (run->cancelled || status == SANE_STATUS_CANCELLED)
                return Cancelled(link);
            return good || DeviceOk(link, "scanning", status);
        }
        if (length > SANE_MAX_RECORD || frame->data.size() + length > limit) {
            char text[200];
            snprintf(text, sizeof text,
                     "the scanner sent a malformed image (a record of %u bytes past the %u bytes "
                     "its parameters announce)",
                     length, (unsigned)limit);
            return Fail(link, SANE_FAILED_MALFORMED, text);
        }
        size_t at = frame->data.size();
        frame->data.resize(at + length);
        if (length > 0)
            SaneWireGetBytes(&wire, &frame->data[at], length);
        run->bytes += length;
        PollCancel(run);
    }
    if (run->cancelled)
        return Cancelled(link);
    switch (wire.error) {
    case SANE_WIRE_CLOSED:
        return Fail(link, SANE_FAILED_CONNECTION,
                    "the connection to the scanner was lost during the scan");
    case SANE_WIRE_TIMEOUT:
        return Fail(link, SANE_FAILED_CONNECTION, "the scanner sent no image data in time");
    default: return Fail(link, SANE_FAILED_CONNECTION, "the scanner's data connection failed");
    }
}

static bool FrameComplete(SaneLink *link, SaneFrame *f, bool swap16)
{
    const SaneParameters &p = f->params;
    f->lines = (int)(f->data.size() / (size_t)p.bytesPerLine);
    if (p.lines > 0 && f->lines != p.lines) {
        char text[160];
        snprintf(text, sizeof text, "the scan ended after %d of its %d lines", f->lines, p.lines);
        return Fail(link, SANE_FAILED_INCOMPLETE, text);
    }
    if (f->lines == 0)
        return Fail(link, SANE_FAILED_INCOMPLETE, "the scan ended without a complete line");
    f->data.resize((size_t)f->lines * p.bytesPerLine);
    if (p.depth == 16 && swap16)
        for (size_t i = 0; i + 1 < f->data.size(); i += 2)
            std::swap(f->data[i], f->data[i + 1]);
    return true;
}

// Waits for the start reply; a device may warm up its lamp first, so the wait is the data
// timeout's and looks for a cancel meanwhile.
static bool Started(ScanRun *run, SaneStartReply *start)
{
    SaneLink *link = run->link;
    SaneEncodeStart(&link->wire, run->handle);
    SaneWire *w = Send(link);
    link->control.timeoutMs = link->dataTimeoutMs;
    link->control.idle = OnWait;
    link->control.idleContext = run;
    SaneDecodeStart(w, start);
    link->control.timeoutMs = link->timeoutMs;
    link->control.idle = nullptr;
    if (!Replied(link) || !Authorised(link, start->resource))
        return false;
    if (start->status != SANE_STATUS_GOOD)
        return run->cancelled ? Cancelled(link)
                              : DeviceOk(link, "starting the scan", start->status);
    if (start->port <= 0 || start->port > 65535 ||
        (start->byteOrder != SANE_BYTE_ORDER_LITTLE && start->byteOrder != SANE_BYTE_ORDER_BIG))
        return Malformed(link, "a data port or byte order out of range");
    return true;
}

// One frame: started, its parameters asked for before the data connection is made (so the device
// answers them while it scans, not with an estimate once it has finished), then its records.
static bool ScanFrame(ScanRun *run)
{
    SaneLink *link = run->link;
    SaneStartReply start;
    if (!Started(run, &start))
        return false;
    bool asked = !run->cancelled;
    if (asked) {
        SaneEncodeGetParameters(&link->wire, run->handle);
        Send(link);
    }
    SaneSocket data;
    SaneSocketInit(&data, link->dataTimeoutMs);
    std::string error;
    if (!SaneSocketConnectPeer(&data, link->peer, start.port, &error))
        return Broken(link, SANE_FAILED_CONNECTION, "the scanner's data connection: " + error);
    SaneFrame frame = {};
    if (!asked || !ParametersReplied(link, &frame.params) ||
        !FrameFits(link, *run->image, frame.params)) {
        SaneSocketClose(&data);
        return run->cancelled ? Cancelled(link) : false;
    }
    const SaneParameters &p = frame.params;
    size_t frameBytes = p.lines > 0 ? (size_t)p.bytesPerLine * p.lines : 0;
    run->expected = frameBytes * (SaneSingleFrame(p.format) ? 1 : MAX_FRAMES);
    frame.data.reserve(frameBytes);
    bool read = ReadRecords(run, &data, &frame, frameBytes ? frameBytes : SANE_MAX_IMAGE_BYTES);
    SaneSocketClose(&data);
    if (!read || !FrameComplete(link, &frame, start.byteOrder == SANE_BYTE_ORDER_BIG))
        return false;
    run->image->frames.push_back(std::move(frame));
    return true;
}

bool SaneScan(SaneLink *link, int handle, SaneImage *image, SaneProgressProc progress,
              void *context)
{
    Begin(link);
    image->frames.clear();
    ScanRun run = {link, handle, image, progress, context, 0, 0, false, false, false};
    while (ScanFrame(&run) && !image->frames.back().params.lastFrame) {
    }
    EndScan(&run);
    if (!Ok(link))
        image->frames.clear();
    return Ok(link);
}
