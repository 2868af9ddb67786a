// The scanner client against a fake server on the loopback address. The server reads each
// request whole and records it, so the tests see what the client sends (opcodes, handles, option
// values, the cancel); it answers well or badly: wrong lengths, huge arrays, truncated replies,
// silence, a data port that never sends, a connection closed in the middle of a record, three
// frames, 16-bit samples in either byte order, a cancel with or without an end marker.
#include <gtest/gtest.h>
#include <ws2tcpip.h>

#include "model.h"
#include "sane_client.h"

namespace
{

// The client's wait for any one reply; the fake server's own waits are longer, so the client's
// timeout is what ends a silent exchange.
const int CLIENT_TIMEOUT_MS = 700;
const int SERVER_WAIT_MS = 5000;

// One request as the server read it: its opcode, every word after it, and the text of its
// strings and string values.
struct Recorded {
    // A request is recorded only once it has been read to its end, so a test never sees half of
    // one.
    unsigned opcode;
    // String lengths are kept here too. A control request gives handle, option, action, type, size
    // and count, then its values from index 6 on.
    std::vector<unsigned> words;
    std::string text;
};

// The server's side of one session. Replies gather in out until Reply sends them in one go; data
// is INVALID_SOCKET whenever no data connection is open; requests points into the FakeServer, so
// the record outlives the session.
struct Conn {
    SOCKET control, dataListener, data;
    int dataPort;
    std::vector<unsigned char> out;
    std::vector<Recorded> *requests;
    bool broken; // the client closed or fell silent
};

// Waits until a read would not block. That is also the case when the peer has closed, and recv
// then returns 0. A timeout or an error of select gives false. Winsock ignores select's first
// argument. 700 ms become {0, 700000}.
bool Readable(SOCKET s, int ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv = {ms / 1000, (ms % 1000) * 1000};
    return select(0, &set, NULL, NULL, &tv) > 0;
}

// Reads exactly size bytes, looping because TCP may hand them over in pieces. Silence, a close and
// an error all set broken, which is never reset: later reads then return at once, so a serve
// procedure runs to its end without waiting again.
bool Take(Conn &c, void *buffer, size_t size)
{
    char *p = (char *)buffer;
    while (size > 0 && !c.broken) {
        int n = Readable(c.control, SERVER_WAIT_MS) ? recv(c.control, p, (int)size, 0) : 0;
        if (n <= 0)
            c.broken = true;
        else {
            p += n;
            size -= (size_t)n;
        }
    }
    return !c.broken;
}

// A failed read still returns a number, 0 when no byte came, so callers look at c.broken before
// they trust it.
unsigned TakeWord(Conn &c)
{
    unsigned char b[4] = {};
    Take(c, b, 4);
    return ((unsigned)b[0] << 24) | ((unsigned)b[1] << 16) | ((unsigned)b[2] << 8) | b[3];
}

void TakeString(Conn &c, Recorded *r)
{
    // The length on the wire counts the terminator: "kelvo" arrives as 6. It is recorded as a
    // word, and c_str then drops the terminator from the text. A length of 4096 or more is
    // recorded but its bytes are not read.
    unsigned n = TakeWord(c);
    r->words.push_back(n);
    std::string s(n < 4096 ? n : 0, '\0');
    if (!s.empty() && Take(c, &s[0], s.size()))
        r->text += s.c_str();
}

// Reads one request whole, by its opcode, and records it; the opcode, or -1 when the client
// closed or stayed silent.
int Request(Conn &c)
{
    Recorded r = {TakeWord(c), {}, {}};
    if (c.broken)
        return -1;
    switch (r.opcode) {
    case SANE_NET_INIT:
        r.words.push_back(TakeWord(c));
        TakeString(c, &r);
        break;
    case SANE_NET_OPEN: TakeString(c, &r); break;
    case SANE_NET_CLOSE:
    case SANE_NET_GET_OPTION_DESCRIPTORS:
    case SANE_NET_GET_PARAMETERS:
    case SANE_NET_START:
    case SANE_NET_CANCEL: r.words.push_back(TakeWord(c)); break;
    case SANE_NET_CONTROL_OPTION: {
        // The six words in front of the value: handle, option number, action, type, size and
        // count.
        for (int i = 0; i < 6; i++)
            r.words.push_back(TakeWord(c));
        // For a string the count is in bytes, for other types in words: a string option of size 8
        // has count 8, a pair of integers of size 8 has count 2.
        unsigned type = r.words[3], n = r.words[5];
        if (type == SANE_TYPE_STRING) {
            std::string s(n < 4096 ? n : 0, '\0');
            if (!s.empty() && Take(c, &s[0], s.size()))
                r.text = s.c_str();
        } else {
            // At most 64 values are read, so a wild count cannot hold the server in this loop.
            for (unsigned i = 0; i < n && i < 64; i++)
                r.words.push_back(TakeWord(c));
        }
        break;
    }
    // Requests without arguments, such as the one for the device list and the exit, end with their
    // opcode.
    default: break;
    }
    if (c.broken)
        return -1;
    // Appending may move the vector's elements, so a reference to an earlier record holds only
    // until the next request is read.
    c.requests->push_back(r);
    return (int)r.opcode;
}

// A word on the wire: four bytes, the most significant first.
void PutWord(std::vector<unsigned char> &out, unsigned w)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((unsigned char)(w >> shift));
}

void Word(Conn &c, unsigned w) { PutWord(c.out, w); }

// A null string is a length of 0 and nothing more; an empty one is a length of 1 and its
// terminator. The client sees two different things.
void String(Conn &c, const char *s)
{
    if (!s) {
        Word(c, 0);
        return;
    }
    size_t n = strlen(s) + 1;
    Word(c, (unsigned)n);
    c.out.insert(c.out.end(), s, s + n);
}

// Sends what has gathered and empties the buffer, so that the next reply starts afresh. An empty
// buffer sends nothing.
void Flush(SOCKET s, std::vector<unsigned char> &out)
{
    if (!out.empty())
        send(s, (const char *)&out[0], (int)out.size(), 0);
    out.clear();
}

void Reply(Conn &c) { Flush(c.control, c.out); }

