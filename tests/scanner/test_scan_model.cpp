// The scanner path's layers without a socket: the wire codec over a memory transport (requests
// byte for byte, replies decoded, the sticky error, the limits), and the scan model (option words
// on ranges and word lists, the bed, the frame to the scan area as docs/scanning.md shows it, the
// decoding of every frame format and depth).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "model.h"
#include "wire.h"

namespace
{

// Both are set in main before the tests run, and only the test that compares the guide with the
// model reads them.
std::string gDocPath, gModelPath; // from the command line

// ---- the wire over memory

struct Memory {
    std::vector<unsigned char> incoming; // what the peer sends
    // Index of the next byte to hand out. It never passes incoming.size(), which keeps the
    // subtraction in MemoryRead from wrapping.
    size_t at;
    size_t chunk; // the most one read returns, to split values across reads
    std::vector<unsigned char> written;
};

// Hands out the smallest of what is asked, what one read may return and what is left. With a chunk
// of 3, a request for 4 bytes gets 3 and the caller has to ask again for the last one.
SaneIo MemoryRead(void *context, void *buffer, size_t size, size_t *got)
{
    Memory *m = (Memory *)context;
    size_t n = std::min(std::min(size, m->chunk), m->incoming.size() - m->at);
    *got = n;
    // Nothing left counts as the peer having closed, not as a successful read of no bytes.
    // Returning here also keeps the index below from pointing past the end.
    if (n == 0)
        return SANE_IO_CLOSED;
    memcpy(buffer, &m->incoming[m->at], n);
    m->at += n;
    return SANE_IO_OK;
}

// Takes all the bytes in one call and never fails. Successive writes pile up in order, so a test
// can compare several requests as one run of bytes.
SaneIo MemoryWrite(void *context, const void *bytes, size_t size)
{
    Memory *m = (Memory *)context;
    const unsigned char *p = (const unsigned char *)bytes;
    m->written.insert(m->written.end(), p, p + size);
    return SANE_IO_OK;
}

// The wire is given the address of the memory beside it, so the pair must stay where it is once
// Wire() has set it up; a copy's wire would still use the first one's memory.
struct MemoryWire {
    Memory memory;
    SaneWire wire;
};

// Replaces the memory whole, so reading starts at byte 0 with nothing written. The default chunk
// of 1 MiB is larger than any reply here and splits nothing.
void Wire(MemoryWire *w, const std::vector<unsigned char> &incoming, size_t chunk = 1 << 20)
{
    w->memory = {incoming, 0, chunk, {}};
    SaneWireInit(&w->wire, {MemoryRead, MemoryWrite, &w->memory}, 16);
}

// Lays out each word as four bytes, highest first: 0x1234 becomes 00 00 12 34.
std::vector<unsigned char> Words(std::initializer_list<unsigned> words)
{
    std::vector<unsigned char> out;
    for (unsigned w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back((unsigned char)(w >> shift));
    return out;
}

void Append(std::vector<unsigned char> *out, const std::vector<unsigned char> &more)
{
    out->insert(out->end(), more.begin(), more.end());
}

// Keeps the terminating zero, which the length on the wire counts too: "test:0" gives 7 bytes,
// hence the 7 sent before it.
std::vector<unsigned char> Text(const char *s) { return {s, s + strlen(s) + 1}; }

TEST(SaneWire, EncodesEachRequestByteForByte)
{
    MemoryWire w;
    Wire(&w, {});
    SaneEncodeOpen(&w.wire, "test:0");
    SaneEncodeStart(&w.wire, 7);
    // The option's size is 6 while the value has 4 characters, so the request must carry "Gray"
    // padded with two zero bytes, under a length of 6.
    SaneOption mode = {};
    mode.type = SANE_TYPE_STRING;
    mode.size = 6;
    std::string gray = "Gray";
    SaneEncodeControl(&w.wire, 7, 3, SANE_ACTION_SET_VALUE, mode, nullptr, &gray);
    ASSERT_TRUE(SaneWireFlush(&w.wire));
    std::vector<unsigned char> expected = Words({SANE_NET_OPEN, 7});
    Append(&expected, Text("test:0"));
    Append(&expected, Words({SANE_NET_START, 7}));
    Append(&expected,
           Words({SANE_NET_CONTROL_OPTION, 7, 3, SANE_ACTION_SET_VALUE, SANE_TYPE_STRING, 6, 6}));
    Append(&expected, {'G', 'r', 'a', 'y', 0, 0});
    EXPECT_EQ(w.memory.written, expected);
}

TEST(SaneWire, DecodesARepliesValuesSplitAcrossReads)
{
    std::vector<unsigned char> reply = Words({SANE_STATUS_GOOD, 3, 0x1234});
    // A zero length is the whole of an absent string, which decodes as "".
    Append(&reply, Words({0}));
    // Reads of 1 and 3 bytes cut through the four-byte words; 64 is more than the 16 bytes of the
    // reply, so it splits nothing.
    for (size_t chunk : {(size_t)1, (size_t)3, (size_t)64}) {
        MemoryWire w;
        Wire(&w, reply, chunk);
        SaneStartReply r;
        SaneDecodeStart(&w.wire, &r);
        EXPECT_TRUE(SaneWireOk(&w.wire)) << "reads of " << chunk;
        EXPECT_EQ(r.port, 3);
        EXPECT_EQ(r.byteOrder, 0x1234);
        EXPECT_EQ(r.resource, "");
    }
}

TEST(SaneWire, KeepsTheFirstFailureAndReadsNoFurther)
{
    MemoryWire w;
    std::vector<unsigned char> reply = Words({SANE_STATUS_GOOD, 7, 1u << 30});
    // These words follow the bad length so that a decoder that went on reading would return 42
    // below instead of 0.
    Append(&reply, Words({42, 43}));
    Wire(&w, reply);
    SaneOpenReply r;
    SaneDecodeOpen(&w.wire, &r); // the resource's length is past the limit
    EXPECT_EQ(w.wire.error, SANE_WIRE_MALFORMED);
    EXPECT_NE(w.wire.what.find("a string of length 1073741824"), std::string::npos) << w.wire.what;
    EXPECT_EQ(SaneWireGetWord(&w.wire), 0u) << "nothing is read after a failure";
    // A second fault must not replace the first: the text still has to name the length that broke
    // the reply.
    SaneWireMalformed(&w.wire, "a later fault");
    EXPECT_NE(w.wire.what.find("1073741824"), std::string::npos);

    // Three bytes are one short of a word. The stream ends inside the value, which is reported as
    // closed and not as malformed.
    MemoryWire truncated;
    Wire(&truncated, {0, 0, 0});
    EXPECT_EQ(SaneWireGetWord(&truncated.wire), 0u);
    EXPECT_EQ(truncated.wire.error, SANE_WIRE_CLOSED);
}

TEST(SaneWire, DecodesOptionDescriptorsAndTheirConstraints)
{
    // Two descriptors follow, each led by a zero word that marks it as present, then by its name's
    // length with the terminator: 11 for "resolution", 5 for "tl-x".
    std::vector<unsigned char> reply = Words({2, 0});
    Append(&reply, Words({11}));
    Append(&reply, Text("resolution"));
    Append(&reply, Words({0, 0, SANE_TYPE_INT, SANE_UNIT_DPI, 4, 5, SANE_CONSTRAINT_WORD_LIST}));
    // The list is sent as an array of 4 words whose first is the count, 3. The decoded option
    // keeps only the three values.
    Append(&reply, Words({4, 3, 75, 150, 300}));
    Append(&reply, Words({0, 5}));
    Append(&reply, Text("tl-x"));
    Append(&reply, Words({0, 0, SANE_TYPE_FIXED, SANE_UNIT_MM, 4, 5, SANE_CONSTRAINT_RANGE}));
    Append(&reply, Words({0, 0, 200u << 16, 1u << 16}));
    MemoryWire w;
    Wire(&w, reply, 5);
    std::vector<SaneOption> options;
    SaneDecodeGetOptions(&w.wire, &options);
    ASSERT_TRUE(SaneWireOk(&w.wire)) << w.wire.what;
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].words, std::vector<int>({75, 150, 300}));
    EXPECT_EQ(options[1].name, "tl-x");
    EXPECT_EQ(options[1].max, 200 << 16);
    EXPECT_EQ(options[1].quant, 1 << 16);
}

