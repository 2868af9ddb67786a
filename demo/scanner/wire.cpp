// The wire codec: replies are taken from a read-ahead buffer that one transport read fills with
// whatever has arrived, so a reply of many small values costs one read, not one a value. After
// the first failure every get returns zero or empty and every put is dropped; a decoder runs to
// its end and its caller looks at the wire once.
#include "wire.h"

#include <cstring>

// Also the only way back from a failure: nothing else here clears the error. bufferSize must be at
// least 1, since Fill hands the transport the address of the first byte and takes a read of
// nothing for a closed stream.
void SaneWireInit(SaneWire *w, SaneTransport transport, size_t bufferSize)
{
    w->transport = transport;
    w->in.assign(bufferSize, 0);
    w->at = w->end = 0;
    w->out.clear();
    w->error = SANE_WIRE_OK;
    w->what.clear();
}

bool SaneWireOk(const SaneWire *w) { return w->error == SANE_WIRE_OK; }

// Later failures are mostly consequences of the first, so they do not replace it.
static void Fail(SaneWire *w, SaneWireError error)
{
    if (w->error == SANE_WIRE_OK)
        w->error = error;
}

// The text is stored only together with its error, so it never describes a failure other than the
// one kept.
void SaneWireMalformed(SaneWire *w, const std::string &what)
{
    if (w->error != SANE_WIRE_OK)
        return;
    w->error = SANE_WIRE_MALFORMED;
    w->what = what;
}

static SaneWireError FromIo(SaneIo io)
{
    switch (io) {
    case SANE_IO_OK: return SANE_WIRE_OK;
    case SANE_IO_CLOSED: return SANE_WIRE_CLOSED;
    case SANE_IO_TIMEOUT: return SANE_WIRE_TIMEOUT;
    default: return SANE_WIRE_FAILED;
    }
}

// The shifts put the high byte first whatever the host's own order: 0x01000003 goes out as 01 00
// 00 03.
void SaneWirePutWord(SaneWire *w, unsigned v)
{
    unsigned char b[4] = {(unsigned char)(v >> 24), (unsigned char)(v >> 16),
                          (unsigned char)(v >> 8), (unsigned char)v};
    w->out.insert(w->out.end(), b, b + 4);
}

void SaneWirePutString(SaneWire *w, const char *s)
{
    if (!s) {
        SaneWirePutWord(w, 0);
        return;
    }
    // The length counts the NUL: "abc" goes as 4 and four bytes, an empty string as 1 and a NUL.
    // That keeps it distinct from null, which is length 0 alone.
    size_t n = strlen(s) + 1;
    SaneWirePutWord(w, (unsigned)n);
    w->out.insert(w->out.end(), s, s + n);
}

// Puts do not look at the error themselves; they are dropped here, where a failed wire clears the
// request unsent. Clearing on every path also keeps a request from being sent again in front of
// the next one.
bool SaneWireFlush(SaneWire *w)
{
    if (w->error == SANE_WIRE_OK && !w->out.empty())
        Fail(w, FromIo(w->transport.write(w->transport.context, &w->out[0], w->out.size())));
    w->out.clear();
    return SaneWireOk(w);
}

// Reads whatever has arrived into the buffer, once it is empty.
static bool Fill(SaneWire *w)
{
    if (w->error != SANE_WIRE_OK)
        return false;
    // Nothing is lost by starting over, as SaneWireGetBytes calls this only when at has reached
    // end.
    w->at = w->end = 0;
    size_t got = 0;
    SaneIo io = w->transport.read(w->transport.context, &w->in[0], w->in.size(), &got);
    // A read that succeeds with no bytes counts as closed; otherwise SaneWireGetBytes would keep
    // asking for ever.
    if (io != SANE_IO_OK || got == 0) {
        Fail(w, io == SANE_IO_OK ? SANE_WIRE_CLOSED : FromIo(io));
        return false;
    }
    w->end = got;
    return true;
}