// Takes the greeting and accepts it. The version's top byte is 1 here, where the greeting that the
// client must refuse has 2.
void Init(Conn &c)
{
    Request(c);
    Word(c, SANE_STATUS_GOOD);
    Word(c, 0x01010003);
    Reply(c);
}

// Not zero, because the tests' handle variables start at 0: a client that ignored the handle in
// the reply would send 0 and be found out.
const unsigned DEVICE_HANDLE = 7;

// Opens the device for a client. The null string at the end stands where a server that wants a
// password names the resource; one of the hostile cases fills it.
void Open(Conn &c)
{
    Request(c);
    Word(c, SANE_STATUS_GOOD);
    Word(c, DEVICE_HANDLE);
    String(c, NULL);
    Reply(c);
}

// Answers a start with the port for the image data and the byte order of 16-bit samples. The
// default 0x1234 is the order in which samples are kept as they come; 0x4321 makes the client swap
// them.
void StartReply(Conn &c, unsigned byteOrder = 0x1234)
{
    Word(c, SANE_STATUS_GOOD);
    Word(c, (unsigned)c.dataPort);
    Word(c, byteOrder);
    String(c, NULL);
    Reply(c);
}

// Drops the previous frame's connection, if there is one, and takes the next from the same
// listener, which is how three frames can share one port. When the client does not connect in
// time, data stays INVALID_SOCKET.
void AcceptData(Conn &c)
{
    if (c.data != INVALID_SOCKET)
        closesocket(c.data);
    c.data = Readable(c.dataListener, SERVER_WAIT_MS) ? accept(c.dataListener, NULL, NULL)
                                                      : INVALID_SOCKET;
}

void Parameters(Conn &c, const SaneParameters &p)
{
    // The words in wire order, the status first. An unknown number of lines, -1, travels as
    // 0xffffffff.
    unsigned params[] = {SANE_STATUS_GOOD,         (unsigned)p.format,        (unsigned)p.lastFrame,
                         (unsigned)p.bytesPerLine, (unsigned)p.pixelsPerLine, (unsigned)p.lines,
                         (unsigned)p.depth};
    for (unsigned w : params)
        Word(c, w);
    Reply(c);
}

// The start request and its reply, the parameters asked for and answered, the data connection
// taken: a frame of these parameters begins.
void StartFrame(Conn &c, const SaneParameters &p, unsigned byteOrder = 0x1234)
{
    Request(c);
    StartReply(c, byteOrder);
    Request(c);
    // The client is expected to send its parameters request, connect to the data port and only
    // then read the answer. One that waited for the answer before connecting would time out after
    // 700 ms, while this accept waits up to 5000.
    AcceptData(c);
    Parameters(c, p);
}

// One frame that is also the last, with 8 bits a sample. The bytes per line are given apart from
// the pixels, so a case can choose both.
void StartImage(Conn &c, unsigned format, unsigned bytesPerLine, unsigned pixels, unsigned lines)
{
    StartFrame(c, {(int)format, 1, (int)bytesPerLine, (int)pixels, (int)lines, 8});
}

// A grey image of 4 x 3 pixels.
void Start(Conn &c, int lines = 3) { StartImage(c, SANE_FRAME_GRAY, 4, 4, (unsigned)lines); }

// Sends a record whose length word is true and whose bytes the test chooses.
void RecordOf(Conn &c, const std::vector<unsigned char> &bytes)
{
    std::vector<unsigned char> out;
    PutWord(out, (unsigned)bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
    Flush(c.data, out);
}

// Announces one length and sends another number of bytes, so a record can lie: length 12 with 5
// bytes is a record cut short. The filler 0x80 lets a test recognise the samples.
void Record(Conn &c, unsigned length, int bytes)
{
    std::vector<unsigned char> out;
    PutWord(out, length);
    out.insert(out.end(), (size_t)bytes, 0x80);
    Flush(c.data, out);
}

// The length 0xffffffff is no record but the end marker, and one byte of status follows it.
void EndOfData(Conn &c, int status)
{
    std::vector<unsigned char> out = {0xff, 0xff, 0xff, 0xff, (unsigned char)status};
    Flush(c.data, out);
}

// Resetting the socket allows a second call: ServeOne calls this again after serve procedures that
// have already closed the data.
void CloseData(Conn &c)
{
    if (c.data != INVALID_SOCKET)
        closesocket(c.data);
    c.data = INVALID_SOCKET;
}

// Takes whatever request comes next and answers with a single word, which is the whole reply to a
// cancel or a close.
void Dummy(Conn &c)
{
    Request(c);
    Word(c, 0);
    Reply(c);
}

// Keeps the connection open and says nothing until the client gives up and closes it.
void Silence(Conn &c)
{
    char b[64];
    // Bytes that arrive here are thrown away and do not show up in the recorded requests.
    while (Readable(c.control, SERVER_WAIT_MS) && recv(c.control, b, sizeof b, 0) > 0) {
    }
}

// A plain function pointer, so only lambdas without captures fit. Tests that serve several cases
// with one lambda pass the case through a global instead.
typedef void (*ServeProc)(Conn &c);

// Serves one connection for each StartServer, on a thread of its own. StopServer must follow
// before the structure goes out of scope, since the thread works on it through a pointer.
struct FakeServer {
    SOCKET listener, dataListener;
    int port, dataPort;
    ServeProc serve;
    HANDLE thread;
    std::vector<Recorded> requests; // read by the test once the server's thread has ended
};

// Binds to port 0, so the system picks a free port, and reads the choice back with getsockname.
// Tests that run side by side therefore do not compete for a fixed number.
SOCKET Listen(int *port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, (sockaddr *)&a, sizeof a) != 0 || listen(s, 4) != 0)
        ADD_FAILURE() << "the fake server cannot listen on the loopback address";
    int length = sizeof a;
    getsockname(s, (sockaddr *)&a, &length);
    *port = ntohs(a.sin_port);
    return s;
}

