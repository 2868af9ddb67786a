// The values of the SANE standard as its network protocol carries them: status codes, option
// descriptors, scan parameters, and the limits this client puts on what a server may send.
#pragma once

#include <cstddef>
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
enum { SANE_FRAME_GRAY, SANE_FRAME_RGB, SANE_FRAME_RED, SANE_FRAME_GREEN, SANE_FRAME_BLUE };
enum { SANE_CAP_SOFT_SELECT = 1, SANE_CAP_INACTIVE = 32 };
enum { SANE_INFO_INEXACT = 1, SANE_INFO_RELOAD_OPTIONS = 2, SANE_INFO_RELOAD_PARAMS = 4 };

// Limits on what a server may send; anything larger ends the connection as malformed.
enum {
    SANE_MAX_STRING = 64 * 1024,
    SANE_MAX_LIST = 4096,
    SANE_MAX_RECORD = 16 * 1024 * 1024,
};
static const size_t SANE_MAX_IMAGE_BYTES = 256u * 1024 * 1024;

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

// Bools, integers and fixed-point numbers travel as words, four bytes each.
inline bool SaneIsWordType(int type)
{
    return type == SANE_TYPE_BOOL || type == SANE_TYPE_INT || type == SANE_TYPE_FIXED;
}
// The size of the value the protocol carries for the option: a button has none.
inline int SaneValueSize(const SaneOption &o) { return o.type == SANE_TYPE_BUTTON ? 0 : o.size; }
// Grey and RGB come as one frame; red, green and blue each as a frame of its own (three-pass).
inline bool SaneSingleFrame(int format)
{
    return format == SANE_FRAME_GRAY || format == SANE_FRAME_RGB;
}
inline int SaneChannels(int format) { return format == SANE_FRAME_RGB ? 3 : 1; }
