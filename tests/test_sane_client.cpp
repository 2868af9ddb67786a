// The scanner client against a fake server on the loopback address that speaks the protocol
// badly: wrong lengths, huge arrays, truncated replies, silence, a data port that never sends,
// a connection closed in the middle of a record. Each case must end with words, in bounded time.
#include <gtest/gtest.h>
#include <ws2tcpip.h>

#include "sane_client.h"

namespace
{

// The client's wait for any one reply; the fake server's own waits are longer, so the client's
// timeout is what ends a silent exchange.
const int CLIENT_TIMEOUT_MS = 700;
const int SERVER_WAIT_MS = 5000;

// The serving thread's view of one client. Reply bytes gather in out until Reply sends them
// together, and data stays INVALID_SOCKET until StartImage has accepted the data connection.
struct Conn {
    SOCKET control, dataListener, data;
    int dataPort;
    std::vector<unsigned char> out;
};

// Also true when the peer has closed, because select reports a closed connection as readable and
// recv then returns 0. For a listening socket it means that a connection is waiting for accept.
bool Readable(SOCKET s, int ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // The microsecond field takes only the part below a second: 5000 ms gives {5, 0}, 50 ms gives
    // {0, 50000}.
    timeval tv = {ms / 1000, (ms % 1000) * 1000};
    return select(0, &set, NULL, NULL, &tv) > 0;
}

// Takes one request: whatever the client sent, once it has sent something.
void Request(Conn &c)
{
    // The bytes are thrown away, so a case answers by its position in the exchange and not by what
    // was asked. A pause of 50 ms counts as the end of the request.
    char buffer[4096];
    if (Readable(c.control, SERVER_WAIT_MS))
        recv(c.control, buffer, sizeof buffer, 0);
    // The rest of a request that arrived in pieces.
    while (Readable(c.control, 50) && recv(c.control, buffer, sizeof buffer, 0) > 0) {
    }
}

// The protocol's words are four bytes, high byte first: 0x01010003 goes out as 01 01 00 03.
// Nothing is sent before Reply.
void Word(Conn &c, unsigned w)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        c.out.push_back((unsigned char)(w >> shift));
}

// The length counts the closing zero, so an empty string is the word 1 and one zero byte, while a
// null string is the word 0 alone.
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

void Flush(SOCKET s, std::vector<unsigned char> &out)
{
    // &out[0] needs at least one element. The result of send is not looked at, since in many cases
    // the client may already have given up and closed.
    if (!out.empty())
        send(s, (const char *)&out[0], (int)out.size(), 0);
    out.clear();
}

void Reply(Conn &c) { Flush(c.control, c.out); }

void Init(Conn &c)
{
    Request(c);
    Word(c, SANE_STATUS_GOOD);
    // The major version is in the top byte, here 1; the case that greets with 0x02000003 is the
    // one refused as version 2.
    Word(c, 0x01010003);
    Reply(c);
}

void Open(Conn &c)
{
    Request(c);
    Word(c, SANE_STATUS_GOOD);
    // Handle 7 is arbitrary, as later requests are not examined. The null string after it means
    // that no password is wanted.
    Word(c, 7);
    String(c, NULL);
    Reply(c);
}

// The start reply with the data port, the data connection taken, and the parameters asked for
// next: an 8-bit image, its last frame, of this format and size.
void StartImage(Conn &c, unsigned format, unsigned bytesPerLine, unsigned pixels, unsigned lines)
{
    Request(c);
    Word(c, SANE_STATUS_GOOD);
    Word(c, (unsigned)c.dataPort);
    Word(c, 0x1234);
    String(c, NULL);
    Reply(c);
    // The client learns the port only from the reply just sent, so accepting earlier would wait in
    // vain. If no connection comes in time, data stays INVALID_SOCKET and the exchange goes on.
    if (Readable(c.dataListener, SERVER_WAIT_MS))
        c.data = accept(c.dataListener, NULL, NULL);
    Request(c);
    unsigned params[] = {SANE_STATUS_GOOD, format, 1, bytesPerLine, pixels, lines, 8};
    for (unsigned w : params)
        Word(c, w);
    Reply(c);
}

// The same for a grey image of 4 x 3 pixels.
void Start(Conn &c, int lines = 3) { StartImage(c, SANE_FRAME_GRAY, 4, 4, (unsigned)lines); }

// The announced length and the bytes really sent are separate so that a case can make them
// disagree: (12, 5) promises 12 bytes and delivers 5. This writes to the data connection at once
// and leaves c.out alone.
void Record(Conn &c, unsigned length, int bytes)
{
    std::vector<unsigned char> out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((unsigned char)(length >> shift));
    out.insert(out.end(), (size_t)bytes, 0x80);
    Flush(c.data, out);
}

void EndOfData(Conn &c, int status)
{
    // The length 0xffffffff marks the end of the data and one status byte follows it, which leaves
    // 0xfffffffe as the largest length that still announces a record.
    std::vector<unsigned char> out = {0xff, 0xff, 0xff, 0xff, (unsigned char)status};
    Flush(c.data, out);
}