// The server's thread: waits for one client, runs the serve procedure and closes both connections.
// When no client comes within the wait it ends with nothing recorded.
DWORD WINAPI ServeOne(void *p)
{
    FakeServer *f = (FakeServer *)p;
    if (!Readable(f->listener, SERVER_WAIT_MS))
        return 0;
    // The values follow the order of Conn's fields: control, dataListener, data, dataPort, out,
    // requests, broken.
    Conn c = {accept(f->listener, NULL, NULL),
              f->dataListener,
              INVALID_SOCKET,
              f->dataPort,
              {},
              &f->requests,
              false};
    f->serve(c);
    // A serve procedure that simply returns thus hangs up on the client. The cases that close in
    // the middle of a reply or a record rely on it.
    CloseData(c);
    closesocket(c.control);
    return 0;
}

// Both sockets listen before the thread exists, so the client may connect as soon as this returns.
// Clearing the requests lets a test use the same FakeServer for a second session.
void StartServer(FakeServer *f, ServeProc serve)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    f->listener = Listen(&f->port);
    f->dataListener = Listen(&f->dataPort);
    f->serve = serve;
    f->requests.clear();
    f->thread = CreateThread(NULL, 0, ServeOne, f, 0, NULL);
}

// Call it once the client has disconnected and before reading f->requests: waiting for the thread
// is what makes the record complete and free of races. The listeners are closed last because the
// thread still uses them.
void StopServer(FakeServer *f)
{
    // Every wait of the server is bounded, so the thread ends by itself.
    EXPECT_EQ(WaitForSingleObject(f->thread, 8 * SERVER_WAIT_MS), WAIT_OBJECT_0);
    CloseHandle(f->thread);
    closesocket(f->listener);
    closesocket(f->dataListener);
}

// How far RunClient goes. Each call starts by connecting, and CALL_OPTIONS and CALL_SCAN open the
// device first, so a serve procedure has to answer those steps too.
enum Call { CALL_CONNECT, CALL_DEVICES, CALL_OPTIONS, CALL_SCAN };

// What a call left behind, copied out of the link because RunClient's link is gone when the test
// looks.
struct Outcome {
    bool ok;
    std::string error;
    SaneFailure failure;
    int status;
    bool connected;
    SaneImage image;
    DWORD ms; // the call's time
};

// A progress procedure cancels the scan by returning true. This one does so even before a byte has
// come, the next only once there is data.
bool CancelAtOnce(void *, size_t, size_t) { return true; }
bool CancelAfterData(void *, size_t bytes, size_t) { return bytes > 0; }

// Runs a session up to the given call. Each step runs only if the one before succeeded, so the
// error kept is that of the first failure. The data timeout is separate so that the cancel tests
// can make it long.
Outcome RunClient(int port, Call call, SaneProgressProc progress = NULL,
                  int dataTimeoutMs = CLIENT_TIMEOUT_MS)
{
    SaneLink link;
    SaneInitLink(&link, CLIENT_TIMEOUT_MS);
    link.dataTimeoutMs = dataTimeoutMs;
    Outcome o = {};
    int handle = 0;
    std::vector<SaneDevice> devices;
    std::vector<SaneOption> options;
    o.ok = SaneConnect(&link, "127.0.0.1", port);
    if (o.ok && call == CALL_DEVICES)
        o.ok = SaneGetDevices(&link, &devices);
    if (o.ok && (call == CALL_OPTIONS || call == CALL_SCAN))
        o.ok = SaneOpen(&link, "dev", &handle);
    if (o.ok && call == CALL_OPTIONS)
        o.ok = SaneGetOptions(&link, handle, &options);
    // Only the scan is timed; connecting and opening are left out.
    DWORD start = GetTickCount();
    if (o.ok && call == CALL_SCAN)
        o.ok = SaneScan(&link, handle, &o.image, progress, NULL);
    o.ms = GetTickCount() - start;
    // Copied before SaneDisconnect, so that connected tells whether the call itself kept the
    // connection.
    o.error = link.error;
    o.failure = link.failure;
    o.status = link.status;
    o.connected = SaneConnected(&link);
    SaneDisconnect(&link);
    return o;
}

size_t ImageBytes(const SaneImage &image)
{
    size_t n = 0;
    for (const SaneFrame &f : image.frames)
        n += f.data.size();
    return n;
}

struct HostileCase {
    const char *name;
    ServeProc serve;
    Call call;
    const char *error; // words the failure must contain
};