// Takes what is buffered and refills until size is met: with 3 bytes left, a word copies 3, reads
// again and copies 1. If that read fails, only the rest is zeroed, so the value in which a wire
// fails may be partly real; check SaneWireOk before using it.
void SaneWireGetBytes(SaneWire *w, void *bytes, size_t size)
{
    unsigned char *p = (unsigned char *)bytes;
    while (size > 0) {
        if (w->error != SANE_WIRE_OK || (w->at == w->end && !Fill(w))) {
            memset(p, 0, size);
            return;
        }
        size_t n = w->end - w->at < size ? w->end - w->at : size;
        memcpy(p, &w->in[w->at], n);
        w->at += n;
        p += n;
        size -= n;
    }
}

unsigned SaneWireGetWord(SaneWire *w)
{
    unsigned char b[4];
    SaneWireGetBytes(w, b, 4);
    return ((unsigned)b[0] << 24) | ((unsigned)b[1] << 16) | ((unsigned)b[2] << 8) | b[3];
}

// Words from 0x80000000 up become negative, so 0xffffffff is -1.
int SaneWireGetInt(SaneWire *w) { return (int)SaneWireGetWord(w); }

unsigned SaneWireGetLength(SaneWire *w, unsigned limit, const char *what)
{
    unsigned n = SaneWireGetWord(w);
    // Refused before the caller sizes anything by it. The 0 returned makes the caller's array
    // empty, so its loop does not run; a length equal to limit passes.
    if (n > limit) {
        char text[160];
        snprintf(text, sizeof text, "%s of length %u", what, n);
        SaneWireMalformed(w, text);
        return 0;
    }
    return n;
}

std::string SaneWireGetString(SaneWire *w, bool *isNull)
{
    unsigned n = SaneWireGetLength(w, SANE_MAX_STRING, "a string");
    // A failed wire gives length 0 as well, so null here is certain only while the wire is good.
    if (isNull)
        *isNull = n == 0;
    std::string s(n, '\0');
    if (n > 0)
        SaneWireGetBytes(w, &s[0], n);
    // The text ends at its first NUL; a missing NUL is tolerated.
    size_t nul = s.find('\0');
    if (nul != std::string::npos)
        s.resize(nul);
    return s;
}

// A flag above 1 fails the wire and reads as null, so what it points to is not decoded. An already
// failed wire gives 0, "not null", which is why the list loops also test SaneWireOk.
bool SaneWireGetNullFlag(SaneWire *w)
{
    unsigned flag = SaneWireGetWord(w);
    if (flag > 1)
        SaneWireMalformed(w, "a pointer flag that is not 0 or 1");
    return flag != 0;
}

// ---- the calls

void SaneEncodeInit(SaneWire *w, const char *user)
{
    SaneWirePutWord(w, SANE_NET_INIT);
    SaneWirePutWord(w, SANE_CLIENT_VERSION);
    SaneWirePutString(w, user);
}

void SaneDecodeInit(SaneWire *w, SaneInitReply *r)
{
    r->status = SaneWireGetInt(w);
    r->version = SaneWireGetWord(w);
}

void SaneEncodeGetDevices(SaneWire *w) { SaneWirePutWord(w, SANE_NET_GET_DEVICES); }

// An array of device pointers whose last one is null; the list is read only when the status is
// good, as a server sends none otherwise.
void SaneDecodeGetDevices(SaneWire *w, SaneDevicesReply *r)
{
    r->devices.clear();
    r->status = SaneWireGetInt(w);
    if (r->status != SANE_STATUS_GOOD)
        return;
    unsigned n = SaneWireGetLength(w, SANE_MAX_LIST, "a device list");
    for (unsigned i = 0; i < n && SaneWireOk(w); i++) {
        // The closing null is part of the count: two devices come as length 3 with flags 0, 0 and
        // 1. A null carries no fields, so the loop just goes on to the next flag.
        if (SaneWireGetNullFlag(w))
            continue;
        SaneDevice d;
        d.name = SaneWireGetString(w);
        d.vendor = SaneWireGetString(w);
        d.model = SaneWireGetString(w);
        d.type = SaneWireGetString(w);
        r->devices.push_back(d);
    }
}

