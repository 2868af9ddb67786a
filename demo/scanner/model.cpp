// The scan model's rules: option words, the bed, the frame to the scan area and the decoding of
// what the device sent. docs/scanning.md shows ScanEdgeWord as it is here, and a test holds the
// two together.
#include "model.h"

#include <cmath>
#include <cstdlib>

// Returns the first option of that name, or -1 when there is none. Callers may pass the -1
// straight to ScanSettable, which answers false for it, but must not index options with it.
int ScanFindOption(const std::vector<SaneOption> &options, const char *name)
{
    for (size_t i = 0; i < options.size(); i++)
        if (options[i].name == name)
            return (int)i;
    return -1;
}

bool ScanSettable(const std::vector<SaneOption> &options, int index)
{
    // The range check comes before options[index] is touched, so the -1 of a failed ScanFindOption
    // simply counts as not settable.
    if (index < 0 || index >= (int)options.size())
        return false;
    const SaneOption &o = options[index];
    // Both bits matter: an option can be software-settable in general and still inactive under the
    // device's present settings.
    return (o.cap & SANE_CAP_SOFT_SELECT) && !(o.cap & SANE_CAP_INACTIVE);
}

static bool IsFixed(const SaneOption &o) { return o.type == SANE_TYPE_FIXED; }

// Fixed-point words carry 16 fraction bits, so 25.4 becomes 25.4 * 65536 = 1664614.4 and is stored
// as 1664614. Adding 0.5 before floor rounds to nearest, halves upwards, for negative values too.
// The option's constraint is not applied here; ScanOnGrid does that.
int ScanToWord(const SaneOption &o, double v)
{
    return (int)floor(v * (IsFixed(o) ? 65536.0 : 1.0) + 0.5);
}

double ScanFromWord(const SaneOption &o, int w) { return IsFixed(o) ? w / 65536.0 : w; }

bool ScanSetWord(SaneLink *link, int handle, std::vector<SaneOption> *options, int index, int word)
{
    // SaneControl takes values as a vector, so a single word travels as a vector of one. The info
    // it fills in is not passed on to the caller.
    std::vector<int> words(1, word);
    int info = 0;
    return SaneControl(link, handle, options, index, SANE_ACTION_SET_VALUE, &words, nullptr, &info);
}

bool ScanSetFromText(SaneLink *link, int handle, std::vector<SaneOption> *options, int index,
                     const char *value)
{
    // The reference points into the vector that SaneControl is also given, so it is read only
    // before that call.
    const SaneOption &o = (*options)[index];
    // Numeric options go through atof, which stops at the first character that is not part of a
    // number: "300dpi" reads as 300, and text with no leading number as 0.
    if (o.type != SANE_TYPE_STRING)
        return ScanSetWord(link, handle, options, index, ScanToWord(o, atof(value)));
    std::string text = value;
    int info = 0;
    return SaneControl(link, handle, options, index, SANE_ACTION_SET_VALUE, nullptr, &text, &info);
}

// Needs a list that is not empty. With 75, 150, 300, 600 and raw 200 going up, 150 is held as the
// nearest until 300 turns up on the asked side; 600 is farther and changes nothing. With raw 700
// going up no word qualifies, so the nearest, 600, is returned.
static int OnWordList(const SaneOption &o, double raw, bool up)
{
    int best = o.words[0];
    bool found = false;
    for (int w : o.words) {
        bool side = up ? w >= raw - 1e-6 : w <= raw + 1e-6;
        bool closer = fabs(w - raw) < fabs(best - raw);
        // The first word on the asked side wins even over a nearer one on the other side; after
        // that only a nearer word on the same side replaces it. The list need not be sorted.
        if (side && (!found || closer)) {
            best = w;
            found = true;
        } else if (!found && closer) {
            best = w;
        }
    }
    return best;
}