// Each case behaves well up to the step it spoils, and its call has to reach that step. The order
// matters in one place: a later test takes the device list of a billion entries by its index, 4,
// so a case put in front of it shifts that index.
const HostileCase HOSTILE_CASES[] = {
    {"closes before the greeting's reply", [](Conn &c) { Request(c); }, CALL_CONNECT,
     "connection to the scanner was lost"},
    {"never answers the greeting", Silence, CALL_CONNECT, "did not answer in time"},
    {"greets with protocol version 2",
     [](Conn &c) {
         Request(c);
         Word(c, SANE_STATUS_GOOD);
         Word(c, 0x02000003);
         Reply(c);
     },
     CALL_CONNECT, "protocol version 2"},
    {"truncates the greeting's reply",
     [](Conn &c) {
         Request(c);
         Word(c, SANE_STATUS_GOOD);
         // Leaves the status and half of the version word, 6 of 8 bytes; the connection then
         // closes.
         c.out.resize(6);
         Reply(c);
     },
     CALL_CONNECT, "connection to the scanner was lost"},
    {"announces a device list of a billion entries",
     [](Conn &c) {
         Init(c);
         Request(c);
         Word(c, SANE_STATUS_GOOD);
         Word(c, 1000000000);
         Reply(c);
         // Silence keeps the connection open, so the expected words can only come from checking
         // the length. A client that went on to read entries would report a timeout instead.
         Silence(c);
     },
     CALL_DEVICES, "malformed reply (a device list of length 1000000000)"},
    {"announces a 2 GB device name",
     [](Conn &c) {
         Init(c);
         Request(c);
         Word(c, SANE_STATUS_GOOD);
         // A list of two pointers, the second being the null that ends it, so one device. The 0
         // after it says that the first pointer is not null, and the length of the name follows.
         Word(c, 2);
         Word(c, 0);
         Word(c, 0x7fffffff);
         Reply(c);
         Silence(c);
     },
     CALL_DEVICES, "malformed reply (a string of length 2147483647)"},
    {"sends a pointer flag that is neither null nor not",
     [](Conn &c) {
         Init(c);
         Request(c);
         Word(c, SANE_STATUS_GOOD);
         Word(c, 2);
         // A pointer flag is 0 for a pointer with something behind it and 1 for null; 7 is
         // neither.
         Word(c, 7);
         Reply(c);
         Silence(c);
     },
     CALL_DEVICES, "pointer flag"},
    {"closes in the middle of a device name",
     [](Conn &c) {
         Init(c);
         Request(c);
         Word(c, SANE_STATUS_GOOD);
         Word(c, 2);
         Word(c, 0);
         // The name is announced with 20 bytes, 5 are sent, and the return closes the connection.
         Word(c, 20);
         c.out.insert(c.out.end(), 5, 'x');
         Reply(c);
     },
     CALL_DEVICES, "connection to the scanner was lost"},
    {"asks for a password to open the device",
     [](Conn &c) {
         Init(c);
         Request(c);
         Word(c, SANE_STATUS_GOOD);
         Word(c, 0);
         // The status is good, yet a resource is named, which is how a server asks for
         // authorisation.
         String(c, "dev$MD5$1234");
         Reply(c);
     },
     CALL_OPTIONS, "authorisation is not supported"},
    {"counts more words in a word list than it sends",
     [](Conn &c) {
         Init(c);
         Open(c);
         Request(c);
         // One option descriptor: the count of options, a pointer that is not null, the name,
         // title and description, then type, unit, size, capabilities and kind of constraint.
         Word(c, 1);
         Word(c, 0);
         String(c, "resolution");
         String(c, "Resolution");
         String(c, "");
         unsigned fields[] = {SANE_TYPE_INT, SANE_UNIT_DPI, 4, 5, SANE_CONSTRAINT_WORD_LIST};
         for (unsigned w : fields)
             Word(c, w);
         // The list is sent as three words, the first of which is its own count: it claims 40
         // values where only 75 and 150 follow.
         Word(c, 3);
         Word(c, 40);
         Word(c, 75);
         Word(c, 150);
         Reply(c);
         Silence(c);
     },
     CALL_OPTIONS, "word list's count"},
    {"names a data port where nothing listens",
     [](Conn &c) {
         Init(c);
         Open(c);
         Request(c);
         Word(c, SANE_STATUS_GOOD);
         // Port 1 instead of the server's own data port, so the client's second connect has to
         // fail.
         Word(c, 1);
         Word(c, 0x1234);
         String(c, NULL);
         Reply(c);
         Silence(c);
     },
     CALL_SCAN, "data connection"},
    {"opens a data port that never sends",
     [](Conn &c) {
         Init(c);
         Open(c);
         Start(c);
         Dummy(c);
         Silence(c);
     },
     CALL_SCAN, "no image data in time"},
    {"sends a record longer than the image",
     [](Conn &c) {
         Init(c);
         Open(c);
         Start(c);
         // The image is 4 x 3 grey samples, 12 bytes, so this record alone goes far beyond it.
         Record(c, 4000, 4000);
         Dummy(c);
         Silence(c);
     },
     CALL_SCAN, "a record of 4000 bytes past the 12 bytes"},
    {"announces a record of 4 GB less one",
     [](Conn &c) {
         Init(c);
         Open(c);
         Start(c);
         // The largest length that is not the end marker 0xffffffff, so it has to be judged as a
         // record's length. No bytes follow it.
         Record(c, 0xfffffffe, 0);
         Dummy(c);
         Silence(c);
     },
     CALL_SCAN, "malformed image"},
    {"closes in the middle of a record",
     [](Conn &c) {
         Init(c);
         Open(c);
         Start(c);
         Record(c, 12, 5);
     },
     CALL_SCAN, "lost during the scan"},
    {"announces an image of 100000 x 100000 pixels",
     [](Conn &c) {
         Init(c);
         Open(c);
         // The numbers agree with each other, 100000 pixels of 3 bytes making 300000 bytes a line,
         // but the whole would be 30,000,000,000 bytes, more than 32 bits can count.
         StartImage(c, SANE_FRAME_RGB, 300000, 100000, 100000);
         Dummy(c);
     },
     CALL_SCAN, "rows or size do not add up"},
    {"announces one frame of several in grey",
     [](Conn &c) {
         Init(c);
         Open(c);
         // The 0 says that more frames follow, which fits the separate colour frames but not a
         // grey one.
         StartFrame(c, {SANE_FRAME_GRAY, 0, 4, 4, 3, 8});
         Dummy(c);
     },
     CALL_SCAN, "a single frame among several"},
    {"sends a red frame as the last",
     [](Conn &c) {
         Init(c);
         Open(c);
         // Marked as the last frame although no green or blue one has come.
         StartFrame(c, {SANE_FRAME_RED, 1, 4, 4, 3, 8});
         Dummy(c);
     },
     CALL_SCAN, "not three colour frames"},
    {"ends the data before the announced lines",
     [](Conn &c) {
         Init(c);
         Open(c);
         Start(c);
         Record(c, 4, 4);
         // A good status does not make up for missing rows: 4 bytes are one line of the three
         // announced.
         EndOfData(c, SANE_STATUS_GOOD);
         Dummy(c);
     },
     CALL_SCAN, "after 1 of its 3 lines"},
    {"reports a paper jam after the data",
     [](Conn &c) {
         Init(c);
         Open(c);
         Start(c);
         Record(c, 4, 4);
         // The same short data as in the case before, but here the device gives a reason, and the
         // error must name the jam and not the missing lines.
         EndOfData(c, SANE_STATUS_JAMMED);
         Dummy(c);
     },
     CALL_SCAN, "jammed"},
};

// A case's name as a test's: its words, anything else an underscore.
template <typename Case> std::string CaseName(const ::testing::TestParamInfo<Case> &info)
{
    // Shared by both parameterised suites. GoogleTest takes only letters, digits and underscores
    // in these names and wants them unique, so two case names must not differ in punctuation
    // alone.
    std::string name;
    // The cast is needed because isalnum is undefined for negative values, which a plain char may
    // hold.
    for (const char *p = info.param.name; *p; p++)
        name += isalnum((unsigned char)*p) ? *p : '_';
    return name;
}

