// A host of the preview component for the tests and the demo: loading the library, a dialog
// with the three placeholders, images in the component's layout, a recording image service and
// notification callback, and a recorder of the USER32 and GDI32 calls the component makes.
#pragma once

#include <string>
#include <vector>

#include "kelvo_preview.h"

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
// The header of a top-down, uncompressed device-independent bitmap.
BITMAPINFOHEADER TopDownDibHeader(int width, int height, int bitCount);
COLORREF ImagePixel(const ImageHandle *image, int x, int y);
// A new top-down image of the same depth holding region of source, read by the source's header.
ImageHandle *CopyRegion(const ImageHandle *source, const RECT *region);

// ---- the recording image service
// The service copies the region, or misbehaves: it returns null, the source itself, an image
// of another size than the region's, or a handle without a block. A region that is empty, or
// not inside the source's width and height, or asked of a handle without a block, is recorded
// and answered with null whatever the mode.
enum ServiceMode {
    SERVICE_EXTRACT,
    SERVICE_RETURN_NULL,
    SERVICE_RETURN_SOURCE,
    SERVICE_WRONG_SIZE,
    SERVICE_NO_BLOCK
};
struct ServiceCall {
    bool extract;       // ExtractRegion, else ReleaseImage
    ImageHandle *image; // the source, or the image given back
    RECT region;
    DWORD trailing[3];
    ImageHandle *result;
};
ImageService *RecordingImageService();
void SetServiceMode(ServiceMode mode);
std::vector<ServiceCall> &ServiceCalls();
// Images extracted and not yet given back.
int OutstandingImages();
// Whether region is non-empty and inside source's width and height fields.
bool RegionInsideImage(const ImageHandle *source, const RECT *region);

// ---- the recording notification callback
struct Notification {
    int code;
    bool hasFrame;
    RECT frame;
    void *context;
};
int KELVO_CALL RecordNotification(int code, const RECT *frame, void *context);
std::vector<Notification> &Notifications();
// Called inside every recorded notification, after it is recorded, if set.
void SetNotificationHook(void (*hook)(int code, const RECT *frame));
void SetNotificationResult(int result);

// ---- the recorder of the component's USER32 and GDI32 calls, by import-table patching
struct ApiCall {
    std::string name;
    HWND window;
    UINT_PTR a, b; // first two integer arguments after the window, as the call has them
    bool hasRect;
    RECT rect;
    int x, y;
    std::string text;
};
// Patches the component's own imports; only calls made through them are seen.
bool InstallApiRecorder(HMODULE component);
void RemoveApiRecorder();
std::vector<ApiCall> &ApiCalls();
std::vector<ApiCall> ApiCallsNamed(const char *name);
void ClearApiCalls();
// GDI objects and device contexts the component created and has not deleted or released.
int LiveGdiObjects();
int LiveDeviceContexts();
// Makes the component's GetCursorPos answer this screen point until cleared.
void SetFakeCursorPos(int x, int y);
void ClearFakeCursorPos();