int ScanOnGrid(const SaneOption &o, double v, bool up)
{
    // From here on everything is in word units, the same scale as min, max, quant and the listed
    // words.
    double raw = v * (IsFixed(o) ? 65536.0 : 1.0);
    if (o.constraint == SANE_CONSTRAINT_WORD_LIST && !o.words.empty())
        return OnWordList(o, raw, up);
    // No range, or an empty word list: the value only has to become a whole word.
    if (o.constraint != SANE_CONSTRAINT_RANGE)
        return (int)(up ? ceil(raw - 1e-6) : floor(raw + 1e-6));
    // A quant of 0 means no step is given; 1 then allows every word and keeps the division below
    // defined.
    double q = o.quant > 0 ? o.quant : 1;
    double steps = (raw - o.min) / q;
    // Steps are counted from min, not from 0: on a range of 50 to 1200 by 50, 330 going up is 5.6
    // steps, so 6, giving 350. The 1e-6 keeps floating-point noise from pushing a value already on
    // the grid a whole step further.
    steps = up ? ceil(steps - 1e-6) : floor(steps + 1e-6);
    double word = o.min + steps * q;
    // Clamping comes last because rounding up can pass a max that is off the grid: 0 to 95 by 10
    // turns 93 into 100, then 95.
    return (int)fmin(fmax(word, (double)o.min), (double)o.max);
}

bool ScanReadGeometry(const std::vector<SaneOption> &options, ScanGeometry *g, std::string *error)
{
    const char *names[] = {"tl-x", "tl-y", "br-x", "br-y"};
    for (int i = 0; i < 4; i++) {
        // The order of names fixes the order of index[], which ScanAreaWords relies on: left, top,
        // right, bottom.
        g->index[i] = ScanFindOption(options, names[i]);
        if (g->index[i] < 0 || options[g->index[i]].constraint != SANE_CONSTRAINT_RANGE) {
            *error = "the scanner does not describe its scan area (no range for " +
                     std::string(names[i]) + ")";
            return false;
        }
    }
    const SaneOption &l = options[g->index[0]], &t = options[g->index[1]];
    const SaneOption &r = options[g->index[2]], &b = options[g->index[3]];
    if (l.unit != SANE_UNIT_MM) {
        *error = "the scanner gives its scan area in pixels; the bed's size is not known";
        return false;
    }
    // From the top-left's minimum to the bottom-right's maximum.
    double w = ScanFromWord(r, r.max) - ScanFromWord(l, l.min);
    double h = ScanFromWord(b, b.max) - ScanFromWord(t, t.min);
    // 215.9 mm is 8.5 inches, so 81600 units. Rounding absorbs the small error of the fixed-point
    // words.
    g->bedWidth = (long)floor(w / SCAN_MM_PER_INCH * SCAN_UNITS_PER_INCH + 0.5);
    g->bedHeight = (long)floor(h / SCAN_MM_PER_INCH * SCAN_UNITS_PER_INCH + 0.5);
    g->quantInches = ScanFromWord(l, l.quant) / SCAN_MM_PER_INCH;
    // Checked after rounding, so a bed that rounds to 0 units is refused along with one whose
    // maximum lies below its minimum.
    if (g->bedWidth <= 0 || g->bedHeight <= 0) {
        *error = "the scanner's scan area is empty";
        return false;
    }
    return true;
}

// rule: edge word
int ScanEdgeWord(long edge, bool bottomRight, const SaneOption &o, const SaneOption &origin,
                 int dpi)
{
    // Geometry in mm converts at 25.4 mm an inch; in pixels at the scan resolution.
    double perUnit = o.unit == SANE_UNIT_PIXEL ? dpi / 9600.0 : 25.4 / 9600.0;
    // The edge counts from the bed's corner, so the top-left option's minimum is added, for the
    // bottom-right edges too. With a minimum of 0, an edge of 4800 is half an inch, 12.7 mm.
    double value = ScanFromWord(origin, origin.min) + edge * perUnit;
    return ScanOnGrid(o, value, bottomRight);
}
// end of rule