class HostileServer : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileServer, FailsWithWordsWithinTheTimeouts)
{
    const HostileCase &k = GetParam();
    FakeServer f;
    StartServer(&f, k.serve);
    Outcome o = RunClient(f.port, k.call);
    StopServer(&f);
    EXPECT_FALSE(o.ok);
    // The kind of failure must be set as well as the words, since callers can branch on it.
    EXPECT_NE(o.failure, SANE_FAILED_NOT);
    EXPECT_NE(o.error.find(k.error), std::string::npos) << "error: " << o.error;
    EXPECT_TRUE(o.image.frames.empty()) << ImageBytes(o.image) << " bytes kept";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileServer, ::testing::ValuesIn(HOSTILE_CASES),
                         CaseName<HostileCase>);

// Two failures of the same call with opposite effects on the link. A busy device has answered
// properly, so the connection can be used again; after a malformed reply the position in the
// stream is unknown, so the client has to drop it.
TEST(SaneClient, MalformedReplyEndsTheConnectionButADeviceStatusKeepsIt)
{
    FakeServer f;
    StartServer(&f, [](Conn &c) {
        Init(c);
        Request(c);
        Word(c, SANE_STATUS_DEVICE_BUSY);
        // Only the status goes out, without a list. The client must stop at the bad status, or it
        // would wait for the rest and report a timeout.
        Reply(c);
        Silence(c);
    });
    Outcome busy = RunClient(f.port, CALL_DEVICES);
    StopServer(&f);
    EXPECT_FALSE(busy.ok);
    EXPECT_EQ(busy.failure, SANE_FAILED_DEVICE);
    EXPECT_EQ(busy.status, SANE_STATUS_DEVICE_BUSY);
    EXPECT_NE(busy.error.find("busy"), std::string::npos) << busy.error;
    EXPECT_TRUE(busy.connected);

    // Index 4 is the list of a billion entries.
    StartServer(&f, HOSTILE_CASES[4].serve);
    Outcome malformed = RunClient(f.port, CALL_DEVICES);
    StopServer(&f);
    EXPECT_EQ(malformed.failure, SANE_FAILED_MALFORMED);
    EXPECT_EQ(malformed.status, SANE_STATUS_GOOD) << "the client's own failure is no device status";
    EXPECT_FALSE(malformed.connected);
}

// The 12 bytes come as records of 0, 7 and 5, none of which ends where a 4-byte row does. The
// empty record must not be taken for the end, and the end-of-file status counts as success.
TEST(SaneClient, ReadsAWholeImageInRecordsOfAnySize)
{
    FakeServer f;
    StartServer(&f, [](Conn &c) {
        Init(c);
        Open(c);
        Start(c);
        Record(c, 0, 0);
        Record(c, 7, 7);
        Record(c, 5, 5);
        EndOfData(c, SANE_STATUS_EOF);
        Dummy(c);
    });
    Outcome o = RunClient(f.port, CALL_SCAN);
    StopServer(&f);
    ASSERT_TRUE(o.ok) << o.error;
    ASSERT_EQ(o.image.frames.size(), 1u);
    EXPECT_EQ(o.image.frames[0].lines, 3);
    EXPECT_EQ(o.image.frames[0].params.pixelsPerLine, 4);
    EXPECT_EQ(o.image.frames[0].data, std::vector<unsigned char>(12, 0x80));
}

// What the client sends over a whole session, request by request.
struct Expected {
    unsigned opcode;
    std::vector<unsigned> words; // the first words after the opcode
    const char *text;
};

// An option filled in by hand, with only the fields set that these tests need. The capability
// marks it as one that software may set.
SaneOption Option(const char *name, int type, int size)
{
    SaneOption o = {};
    o.name = name;
    o.type = type;
    o.size = size;
    o.cap = SANE_CAP_SOFT_SELECT;
    return o;
}

// Echoes a control request's value as the device took it.
void EchoControl(Conn &c, unsigned info)
{
    Request(c);
    // Valid until the next Request, which may move the records; the reply is built before that.
    const Recorded &r = c.requests->back();
    unsigned type = r.words[3], size = r.words[4];
    Word(c, SANE_STATUS_GOOD);
    Word(c, info);
    Word(c, type);
    Word(c, size);
    if (type == SANE_TYPE_STRING) {
        // A string value goes back at the option's full size: "Gray" in an option of size 8 is
        // followed by four zero bytes.
        Word(c, size);
        std::string text = r.text;
        text.resize(size, '\0');
        c.out.insert(c.out.end(), text.begin(), text.end());
    } else {
        // The first six words describe the request, so the rest are its values.
        Word(c, (unsigned)r.words.size() - 6);
        for (size_t i = 6; i < r.words.size(); i++)
            Word(c, r.words[i] + 1); // the device rounds: one more than asked
    }
    String(c, NULL);
    Reply(c);
}