void SaneEncodeOpen(SaneWire *w, const char *device)
{
    SaneWirePutWord(w, SANE_NET_OPEN);
    SaneWirePutString(w, device);
}

void SaneDecodeOpen(SaneWire *w, SaneOpenReply *r)
{
    // All three fields are read whatever the status, unlike the device list, so the next reply
    // starts at its own first word.
    r->status = SaneWireGetInt(w);
    r->handle = SaneWireGetInt(w);
    r->resource = SaneWireGetString(w);
}

void SaneEncodeHandleCall(SaneWire *w, unsigned call, int handle)
{
    SaneWirePutWord(w, call);
    SaneWirePutWord(w, (unsigned)handle);
}

// The word has no meaning but must be taken, or the next reply would begin with it.
void SaneDecodeDummy(SaneWire *w) { SaneWireGetWord(w); }

void SaneEncodeGetOptions(SaneWire *w, int handle)
{
    SaneEncodeHandleCall(w, SANE_NET_GET_OPTION_DESCRIPTORS, handle);
}

// Fills only the members its kind of constraint uses; the others keep the zeros and empty lists
// the caller set.
static void DecodeConstraint(SaneWire *w, SaneOption *o)
{
    switch (o->constraint) {
    case SANE_CONSTRAINT_NONE: break;
    case SANE_CONSTRAINT_RANGE:
        if (SaneWireGetNullFlag(w)) {
            SaneWireMalformed(w, "a range that is null");
            break;
        }
        o->min = SaneWireGetInt(w);
        o->max = SaneWireGetInt(w);
        o->quant = SaneWireGetInt(w);
        break;
    case SANE_CONSTRAINT_WORD_LIST: {
        // The first word counts the rest.
        unsigned n = SaneWireGetLength(w, SANE_MAX_LIST, "a word list");
        std::vector<int> all(n);
        for (unsigned i = 0; i < n; i++)
            all[i] = SaneWireGetInt(w);
        // The values 75, 150 and 300 come as length 4, then 3, 75, 150, 300, so the count may be
        // at most n - 1. Testing n == 0 first keeps all[0] from being read in an empty list. A
        // smaller count is accepted and the surplus words are dropped.
        if (SaneWireOk(w) && (n == 0 || all[0] < 0 || (unsigned)all[0] > n - 1))
            SaneWireMalformed(w, "a word list's count");
        else if (SaneWireOk(w))
            o->words.assign(all.begin() + 1, all.begin() + 1 + all[0]);
        break;
    }
    case SANE_CONSTRAINT_STRING_LIST: {
        unsigned n = SaneWireGetLength(w, SANE_MAX_LIST, "a string list");
        for (unsigned i = 0; i < n && SaneWireOk(w); i++) {
            bool isNull;
            std::string s = SaneWireGetString(w, &isNull);
            if (!isNull)
                o->strings.push_back(s);
        }
        break;
    }
    // The layout of an unknown kind cannot be known, so there is no way to skip it and stay in
    // step.
    default: SaneWireMalformed(w, "an unknown constraint");
    }
}

// The option count is also the length of the array of descriptor pointers that follows.
void SaneDecodeGetOptions(SaneWire *w, std::vector<SaneOption> *options)
{
    options->clear();
    unsigned n = SaneWireGetLength(w, SANE_MAX_LIST, "an option list");
    for (unsigned i = 0; i < n && SaneWireOk(w); i++) {
        SaneOption o = {};
        if (!SaneWireGetNullFlag(w)) {
            o.name = SaneWireGetString(w);
            o.title = SaneWireGetString(w);
            // Read though not kept, because the type starts where it ends.
            SaneWireGetString(w); // the description
            o.type = SaneWireGetInt(w);
            o.unit = SaneWireGetInt(w);
            o.size = SaneWireGetInt(w);
            o.cap = SaneWireGetInt(w);
            o.constraint = SaneWireGetInt(w);
            DecodeConstraint(w, &o);
            if (o.size < 0 || o.size > SANE_MAX_STRING)
                SaneWireMalformed(w, "an option's size");
        }
        // A null descriptor is added too, as a blank option: the position in this vector is the
        // index SaneEncodeControl sends.
        options->push_back(o);
    }
}