// ---- the model

SaneOption Range(int type, int unit, int min, int max, int quant)
{
    SaneOption o = {};
    o.type = type;
    o.unit = unit;
    o.constraint = SANE_CONSTRAINT_RANGE;
    o.min = min;
    o.max = max;
    o.quant = quant;
    return o;
}

SaneOption WordList(std::vector<int> words)
{
    SaneOption o = {};
    o.type = SANE_TYPE_INT;
    o.constraint = SANE_CONSTRAINT_WORD_LIST;
    o.words = words;
    return o;
}

struct GridCase {
    SaneOption option;
    double value;
    bool up;
    int word;
};

// One millimetre as a SANE fixed-point word, which has 16 fraction bits: 65536.
const int MM = 1 << 16;
// Values are in the option's own unit. A value already on a step stays there even when rounding up
// (50.0), and one outside the range or list goes to the nearest end (250 to 200, 700 to 600, 50 to
// 75). Steps count from the minimum, so 56 goes up to 50 + 25 = 75. With a step of 0 the result is
// still a whole number.
const GridCase GRID_CASES[] = {
    {Range(SANE_TYPE_FIXED, SANE_UNIT_MM, 0, 200 * MM, MM), 50.4, false, 50 * MM},
    {Range(SANE_TYPE_FIXED, SANE_UNIT_MM, 0, 200 * MM, MM), 50.4, true, 51 * MM},
    {Range(SANE_TYPE_FIXED, SANE_UNIT_MM, 0, 200 * MM, MM), 50.0, true, 50 * MM},
    {Range(SANE_TYPE_FIXED, SANE_UNIT_MM, 0, 200 * MM, MM), 250.0, true, 200 * MM},
    {Range(SANE_TYPE_FIXED, SANE_UNIT_MM, 0, 200 * MM, MM), -3.0, false, 0},
    {Range(SANE_TYPE_INT, SANE_UNIT_DPI, 50, 1200, 25), 56, true, 75},
    {Range(SANE_TYPE_INT, SANE_UNIT_DPI, 50, 1200, 0), 56.2, false, 56},
    {WordList({75, 150, 300, 600}), 160, true, 300},
    {WordList({75, 150, 300, 600}), 160, false, 150},
    {WordList({75, 150, 300, 600}), 700, true, 600},
    {WordList({75, 150, 300, 600}), 50, false, 75},
};