// One session through most of the client's calls. The server answers by position and does not look
// at the opcode, so its script and the calls below must stay in step; the table at the end then
// checks what was really sent.
TEST(SaneClient, SendsEachRequestAsTheProtocolEncodesIt)
{
    FakeServer f;
    StartServer(&f, [](Conn &c) {
        Init(c);
        Request(c); // devices
        Word(c, SANE_STATUS_GOOD);
        // Two pointers: one device and the closing null, which is the 1 sent after the four
        // strings.
        Word(c, 2);
        Word(c, 0);
        String(c, "test:0");
        String(c, "Noname");
        String(c, "frontend-tester");
        String(c, "virtual device");
        Word(c, 1);
        Reply(c);
        Open(c);
        EchoControl(c, SANE_INFO_INEXACT);
        EchoControl(c, 0);
        EchoControl(c, 0);
        Start(c);
        // One row of three is enough for CancelAfterData to see data and cancel.
        Record(c, 4, 4);
        Dummy(c); // the cancel
        CloseData(c);
        Dummy(c);   // close
        Request(c); // exit
    });
    SaneLink link;
    SaneInitLink(&link, CLIENT_TIMEOUT_MS);
    std::vector<SaneDevice> devices;
    int handle = 0, info = 0;
    ASSERT_TRUE(SaneConnect(&link, "127.0.0.1", f.port)) << link.error;
    ASSERT_TRUE(SaneGetDevices(&link, &devices)) << link.error;
    ASSERT_TRUE(SaneOpen(&link, "test:0", &handle)) << link.error;
    // Made by hand instead of being fetched, so no descriptor request appears in the expected
    // list. The position in this vector is the option number sent on the wire.
    std::vector<SaneOption> options = {Option("resolution", SANE_TYPE_FIXED, 4),
                                       Option("mode", SANE_TYPE_STRING, 8),
                                       Option("br-x", SANE_TYPE_INT, 8)};
    // A fixed-point value with 16 bits of fraction: 150 is sent as 9830400, and the echo returns
    // 9830401.
    std::vector<int> words = {150 << 16};
    ASSERT_TRUE(SaneControl(&link, handle, &options, 0, SANE_ACTION_SET_VALUE, &words, NULL, &info))
        << link.error;
    EXPECT_EQ(info, SANE_INFO_INEXACT);
    EXPECT_EQ(words, std::vector<int>(1, (150 << 16) + 1)) << "the value the device took";
    std::string mode = "Gray";
    ASSERT_TRUE(SaneControl(&link, handle, &options, 1, SANE_ACTION_SET_VALUE, NULL, &mode, &info));
    EXPECT_EQ(mode, "Gray");
    // Two words fill an option of size 8. The negative one checks that the sign survives, as
    // 0xffffffff on the wire.
    std::vector<int> pair = {-1, 2};
    ASSERT_TRUE(SaneControl(&link, handle, &options, 2, SANE_ACTION_GET_VALUE, &pair, NULL, &info));
    SaneImage image;
    // The cancelled scan must leave the link in order, as the close right after it still has to
    // succeed.
    EXPECT_FALSE(SaneScan(&link, handle, &image, CancelAfterData, NULL));
    EXPECT_EQ(link.status, SANE_STATUS_CANCELLED);
    EXPECT_TRUE(SaneClose(&link, handle)) << link.error;
    SaneDisconnect(&link);
    StopServer(&f);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].model, "frontend-tester");

    // The 6 after the client version is the length of "kelvo" with its terminator, and the 7 of
    // the open request is that of "test:0", not the device handle.
    const Expected expected[] = {
        {SANE_NET_INIT, {SANE_CLIENT_VERSION, 6}, "kelvo"},
        {SANE_NET_GET_DEVICES, {}, ""},
        {SANE_NET_OPEN, {7}, "test:0"},
        {SANE_NET_CONTROL_OPTION,
         {DEVICE_HANDLE, 0, SANE_ACTION_SET_VALUE, SANE_TYPE_FIXED, 4, 1, 150 << 16},
         ""},
        {SANE_NET_CONTROL_OPTION,
         {DEVICE_HANDLE, 1, SANE_ACTION_SET_VALUE, SANE_TYPE_STRING, 8, 8},
         "Gray"},
        {SANE_NET_CONTROL_OPTION,
         {DEVICE_HANDLE, 2, SANE_ACTION_GET_VALUE, SANE_TYPE_INT, 8, 2, (unsigned)-1, 2},
         ""},
        {SANE_NET_START, {DEVICE_HANDLE}, ""},
        {SANE_NET_GET_PARAMETERS, {DEVICE_HANDLE}, ""},
        {SANE_NET_CANCEL, {DEVICE_HANDLE}, ""},
        {SANE_NET_CLOSE, {DEVICE_HANDLE}, ""},
        {SANE_NET_EXIT, {}, ""},
    };
    // An assertion, because the loop below indexes expected by the number of requests received.
    ASSERT_EQ(f.requests.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < f.requests.size(); i++) {
        const Recorded &r = f.requests[i];
        const Expected &e = expected[i];
        EXPECT_EQ(r.opcode, e.opcode) << "request " << i;
        // Only as many words are compared as the table lists, and the minimum keeps the range
        // valid when a request was shorter; the comparison then fails instead of reading past the
        // end.
        std::vector<unsigned> head(r.words.begin(),
                                   r.words.begin() + std::min(r.words.size(), e.words.size()));
        EXPECT_EQ(head, e.words) << "request " << i << " (opcode " << r.opcode << ")";
        EXPECT_EQ(r.text, e.text) << "request " << i;
    }
}

// The caller asks only for a control. The reply's flag must make the client fetch the descriptors
// by itself and replace the caller's vector: two options go in, one comes out.
TEST(SaneClient, ReadsTheOptionsAgainWhenTheDeviceSaysTheyChanged)
{
    FakeServer f;
    StartServer(&f, [](Conn &c) {
        Init(c);
        Open(c);
        EchoControl(c, SANE_INFO_RELOAD_OPTIONS);
        Request(c); // the descriptors again: one option now
        Word(c, 1);
        Word(c, 0);
        String(c, "depth");
        String(c, "Depth");
        String(c, "");
        unsigned fields[] = {SANE_TYPE_INT, SANE_UNIT_BIT, 4, 1, SANE_CONSTRAINT_NONE};
        for (unsigned w : fields)
            Word(c, w);
        Reply(c);
        Silence(c);
    });
    SaneLink link;
    SaneInitLink(&link, CLIENT_TIMEOUT_MS);
    int handle = 0, info = 0;
    ASSERT_TRUE(SaneConnect(&link, "127.0.0.1", f.port));
    ASSERT_TRUE(SaneOpen(&link, "dev", &handle));
    std::vector<SaneOption> options = {Option("mode", SANE_TYPE_STRING, 8),
                                       Option("resolution", SANE_TYPE_INT, 4)};
    std::string mode = "Color";
    EXPECT_TRUE(SaneControl(&link, handle, &options, 0, SANE_ACTION_SET_VALUE, NULL, &mode, &info))
        << link.error;
    SaneDisconnect(&link);
    StopServer(&f);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].name, "depth");
    // Greeting, open, control, descriptors: the request the client added by itself is the fourth,
    // at index 3.
    ASSERT_GE(f.requests.size(), 4u);
    EXPECT_EQ(f.requests[3].opcode, (unsigned)SANE_NET_GET_OPTION_DESCRIPTORS);
    EXPECT_EQ(f.requests[3].words, std::vector<unsigned>(1, DEVICE_HANDLE));
}