void SaneEncodeControl(SaneWire *w, int handle, int index, int action, const SaneOption &option,
                       const std::vector<int> *words, const std::string *text)
{
    SaneWirePutWord(w, SANE_NET_CONTROL_OPTION);
    SaneWirePutWord(w, (unsigned)handle);
    SaneWirePutWord(w, (unsigned)index);
    SaneWirePutWord(w, (unsigned)action);
    SaneWirePutWord(w, (unsigned)option.type);
    int size = SaneValueSize(option);
    SaneWirePutWord(w, (unsigned)size);
    if (SaneIsWordType(option.type)) {
        // The size is in bytes and the array length in words: size 8 sends 2 words. Values not
        // supplied go as 0, so words may be null.
        unsigned n = (unsigned)size / 4;
        SaneWirePutWord(w, n);
        for (unsigned i = 0; i < n; i++)
            SaneWirePutWord(w, words && i < words->size() ? (unsigned)(*words)[i] : 0);
    } else if (option.type == SANE_TYPE_STRING) {
        SaneWirePutWord(w, (unsigned)size);
        // Exactly size bytes follow the length: "Gray" in a size of 10 is four letters and six
        // zeros, and longer text is cut.
        for (int i = 0; i < size; i++)
            w->out.push_back(text && i < (int)text->size() ? (unsigned char)(*text)[i] : 0);
    } else {
        SaneWirePutWord(w, 0);
    }
}

void SaneDecodeControl(SaneWire *w, SaneControlReply *r)
{
    r->status = SaneWireGetInt(w);
    r->info = SaneWireGetInt(w);
    r->type = SaneWireGetInt(w);
    r->size = SaneWireGetInt(w);
    // One length serves both forms: it counts words for a numeric type and bytes otherwise. The
    // type is the one in the reply, not the one asked for.
    unsigned n = SaneWireGetLength(w, SANE_MAX_STRING, "an option value");
    r->words.clear();
    r->text.clear();
    if (SaneIsWordType(r->type)) {
        for (unsigned i = 0; i < n && SaneWireOk(w); i++)
            r->words.push_back(SaneWireGetInt(w));
    } else if (n > 0) {
        r->text.assign(n, '\0');
        SaneWireGetBytes(w, &r->text[0], n);
        size_t nul = r->text.find('\0');
        if (nul != std::string::npos)
            r->text.resize(nul);
    }
    r->resource = SaneWireGetString(w);
}

void SaneEncodeGetParameters(SaneWire *w, int handle)
{
    SaneEncodeHandleCall(w, SANE_NET_GET_PARAMETERS, handle);
}

void SaneDecodeGetParameters(SaneWire *w, SaneParametersReply *r)
{
    r->status = SaneWireGetInt(w);
    SaneParameters &p = r->params;
    p.format = SaneWireGetInt(w);
    p.lastFrame = SaneWireGetInt(w);
    p.bytesPerLine = SaneWireGetInt(w);
    p.pixelsPerLine = SaneWireGetInt(w);
    p.lines = SaneWireGetInt(w);
    p.depth = SaneWireGetInt(w);
}

void SaneEncodeStart(SaneWire *w, int handle) { SaneEncodeHandleCall(w, SANE_NET_START, handle); }

void SaneDecodeStart(SaneWire *w, SaneStartReply *r)
{
    r->status = SaneWireGetInt(w);
    // The image data comes over a separate connection to this port, not through this wire.
    r->port = SaneWireGetInt(w);
    r->byteOrder = SaneWireGetInt(w);
    r->resource = SaneWireGetString(w);
}

// The protocol sends no reply to this call, so it has no decoder.
void SaneEncodeExit(SaneWire *w) { SaneWirePutWord(w, SANE_NET_EXIT); }