TEST(ScanModel, RoundsOntoRangesAndWordLists)
{
    for (const GridCase &k : GRID_CASES)
        EXPECT_EQ(ScanOnGrid(k.option, k.value, k.up), k.word)
            << k.value << (k.up ? " up" : " down") << " on constraint " << k.option.constraint;
}

// Takes the option by value, so one range can be named four times for the four edges.
SaneOption Named(const char *name, SaneOption o)
{
    o.name = name;
    o.cap = SANE_CAP_SOFT_SELECT;
    return o;
}

// The test device's geometry: 0 to 200 mm in 1 mm steps.
std::vector<SaneOption> TestBed()
{
    SaneOption mm = Range(SANE_TYPE_FIXED, SANE_UNIT_MM, 0, 200 * MM, MM);
    return {Named("tl-x", mm), Named("tl-y", mm), Named("br-x", mm), Named("br-y", mm)};
}

TEST(ScanModel, TakesTheBedFromTheGeometryRanges)
{
    std::vector<SaneOption> options = TestBed();
    ScanGeometry g;
    std::string error;
    ASSERT_TRUE(ScanReadGeometry(options, &g, &error)) << error;
    // 200 mm is 7.874 inches, so 75591 comes to about 9600 units to the inch.
    EXPECT_EQ(g.bedWidth, 75591);
    EXPECT_EQ(g.bedHeight, 75591);
    EXPECT_NEAR(g.quantInches, 1 / 25.4, 1e-9);
    // Index 2 is br-x in TestBed's order. Without its range the bed has no right edge, and the
    // error must name that option.
    options[2].constraint = SANE_CONSTRAINT_NONE;
    EXPECT_FALSE(ScanReadGeometry(options, &g, &error));
    EXPECT_NE(error.find("no range for br-x"), std::string::npos) << error;
}

