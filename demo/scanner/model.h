// The scan model, without a window: a device's options by name and their words (fixed point,
// rounded onto ranges and word lists), the bed from the geometry options, the frame as the scan
// area's words, and a scan's frames decoded into one 24-bit picture for every format and depth.
#pragma once

#include <string>
#include <vector>

#include "sane_client.h"

const double SCAN_MM_PER_INCH = 25.4;
// Document units: 1/9600 inch, as the preview component reports the frame.
const double SCAN_UNITS_PER_INCH = 9600.0;

int ScanFindOption(const std::vector<SaneOption> &options, const char *name);
// An option a host may set now: software-settable and active.
bool ScanSettable(const std::vector<SaneOption> &options, int index);
// A number in the option's unit as the word the device takes, and back.
int ScanToWord(const SaneOption &o, double v);
double ScanFromWord(const SaneOption &o, int w);
// v as a word on the option's constraint: on a range, rounded down (or up) onto its grid and
// clamped to it; on a word list, the nearest listed value on the asked side, else the nearest.
int ScanOnGrid(const SaneOption &o, double v, bool up);
// Sets the option on the device: a word, or text as the option takes it (kept as the string for a
// string option, else read as a number in its unit). False with the link's words on failure.
bool ScanSetWord(SaneLink *link, int handle, std::vector<SaneOption> *options, int index, int word);
bool ScanSetFromText(SaneLink *link, int handle, std::vector<SaneOption> *options, int index,
                     const char *value);

// The geometry options tl-x, tl-y, br-x, br-y and the bed they span, in document units.
struct ScanGeometry {
    int index[4];
    long bedWidth, bedHeight;
    double quantInches; // the grid's step, 0 when none or not in mm
};
// False with words in error when the device does not describe its bed in mm ranges.
bool ScanReadGeometry(const std::vector<SaneOption> &options, ScanGeometry *g, std::string *error);
// One edge of the frame (document units from the bed's top-left) as its geometry option's word:
// the top-left rounded down, the bottom-right up, so the scan never loses what was framed.
int ScanEdgeWord(long edge, bool bottomRight, const SaneOption &o, const SaneOption &origin,
                 int dpi);
// The frame (left, top, right, bottom) as the four words of tl-x, tl-y, br-x, br-y.
void ScanAreaWords(const std::vector<SaneOption> &options, const ScanGeometry &g,
                   const long frame[4], int dpi, int words[4]);

// A picture: rows top-down, 3 bytes a pixel (blue, green, red), no padding.
struct ScanPicture {
    int width, height;
    std::vector<unsigned char> bgr;
};
// The scan's frames as one picture: grey or RGB, or red, green and blue frames in any order; 1-bit
// pixels set are black, 16-bit samples keep their high byte. False with words when the frames do
// not make an image.
bool ScanDecode(const SaneImage &image, ScanPicture *out, std::string *error);