// Answers a cancel request, whose reply is a single word without meaning. It waits for the
// client's next bytes first, so it also holds the connection open until then.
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
    while (Readable(c.control, SERVER_WAIT_MS) && recv(c.control, b, sizeof b, 0) > 0) {
    }
}

// A plain function pointer, so the lambdas in the tables below must capture nothing.
typedef void (*ServeProc)(Conn &c);

// Shared with the serving thread by address: it must stay in place until StopServer has seen the
// thread end.
struct FakeServer {
    SOCKET listener, dataListener;
    int port, dataPort;
    ServeProc serve;
    HANDLE thread;
};

SOCKET Listen(int *port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port stays 0, which lets the system pick a free one; getsockname reads it back after
    // bind, so tests do not compete for a fixed port.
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

DWORD WINAPI ServeOne(void *p)
{
    FakeServer *f = (FakeServer *)p;
    if (!Readable(f->listener, SERVER_WAIT_MS))
        return 0;
    Conn c = {accept(f->listener, NULL, NULL), f->dataListener, INVALID_SOCKET, f->dataPort, {}};
    // A case closes the connection simply by returning, as both sockets are closed right after it.
    // Cases that must not look like a lost connection end in Silence or Dummy.
    f->serve(c);
    if (c.data != INVALID_SOCKET)
        closesocket(c.data);
    closesocket(c.control);
    return 0;
}

void StartServer(FakeServer *f, ServeProc serve)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    // Both sockets listen before the thread starts, so the client may connect at once and waits in
    // the queue until accept.
    f->listener = Listen(&f->port);
    f->dataListener = Listen(&f->dataPort);
    f->serve = serve;
    f->thread = CreateThread(NULL, 0, ServeOne, f, 0, NULL);
}

void StopServer(FakeServer *f)
{
    // Every wait of the server is bounded, so the thread ends by itself.
    EXPECT_EQ(WaitForSingleObject(f->thread, 4 * SERVER_WAIT_MS), WAIT_OBJECT_0);
    CloseHandle(f->thread);
    closesocket(f->listener);
    closesocket(f->dataListener);
}

// How far RunClient goes. Each call connects first, and CALL_OPTIONS and CALL_SCAN also open the
// device.
enum Call { CALL_CONNECT, CALL_DEVICES, CALL_OPTIONS, CALL_SCAN };

struct Outcome {
    bool ok;
    std::string error;
    int status;
    bool connected;
    SaneImage image;
};

// A progress callback that returns true asks the client to cancel the scan.
bool CancelAtOnce(void *, size_t) { return true; }

Outcome RunClient(int port, Call call, SaneProgressProc progress = NULL)
{
    SaneLink link;
    SaneInitLink(&link, CLIENT_TIMEOUT_MS);
    Outcome o = {};
    int handle = 0;
    std::vector<SaneDevice> devices;
    std::vector<SaneOption> options;
    // Each step runs only if the one before succeeded, so the error and status read at the end
    // belong to the first failure.
    o.ok = SaneConnect(&link, "127.0.0.1", port);
    if (o.ok && call == CALL_DEVICES)
        o.ok = SaneGetDevices(&link, &devices);
    if (o.ok && (call == CALL_OPTIONS || call == CALL_SCAN))
        o.ok = SaneOpen(&link, "dev", &handle);
    if (o.ok && call == CALL_OPTIONS)
        o.ok = SaneGetOptions(&link, handle, &options);
    if (o.ok && call == CALL_SCAN)
        o.ok = SaneScan(&link, handle, &o.image, progress, NULL);
    o.error = link.error;
    o.status = link.status;
    // Read before SaneDisconnect, since the tests ask whether the exchange itself left the
    // connection standing.
    o.connected = SaneConnected(&link);
    SaneDisconnect(&link);
    return o;
}

struct HostileCase {
    const char *name;
    ServeProc serve;
    Call call;
    const char *error; // words the failure must contain
};