void ScanAreaWords(const std::vector<SaneOption> &options, const ScanGeometry &g,
                   const long frame[4], int dpi, int words[4])
{
    // Needs the indices of a successful ScanReadGeometry. i % 2 pairs left and right with tl-x,
    // top and bottom with tl-y as origin; i >= 2 marks the edges rounded up.
    for (int i = 0; i < 4; i++)
        words[i] =
            ScanEdgeWord(frame[i], i >= 2, options[g.index[i]], options[g.index[i % 2]], dpi);
}

// ---- decoding

// Sample k of a row at the frame's depth, as 8 bits.
static unsigned char Sample(const unsigned char *row, int depth, int k)
{
    // Eight samples to a byte, the leftmost in the highest bit: sample 10 is in byte 1, shifted
    // down by 5.
    if (depth == 1)
        return (row[k / 8] >> (7 - k % 8)) & 1 ? 0 : 255;
    if (depth == 16)
        return row[k * 2 + 1];
    return row[k];
}

// Returns false so that a caller can set the words and leave in one statement.
static bool Refuse(std::string *error, const char *words)
{
    *error = words;
    return false;
}

bool ScanDecode(const SaneImage &image, ScanPicture *out, std::string *error)
{
    // Emptied first, so a refusal leaves no pixels of an earlier picture in bgr.
    out->width = out->height = 0;
    out->bgr.clear();
    if (image.frames.empty())
        return Refuse(error, "the scan came back empty");
    // The first frame decides between the two layouts and also gives the picture's width.
    const SaneParameters &p = image.frames[0].params;
    bool single = SaneSingleFrame(p.format);
    // Which frame gives red, green and blue; for one frame, which of its channels.
    const SaneFrame *source[3] = {nullptr, nullptr, nullptr};
    int channel[3] = {0, 0, 0}, channels = 1;
    if (single) {
        // A grey frame has one channel, which feeds blue, green and red alike; a three-channel
        // frame feeds each from its own.
        channels = SaneChannels(p.format);
        for (int c = 0; c < 3; c++) {
            source[c] = &image.frames[0];
            channel[c] = channels == 3 ? c : 0;
        }
    } else {
        // Frames are placed by their format, not their position; a second frame of the same colour
        // replaces the first.
        for (const SaneFrame &f : image.frames)
            if (f.params.format >= SANE_FRAME_RED && f.params.format <= SANE_FRAME_BLUE)
                source[f.params.format - SANE_FRAME_RED] = &f;
        if (!source[0] || !source[1] || !source[2])
            return Refuse(error, "the scan lacks one of its red, green and blue frames");
    }
    // The shortest frame sets the height, so no row is read past a frame's line count: 1000, 998
    // and 1000 lines give 998.
    int height = source[0]->lines;
    for (const SaneFrame *f : source)
        height = f->lines < height ? f->lines : height;
    out->width = p.pixelsPerLine;
    out->height = height;
    if (out->width <= 0 || out->height <= 0)
        return Refuse(error, "the scan came back empty");
    out->bgr.assign((size_t)out->width * out->height * 3, 0);
    for (int y = 0; y < out->height; y++) {
        unsigned char *q = &out->bgr[(size_t)y * out->width * 3];
        for (int c = 0; c < 3; c++) {
            const SaneParameters &fp = source[c]->params;
            // Source rows advance by the frame's own bytesPerLine, which may include padding; the
            // output rows have none.
            const unsigned char *row = &source[c]->data[(size_t)y * fp.bytesPerLine];
            // Red, c = 0, lands at offset 2 of the pixel and blue at 0. In an RGB frame, green of
            // pixel 4 is sample 4 * 3 + 1 = 13; with separate frames channels is 1 and the sample
            // is x itself.
            for (int x = 0; x < out->width; x++)
                q[x * 3 + 2 - c] = Sample(row, fp.depth, x * channels + channel[c]);
        }
    }
    return true;
}