// A file that can't be opened gives an empty string, which the caller has to check. Binary mode
// keeps line endings as stored, so the marks searched for, which end in \n, need files with plain
// \n endings.
std::string ReadAll(const std::string &path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines with their spaces squeezed, so a reflowed copy still compares.
std::string Squeezed(const std::string &text)
{
    std::string out;
    // A space is only remembered here and written before the next visible character, so runs
    // become one and trailing space is dropped: " a \n b " gives "a b".
    bool space = false;
    for (char c : text) {
        if (isspace((unsigned char)c)) {
            // Stays false while nothing has been written, which drops leading space.
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Returns the text strictly between the two marks, or "" if either is missing, so a caller can't
// tell a missing mark from an empty section.
std::string Between(const std::string &text, const std::string &from, const std::string &to)
{
    size_t a = text.find(from);
    if (a == std::string::npos)
        return "";
    // The search starts past the opening mark because that mark may contain the closing one:
    // "```cpp" begins with "```".
    size_t b = text.find(to, a + from.size());
    if (b == std::string::npos)
        return "";
    return text.substr(a + from.size(), b - a - from.size());
}

// The guide shows the rule as the model has it, and its worked example is what the model gives.
TEST(ScanModel, AgreesWithTheScanningGuide)
{
    std::string doc = ReadAll(gDocPath), model = ReadAll(gModelPath);
    ASSERT_FALSE(doc.empty()) << gDocPath;
    ASSERT_FALSE(model.empty()) << gModelPath;
    std::string shown = Between(doc, "```cpp\n// rule: edge word\n", "```");
    std::string rule = Between(model, "// rule: edge word\n", "// end of rule");
    // Without this check, marks missing from both files would compare as two empty strings and
    // pass.
    ASSERT_FALSE(rule.empty());
    EXPECT_EQ(Squeezed(shown), Squeezed(rule)) << "docs/scanning.md shows another rule";

    std::vector<SaneOption> options = TestBed();
    ScanGeometry g;
    std::string error;
    ASSERT_TRUE(ScanReadGeometry(options, &g, &error));
    // | frame left, top, right, bottom | tl-x, tl-y, br-x, br-y in mm | rows of the guide's table
    std::string table = Between(doc, "<!-- area words -->\n", "<!-- end -->");
    std::istringstream rows(table);
    std::string row;
    int checked = 0;
    while (std::getline(rows, row)) {
        long f[4];
        double mm[4];
        // Only rows that yield all eight numbers are checked. Headings and rulers fall out here,
        // but so does a row with a typing error.
        if (sscanf(row.c_str(), "| %ld, %ld, %ld, %ld | %lf, %lf, %lf, %lf |", &f[0], &f[1], &f[2],
                   &f[3], &mm[0], &mm[1], &mm[2], &mm[3]) != 8)
            continue;
        int words[4];
        ScanAreaWords(options, g, f, 150, words);
        // The table's millimetres become fixed-point words, so 50 stands for 3276800. The cast
        // truncates, while whole millimetres are exact.
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(words[i], (int)(mm[i] * MM)) << row;
        checked++;
    }
    // If no row matched the pattern, the loop would have compared nothing and the test would pass
    // without this.
    EXPECT_GT(checked, 0) << "the guide's table of area words";
}

// The pixel count comes before the bytes per line here, but after it in the parameters filled
// below. The data should hold bytesPerLine times lines bytes.
SaneFrame Frame(int format, int depth, int pixels, int bytesPerLine, int lines,
                std::vector<unsigned char> data)
{
    SaneFrame f;
    f.params = {format, 1, bytesPerLine, pixels, lines, depth};
    f.data = data;
    f.lines = lines;
    return f;
}

struct DecodeCase {
    const char *name;
    std::vector<SaneFrame> frames;
    std::vector<unsigned char> bgr; // of the first row
};

// In the first case 0xa0 is 1010 0000, so the three pixels from the highest bit down are black,
// white, black. Samples of 16 bits keep their high byte, the second of each pair: 0x11 0x22 gives
// 0x22. Passes are placed by their colour and not by their order, so green 20, blue 30, red 10
// gives 30, 20, 10. Each frame has one line, so the first row is the whole picture.
const DecodeCase DECODE_CASES[] = {
    {"grey, 1 bit, set bits black",
     {Frame(SANE_FRAME_GRAY, 1, 3, 1, 1, {0xa0})},
     {0, 0, 0, 255, 255, 255, 0, 0, 0}},
    {"grey, 8 bits", {Frame(SANE_FRAME_GRAY, 8, 2, 2, 1, {7, 200})}, {7, 7, 7, 200, 200, 200}},
    {"grey, 16 bits little-endian",
     {Frame(SANE_FRAME_GRAY, 16, 2, 4, 1, {0x11, 0x22, 0x33, 0x44})},
     {0x22, 0x22, 0x22, 0x44, 0x44, 0x44}},
    {"RGB, 8 bits", {Frame(SANE_FRAME_RGB, 8, 2, 6, 1, {1, 2, 3, 4, 5, 6})}, {3, 2, 1, 6, 5, 4}},
    {"RGB, 16 bits", {Frame(SANE_FRAME_RGB, 16, 1, 6, 1, {0, 1, 0, 2, 0, 3})}, {3, 2, 1}},
    {"rows padded past their pixels",
     {Frame(SANE_FRAME_GRAY, 8, 1, 4, 1, {9, 0, 0, 0})},
     {9, 9, 9}},
    {"three passes, green first",
     {Frame(SANE_FRAME_GREEN, 8, 1, 1, 1, {20}), Frame(SANE_FRAME_BLUE, 8, 1, 1, 1, {30}),
      Frame(SANE_FRAME_RED, 8, 1, 1, 1, {10})},
     {30, 20, 10}},
    {"three passes, 16 bits",
     {Frame(SANE_FRAME_RED, 16, 1, 2, 1, {0, 10}), Frame(SANE_FRAME_GREEN, 16, 1, 2, 1, {0, 20}),
      Frame(SANE_FRAME_BLUE, 16, 1, 2, 1, {0, 30})},
     {30, 20, 10}},
};

// Empty on purpose: it only ties the suite to its parameter type.
class Decode : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(Decode, GivesThePicturesFirstRow)
{
    SaneImage image;
    image.frames = GetParam().frames;
    ScanPicture picture;
    std::string error;
    ASSERT_TRUE(ScanDecode(image, &picture, &error)) << error;
    EXPECT_EQ(picture.bgr, GetParam().bgr);
}

// GoogleTest accepts only letters, digits and underscores in these names, so the rest is replaced:
// "RGB, 8 bits" becomes "RGB__8_bits". Case names must still differ after that.
INSTANTIATE_TEST_SUITE_P(Cases, Decode, ::testing::ValuesIn(DECODE_CASES),
                         [](const ::testing::TestParamInfo<DecodeCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; p++)
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

TEST(ScanModel, RefusesThreePassFramesWithAColourMissing)
{
    SaneImage image;
    // Each frame is valid by itself; it is the set that is refused, because blue never came.
    image.frames = {Frame(SANE_FRAME_RED, 8, 1, 1, 1, {1}),
                    Frame(SANE_FRAME_GREEN, 8, 1, 1, 1, {2})};
    ScanPicture picture;
    std::string error;
    EXPECT_FALSE(ScanDecode(image, &picture, &error));
    EXPECT_NE(error.find("red, green and blue"), std::string::npos) << error;
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own flags out of argv, so the guide's path and then the
    // model's are what remains. With fewer than two arguments both stay empty, and the guide's
    // test fails at its first check.
    if (argc > 2) {
        gDocPath = argv[1];
        gModelPath = argv[2];
    }
    return RUN_ALL_TESTS();
}