// Each server follows the client's order of requests up to the point where it misbehaves. The
// order of entries matters: a later test picks the device list of a billion entries by its index,
// 4.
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
         // Only the status word was written, 4 bytes; resizing adds two zero bytes, so the reply
         // ends halfway through the version word.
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
         // With the connection held open, the failure must come from checking the length; a client
         // that tried to read the entries would report a timeout instead.
         Silence(c);
     },
     CALL_DEVICES, "malformed reply (a device list of length 1000000000)"},
    {"announces a 2 GB device name",
     [](Conn &c) {
         Init(c);
         Request(c);
         Word(c, SANE_STATUS_GOOD);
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
         // A list of two pointers: the flag 0 says that the first device is present, and its name
         // then claims 2147483647 bytes.
         Word(c, 2);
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
         String(c, "dev$MD5$1234");
         Reply(c);
     },
     CALL_OPTIONS, "authorisation is not supported"},
    {"counts more words in a word list than it sends",
     [](Conn &c) {
         Init(c);
         Open(c);
         Request(c);
         // This reply has no status word. It starts with an array of one option, whose pointer
         // flag 0 says it is present.
         Word(c, 1);
         Word(c, 0);
         String(c, "resolution");
         String(c, "Resolution");
         String(c, "");
         unsigned fields[] = {SANE_TYPE_INT, SANE_UNIT_DPI, 4, 5, SANE_CONSTRAINT_WORD_LIST};
         for (unsigned w : fields)
             Word(c, w);
         // A word list is sent as an array whose first word is its own count. The array has 3
         // words, leaving room for 2 values, yet the count says 40.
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
         Word(c, 1);
         Word(c, 0x1234);
         String(c, NULL);
         Reply(c);
         Dummy(c);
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
         // The image announced by Start is 4 bytes by 3 lines, so 12 bytes is all it can hold.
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
         // The row length is consistent, 3 x 100000 = 300000 bytes, but the whole image would take
         // 30000000000 bytes, more than 32 bits can count.
         StartImage(c, SANE_FRAME_RGB, 300000, 100000, 100000);
         Dummy(c);
     },
     CALL_SCAN, "rows or size do not add up"},
    {"ends the data before the announced lines",
     [](Conn &c) {
         Init(c);
         Open(c);
         Start(c);
         Record(c, 4, 4);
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
         // The same short data as the case before, but the device's own status must be reported
         // rather than the missing lines.
         EndOfData(c, SANE_STATUS_JAMMED);
         Dummy(c);
     },
     CALL_SCAN, "jammed"},
};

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
    EXPECT_NE(o.error.find(k.error), std::string::npos) << "error: " << o.error;
    // 12 bytes is the whole image of Start, so nothing beyond the announced size may be kept, even
    // from the 4000-byte record.
    EXPECT_TRUE(o.image.data.size() <= 12) << o.image.data.size() << " bytes kept";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileServer, ::testing::ValuesIn(HOSTILE_CASES),
                         [](const ::testing::TestParamInfo<HostileCase> &info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ from one another after the replacement.
                             std::string name;
                             for (const char *p = info.param.name; *p; p++)
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

TEST(SaneClient, MalformedReplyEndsTheConnectionButADeviceStatusKeepsIt)
{
    FakeServer f;
    StartServer(&f, [](Conn &c) {
        Init(c);
        Request(c);
        // A complete reply that reports a failure leaves both sides in step, so the connection can
        // serve the next request. After a malformed one the client cannot tell where the next
        // reply begins.
        Word(c, SANE_STATUS_DEVICE_BUSY);
        Reply(c);
        Silence(c);
    });
    Outcome busy = RunClient(f.port, CALL_DEVICES);
    StopServer(&f);
    EXPECT_FALSE(busy.ok);
    EXPECT_EQ(busy.status, SANE_STATUS_DEVICE_BUSY);
    EXPECT_NE(busy.error.find("busy"), std::string::npos) << busy.error;
    EXPECT_TRUE(busy.connected);

    StartServer(&f, HOSTILE_CASES[4].serve);
    Outcome malformed = RunClient(f.port, CALL_DEVICES);
    StopServer(&f);
    EXPECT_FALSE(malformed.connected);
}

TEST(SaneClient, ReadsAWholeImageInRecordsOfAnySize)
{
    FakeServer f;
    StartServer(&f, [](Conn &c) {
        Init(c);
        Open(c);
        Start(c);
        // An empty record is valid and does not end the data. The next two, 7 + 5 = 12 bytes,
        // split the image inside its second line, so records need not match rows.
        Record(c, 0, 0);
        Record(c, 7, 7);
        Record(c, 5, 5);
        EndOfData(c, SANE_STATUS_EOF);
        Dummy(c);
    });
    Outcome o = RunClient(f.port, CALL_SCAN);
    StopServer(&f);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.image.lines, 3);
    EXPECT_EQ(o.image.params.pixelsPerLine, 4);
    EXPECT_EQ(o.image.data, std::vector<unsigned char>(12, 0x80));
}

// The cancel goes out with the first record, or while the device is still silent before it.
const ServeProc CANCEL_CASES[] = {
    [](Conn &c) {
        Init(c);
        Open(c);
        Start(c);
        Record(c, 4, 4);
        Dummy(c);
        // The end mark comes only after the cancel has been answered; the client must read on to
        // it. The last Dummy then holds the control connection open until the client sends more or
        // closes.
        EndOfData(c, SANE_STATUS_CANCELLED);
        Dummy(c);
    },
    [](Conn &c) {
        Init(c);
        Open(c);
        Start(c);
        // No record is sent, so the client has to call the progress callback while it is still
        // waiting for data.
        Dummy(c);
        EndOfData(c, SANE_STATUS_CANCELLED);
        Dummy(c);
    },
};

TEST(SaneClient, CancelSendsCancelAndDrainsTheData)
{
    for (ServeProc serve : CANCEL_CASES) {
        FakeServer f;
        StartServer(&f, serve);
        Outcome o = RunClient(f.port, CALL_SCAN, CancelAtOnce);
        StopServer(&f);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.status, SANE_STATUS_CANCELLED);
        EXPECT_NE(o.error.find("cancelled"), std::string::npos) << o.error;
        EXPECT_TRUE(o.connected);
    }
}

} // namespace