// 16-bit samples arrive in the server's byte order and are kept little-endian.
struct ByteOrderCase {
    unsigned byteOrder;
    // The bytes as the device sends them and as the client must hold them afterwards.
    std::vector<unsigned char> sent, kept;
};

// The same six bytes are sent both times. Under 0x4321 each pair is swapped, 12 34 becoming 34 12;
// under 0x1234 they stay as they are.
const ByteOrderCase BYTE_ORDER_CASES[] = {
    {0x4321, {0x12, 0x34, 0xab, 0xcd, 0x00, 0xff}, {0x34, 0x12, 0xcd, 0xab, 0xff, 0x00}},
    {0x1234, {0x12, 0x34, 0xab, 0xcd, 0x00, 0xff}, {0x12, 0x34, 0xab, 0xcd, 0x00, 0xff}},
};

// Set before StartServer and left alone until StopServer, so the server's thread reads it without
// a lock.
const ByteOrderCase *gByteOrder;

TEST(SaneClient, Keeps16BitSamplesLittleEndianWhateverTheServersOrder)
{
    for (const ByteOrderCase &k : BYTE_ORDER_CASES) {
        gByteOrder = &k;
        FakeServer f;
        StartServer(&f, [](Conn &c) {
            Init(c);
            Open(c);
            // One line of three pixels at 16 bits, hence 6 bytes a line.
            StartFrame(c, {SANE_FRAME_GRAY, 1, 6, 3, 1, 16}, gByteOrder->byteOrder);
            // Split at an odd byte: the order is mended on whole samples all the same.
            RecordOf(c, {gByteOrder->sent.begin(), gByteOrder->sent.begin() + 3});
            RecordOf(c, {gByteOrder->sent.begin() + 3, gByteOrder->sent.end()});
            EndOfData(c, SANE_STATUS_EOF);
            Dummy(c);
        });
        Outcome o = RunClient(f.port, CALL_SCAN);
        StopServer(&f);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_EQ(o.image.frames[0].data, k.kept) << "byte order " << std::hex << k.byteOrder;
    }
}

// Three frames, each started and its parameters asked for; one cancel at the end only.
struct ThreePassCase {
    int order[3];
};

// The second order starts with blue, so an image put together by arrival instead of by each
// frame's format would have its colours mixed up.
const ThreePassCase THREE_PASS_CASES[] = {{{SANE_FRAME_RED, SANE_FRAME_GREEN, SANE_FRAME_BLUE}},
                                          {{SANE_FRAME_BLUE, SANE_FRAME_RED, SANE_FRAME_GREEN}}};
const ThreePassCase *gThreePass;

TEST(SaneClient, AssemblesThreePassFramesIntoOneColourImage)
{
    for (const ThreePassCase &k : THREE_PASS_CASES) {
        gThreePass = &k;
        FakeServer f;
        StartServer(&f, [](Conn &c) {
            Init(c);
            Open(c);
            for (int i = 0; i < 3; i++) {
                int format = gThreePass->order[i];
                // Only the third frame is marked as the last. Each has two lines of two pixels,
                // one byte a pixel.
                StartFrame(c, {format, i == 2, 2, 2, 2, 8});
                // Each frame's samples say their colour: 10 for red, 20 green, 30 blue.
                unsigned char v = (unsigned char)(10 * (format - SANE_FRAME_RED + 1));
                RecordOf(
                    c, {v, (unsigned char)(v + 1), (unsigned char)(v + 2), (unsigned char)(v + 3)});
                EndOfData(c, SANE_STATUS_EOF);
                // Each frame has a data connection of its own; the next StartFrame reads a new
                // start request and accepts a new one.
                CloseData(c);
            }
            // The single cancel, after the last frame.
            Dummy(c);
        });
        Outcome o = RunClient(f.port, CALL_SCAN);
        StopServer(&f);
        ASSERT_TRUE(o.ok) << o.error;
        ASSERT_EQ(o.image.frames.size(), 3u);
        ScanPicture picture;
        std::string error;
        ASSERT_TRUE(ScanDecode(o.image, &picture, &error)) << error;
        EXPECT_EQ(picture.width, 2);
        EXPECT_EQ(picture.height, 2);
        // Blue, green, red for each pixel, rows from top to bottom without padding. The first
        // pixel takes the first sample of each frame: 30, 20, 10.
        const std::vector<unsigned char> bgr = {30, 20, 10, 31, 21, 11, 32, 22, 12, 33, 23, 13};
        EXPECT_EQ(picture.bgr, bgr);
        std::vector<unsigned> opcodes;
        for (const Recorded &r : f.requests)
            opcodes.push_back(r.opcode);
        const std::vector<unsigned> sent = {
            SANE_NET_INIT,           SANE_NET_OPEN,           SANE_NET_START,
            SANE_NET_GET_PARAMETERS, SANE_NET_START,          SANE_NET_GET_PARAMETERS,
            SANE_NET_START,          SANE_NET_GET_PARAMETERS, SANE_NET_CANCEL};
        EXPECT_EQ(std::vector<unsigned>(opcodes.begin(),
                                        opcodes.begin() + std::min(opcodes.size(), sent.size())),
                  sent);
    }
}

// A device that, like the test backend, answers the parameters with its estimate once it has
// sent the whole frame: the client must have asked before the data connection was made.
TEST(SaneClient, AsksForTheParametersBeforeTheDataConnection)
{
    FakeServer f;
    StartServer(&f, [](Conn &c) {
        Init(c);
        Open(c);
        Request(c);
        StartReply(c);
        AcceptData(c);
        // A look without waiting: the data connection has just been accepted, so a request already
        // lying here was sent before it.
        bool askedFirst = Readable(c.control, 0);
        // The whole frame goes out before the parameters are answered, so the client must cope
        // with data that is ready before it knows the image's size.
        Record(c, 12, 12);
        EndOfData(c, SANE_STATUS_EOF);
        Request(c);
        SaneParameters exact = {SANE_FRAME_GRAY, 1, 4, 4, 3, 8};
        // What a client that asked too late gets: one pixel, 3 bytes a line and no lines, which
        // cannot give the three lines the test expects.
        SaneParameters estimate = {SANE_FRAME_GRAY, 1, 3, 1, 0, 8};
        Parameters(c, askedFirst ? exact : estimate);
        Dummy(c);
    });
    Outcome o = RunClient(f.port, CALL_SCAN);
    StopServer(&f);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.image.frames[0].lines, 3);
}

