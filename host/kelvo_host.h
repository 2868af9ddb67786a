// A host of the preview component for the tests, the demo and the benchmark: what the
// component's windows are to a host, loading the library, a dialog with the three placeholders,
// images in the component's layout, and the pixels a window shows. The tests' instrumentation
// is in recording/kelvo_recording.h.
#pragma once

#include <string>
#include <vector>

#include "kelvo_preview.h"

// ---- the component's windows
// Control ids of the three placeholders in every dialog here.
enum { RULER_X_ID = 1001, RULER_Y_ID = 1002, IMAGE_ID = 1003 };
// The classes of the component's three windows, to find them among the dialog's children.
const char IMAGE_WINDOW_CLASS[] = "Preview Image Window";
const char RULER_X_CLASS[] = "RulerX Window";
const char RULER_Y_CLASS[] = "RulerY Window";
// The image window's timer, whose WM_TIMER ticks move the frame's marching ants.
const UINT_PTR ANTS_TIMER_ID = 1301;
// The interface version this host is written for, as CheckVersion wants it.
const InterfaceVersion INTERFACE_VERSION = {KELVO_VERSION_W0, KELVO_VERSION_W1, KELVO_VERSION_W2,
                                            KELVO_VERSION_W3};

// ---- the library
struct KelvoLibrary {
    HMODULE module;
    FunctionTable *table;
};
// Loads kelvo_preview.dll by its full path next to the running program; table is null on failure.
KelvoLibrary LoadKelvo();
void UnloadKelvo(KelvoLibrary *library);
std::string ModuleDirectory();

// ---- the dialog
struct Placeholder {
    int id;
    RECT rect; // in the dialog's client coordinates
};
// A borderless top-level window at screen (x, y), so client and screen coordinates differ by
// (x, y) only, holding static placeholder controls.
HWND CreateHostDialog(int x, int y, int width, int height, const Placeholder *placeholders,
                      int count);
// The same dialog as a child window of parent (at parent's client (x, y)). Destroying a visible
// top-level window costs Wine about two seconds without a window manager; a child costs nothing,
// so a test program keeps one top-level window and makes its dialogs inside it.
HWND CreateHostDialogIn(HWND parent, int x, int y, int width, int height,
                        const Placeholder *placeholders, int count);
// Dispatches pending messages for about ms milliseconds (at least one pass).
void PumpMessages(int ms = 0);

// ---- images
enum { IMAGE_FLAG_BIT_8 = 0x8 };
// A 24-bit image whose pixel (x, y), row 0 on top, is colorAt(x, y).
ImageHandle *MakeImage24(int width, int height, COLORREF (*colorAt)(int x, int y, void *context),
                         void *context);
ImageHandle *MakeSolidImage24(int width, int height, COLORREF color);
// An 8-bit palettized image: palette entry i is palette[i], pixel (x, y) is indexAt(x, y).
ImageHandle *MakeImage8(int width, int height, const COLORREF *palette, int paletteSize,
                        BYTE (*indexAt)(int x, int y, void *context), void *context);
// An image of any bit depth (1, 4, 8, 16, 24 or 32) filled with a byte pattern, with a colour
// table for the depths that have one. A negative height makes a bottom-up block of as many rows.
ImageHandle *MakePatternImage(int width, int height, int bitCount);
void FreeImage(ImageHandle *image);
// The bytes a row of a device-independent bitmap takes: its pixels padded to four bytes.
int DibRowBytes(int width, int bitCount);
// The header of a top-down, uncompressed device-independent bitmap.
BITMAPINFOHEADER TopDownDibHeader(int width, int height, int bitCount);
COLORREF ImagePixel(const ImageHandle *image, int x, int y);
// A new top-down image of the same depth holding region of source, read by the source's header.
ImageHandle *CopyRegion(const ImageHandle *source, const RECT *region);

// ---- the pixels a window shows
// A window's client area as the screen holds it, rows top-down.
struct WindowPixels {
    int width, height;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};
// The client area, read back in one copy; 0 x 0 without pixels when it cannot be copied.
WindowPixels CaptureWindow(HWND window);