// A hand scanner does not know its lines: the image is the complete rows that came.
TEST(SaneClient, TakesAnImageOfUnknownLength)
{
    FakeServer f;
    StartServer(&f, [](Conn &c) {
        Init(c);
        Open(c);
        // The -1 stands for an unknown number of lines, so only the end marker can end the frame.
        StartFrame(c, {SANE_FRAME_GRAY, 1, 4, 4, -1, 8});
        // Ten bytes are two rows of 4 and half of a third. The half row is dropped, which leaves 2
        // lines and 8 bytes.
        Record(c, 10, 10);
        EndOfData(c, SANE_STATUS_EOF);
        Dummy(c);
    });
    Outcome o = RunClient(f.port, CALL_SCAN);
    StopServer(&f);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.image.frames[0].lines, 2);
    EXPECT_EQ(o.image.frames[0].data.size(), 8u);
}

// How a server ends a cancelled scan: saned stops and closes the data connection, another server
// sends the end marker with the cancelled status; the cancel may go out with the data, while
// the device is silent before it, or while it warms up before answering the start.
struct CancelCase {
    const char *name;
    ServeProc serve;
    // Decides when the client cancels, so it has to suit what the serve procedure sends:
    // CancelAfterData never fires without data.
    SaneProgressProc progress;
};

// Reads the cancel during the data, as saned does, and stops.
void CancelDuringData(Conn &c, bool marker)
{
    // Takes the cancel, ends the data with or without a marker, and only then answers. The client
    // therefore meets the end of the data while its cancel is still open, and has to report a
    // cancel and not a lost connection.
    Request(c);
    if (marker)
        EndOfData(c, SANE_STATUS_CANCELLED);
    CloseData(c);
    Word(c, 0);
    Reply(c);
}

const CancelCase CANCEL_CASES[] = {
    {"with the data, the data closed",
     [](Conn &c) {
         Init(c);
         Open(c);
         Start(c);
         Record(c, 4, 4);
         CancelDuringData(c, false);
         Silence(c);
     },
     CancelAfterData},
    {"with the data, an end marker",
     [](Conn &c) {
         Init(c);
         Open(c);
         Start(c);
         Record(c, 4, 4);
         CancelDuringData(c, true);
         Silence(c);
     },
     CancelAfterData},
    {"before the first data, the data closed",
     [](Conn &c) {
         Init(c);
         Open(c);
         Start(c);
         // No record is sent, so the client must call its progress procedure while it is still
         // waiting for the first byte.
         CancelDuringData(c, false);
         Silence(c);
     },
     CancelAtOnce},
    {"while the device warms up",
     [](Conn &c) {
         Init(c);
         Open(c);
         // Takes the start and leaves it unanswered for now.
         Request(c);
         // The warm-up: the cancel must arrive while the start is not yet answered.
         if (Readable(c.control, SERVER_WAIT_MS / 2))
             Request(c);
         // The answers keep the order of the requests: first the start's, with its data connection
         // accepted and closed at once, then the word that answers the cancel. The client has to
         // read past the late start reply to find its own.
         StartReply(c);
         AcceptData(c);
         CloseData(c);
         Word(c, 0);
         Reply(c);
         Silence(c);
     },
     CancelAtOnce},
};

class Cancel : public ::testing::TestWithParam<CancelCase>
{
};

TEST_P(Cancel, IsSentAndReportedAsACancel)
{
    FakeServer f;
    StartServer(&f, GetParam().serve);
    // A data timeout far above what a cancel may take: only a cancel can end the scan in time.
    Outcome o = RunClient(f.port, CALL_SCAN, GetParam().progress, 20000);
    StopServer(&f);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.failure, SANE_FAILED_CANCELLED);
    EXPECT_EQ(o.status, SANE_STATUS_CANCELLED);
    EXPECT_NE(o.error.find("cancelled"), std::string::npos) << o.error;
    // A cancel is an orderly end, so the connection has to remain usable.
    EXPECT_TRUE(o.connected);
    EXPECT_LT(o.ms, 10000u);
    // Going through the recorded requests shows that the client really told the device, and did
    // not merely stop reading.
    int cancels = 0, startAt = -1, cancelAt = -1;
    for (size_t i = 0; i < f.requests.size(); i++) {
        if (f.requests[i].opcode == SANE_NET_START)
            startAt = (int)i;
        if (f.requests[i].opcode == SANE_NET_CANCEL) {
            cancels++;
            cancelAt = (int)i;
            EXPECT_EQ(f.requests[i].words, std::vector<unsigned>(1, DEVICE_HANDLE));
        }
    }
    EXPECT_EQ(cancels, 1) << "one cancel reached the server";
    // A cancel sent before the start would stop nothing.
    EXPECT_GT(cancelAt, startAt);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cancel, ::testing::ValuesIn(CANCEL_CASES), CaseName<CancelCase>);

// Nothing listens: Winsock reports the refused connect in select's except set, and the client
// fails at once instead of waiting out its timeout.
TEST(SaneClient, ARefusedConnectionFailsAtOnce)
{
    WSADATA data;
    // This test runs no StartServer, and Listen needs Winsock before the client has been called.
    WSAStartup(MAKEWORD(2, 2), &data);
    int port = 0;
    // Opening and closing a listener yields a port number that was free a moment ago, so a connect
    // to it is refused.
    SOCKET s = Listen(&port);
    closesocket(s);
    SaneLink link;
    const int TIMEOUT_MS = 10000;
    SaneInitLink(&link, TIMEOUT_MS);
    DWORD start = GetTickCount();
    EXPECT_FALSE(SaneConnect(&link, "127.0.0.1", port));
    DWORD took = GetTickCount() - start;
    EXPECT_EQ(link.failure, SANE_FAILED_CONNECTION);
    EXPECT_NE(link.error.find("nothing answers there"), std::string::npos) << link.error;
    // Half of the 10-second timeout is generous for a refusal and still tells it apart from a wait
    // that ran out.
    EXPECT_LT(took, (DWORD)TIMEOUT_MS / 2);
}

} // namespace
