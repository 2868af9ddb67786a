/* Kelvo Preview: the host's contract with the scan-preview component.
 * Everything a host needs to load the library, fill the set-up record, hand over images
 * and hear back through the notification callback. C89 to C17 and C++98 to C++20.
 * The host guide, docs/host-guide.md, is the contract in full; "guide N" names its sections. */
#ifndef KELVO_PREVIEW_H
#define KELVO_PREVIEW_H

#include <stddef.h>
#include <windows.h>

/* The layouts below are the DLL's whatever packing the host has set before this include. The
 * packing is pushed and popped here, not in pshpack8.h and poppack.h: clang warns when an
 * included file changes the packing and leaves it changed (-Wpragma-pack). */
#pragma pack(push, 8)

#ifdef __cplusplus
extern "C" {
#endif

/* The release this header belongs to (guide 13). */
#define KELVO_RELEASE_MAJOR 1
#define KELVO_RELEASE_MINOR 1
#define KELVO_RELEASE_PATCH 0
#define KELVO_RELEASE_STRING "1.1.0"

/* Every entry of the function table, the notification callback and the two image-service
 * entries the component calls use the C calling convention (__cdecl). */
#define KELVO_CALL __cdecl

/* Mode flags, HostSetup.flags (guide 5). */
#define PF_FRAME_EDIT 0x1u
#define PF_ZOOM_TOOL 0x2u
#define PF_HIDE_FRAME 0x10u
#define PF_DISABLED 0x20u
#define PF_UNIT_MASK 0x700u
#define PF_UNIT_INCH 0x000u
#define PF_UNIT_CM 0x100u
#define PF_UNIT_PIXEL 0x200u
#define PF_FROZEN 0x1000u
#define PF_NO_RULER_MARKS 0x2000u
#define PF_INPUT_LOCKED 0x10000u
#define PF_KEYBOARD 0x20000u /* a tab stop whose keys move and size the frame (guide 16) */

/* Notification codes, the first argument of HostSetup.notify (guide 8). */
#define PN_FRAME_SET 2
#define PN_FRAME_SIZING 3
#define PN_ZOOM_CHANGED 4
#define PN_FRAME_MOVED 5
#define PN_FRAME_MOVING 6

/* Document units: 1/9600 inch, origin top-left, y downwards (guide 4). */
#define KELVO_UNITS_PER_INCH 9600

/* The interface version CheckVersion accepts (guide 7.0, 13). */
#define KELVO_VERSION_W0 0
#define KELVO_VERSION_W1 9
#define KELVO_VERSION_W2 1
#define KELVO_VERSION_W3 0

typedef struct InterfaceVersion {
    WORD w0, w1, w2, w3; /* guide 7.0: (0, 9, 1, 0) */
} InterfaceVersion;

/* The frame argument is owned by the component and valid only during the call; it is null
 * for PN_ZOOM_CHANGED. context is HostSetup.context (guide 8, 9). */
typedef int(KELVO_CALL *NotifyProc)(int code, const RECT *frame, void *context);

/* A host-owned device-independent bitmap. The pixel rows always start at byte 1088, after
 * a 256-entry colour table, whatever the bit depth (guide 6.1). */
typedef struct DibImage {
    DWORD reserved0;         /* not read */
    LONG width;              /* pixels; must agree with header.biWidth */
    DWORD reserved1;         /* not read */
    LONG height;             /* pixels; must agree with the header's height */
    DWORD reserved2[2];      /* not read */
    BITMAPINFOHEADER header; /* as StretchDIBits reads it (guide 6.1) */
    RGBQUAD colors[256];     /* always 256 entries, whatever the depth */
    BYTE bits[1];            /* the pixel rows, from byte 1088 (guide 6.1) */
} DibImage;

/* guide 6.2 */
typedef struct ImageHandle {
    DibImage *dib; /* guide 6.1 */
    DWORD flags;   /* the component clears bit 0x8 of the overlay's word before drawing it */
} ImageHandle;

typedef void(KELVO_CALL *ReleaseImageProc)(ImageHandle *image);
/* A new image holding the region (source pixels, right and bottom exclusive, row 0 on top),
 * the source itself, or null. The three trailing arguments are always 0 (guide 6.3). */
typedef ImageHandle *(KELVO_CALL *ExtractRegionProc)(ImageHandle *source, const RECT *region,
                                                     DWORD a, DWORD b, DWORD c);

/* The host's table of image functions; the component calls the 8th and the 11th entry only
 * (guide 6.3). */
typedef struct ImageService {
    void *otherEntries0[7];          /* the host's; never called */
    ReleaseImageProc ReleaseImage;   /* guide 6.3: gives back an extracted image */
    void *otherEntries1[2];          /* the host's; never called */
    ExtractRegionProc ExtractRegion; /* guide 6.3: a region as a new image */
} ImageService;

/* The set-up record passed to Create and copied whole. 112 bytes on 32-bit Windows; on
 * 64-bit Windows the same fields in the same order with 8-byte pointers and handles and
 * natural alignment, 160 bytes (guide 4, 11; offsets in the checks at the end). */
typedef struct HostSetup {
    HWND dialog;                /* guide 4: parent of the windows, holds the placeholders */
    DWORD flags;                /* guide 5: PF_* mode flags */
    INT rulerXId;               /* guide 3: placeholder of the horizontal ruler */
    INT rulerYId;               /* guide 3: placeholder of the vertical ruler */
    INT imageId;                /* guide 3: placeholder of the image window */
    ImageService *imageService; /* guide 6.3 */
    WORD maxZoom;               /* guide 4: largest zoom a click reaches */
    WORD zoom;                  /* guide 4: 1 or more; 1 fits the document */
    LONG docWidth;              /* guide 4: document units, above 0 */
    LONG docHeight;             /* guide 4: document units, above 0 */
    ImageHandle *overlayImage;  /* guide 6.4: drawn inside the frame, or null */
    ImageHandle *previewImage;  /* guide 6.4: the whole document, or null */
    RECT frame;                 /* guide 4: document units */
    NotifyProc notify;          /* guide 8 */
    HCURSOR zoomCursor;         /* guide 4: used as given, also when null */
    HCURSOR arrowCursor;        /* guide 4: null for IDC_ARROW */
    HCURSOR newFrameCursor;     /* guide 4: null for IDC_CROSS */
    DWORD reserved[4];          /* guide 4: never read */
    HCURSOR moveCursor;         /* guide 4: null for IDC_SIZEALL */
    COLORREF backColor;         /* guide 4: around the image */
    COLORREF disabledBackColor; /* guide 4: the whole window under PF_DISABLED */
    void *context;              /* guide 8: the notification's third argument */
    DWORD unitDpi;              /* guide 4: resolution of PF_UNIT_PIXEL */
} HostSetup;

/* The fourteen entry points, called by position (guide 7.n for slot n). */
typedef struct FunctionTable {
    BOOL(KELVO_CALL *CheckVersion)(const InterfaceVersion *version);            /* guide 7.0 */
    BOOL(KELVO_CALL *Create)(const HostSetup *setup);                           /* guide 7.1 */
    int(KELVO_CALL *Destroy)(int unused);                                       /* guide 7.2 */
    void(KELVO_CALL *Reserved)(void);                                           /* guide 7.3 */
    void(KELVO_CALL *SetFlags)(DWORD flags);                                    /* guide 7.4 */
    void(KELVO_CALL *SetImages)(ImageHandle *preview, ImageHandle *overlay);    /* guide 7.5 */
    RECT *(KELVO_CALL *GetFrameRect)(RECT *out);                                /* guide 7.6 */
    void(KELVO_CALL *SetFrame)(const RECT *frame);                              /* guide 7.7 */
    SIZE *(KELVO_CALL *GetImageSize)(SIZE *out);                                /* guide 7.8 */
    int(KELVO_CALL *SetDocument)(const SIZE *size, const RECT *frame);          /* guide 7.9 */
    void(KELVO_CALL *SetMinFrameSize)(double widthInches, double heightInches); /* guide 7.10 */
    void(KELVO_CALL *Enable)(BOOL enable);                                      /* guide 7.11 */
    void(KELVO_CALL *SetUnitDpi)(DWORD dpi);                                    /* guide 7.12 */
    void(KELVO_CALL *Show)(int command);                                        /* guide 7.13 */
} FunctionTable;

/* The one exported function: fills the table and returns it (valid while loaded; guide 2). */
typedef FunctionTable *(KELVO_CALL *GetFunctionTableProc)(void);
#define KELVO_EXPORT_NAME "Kelvo_GetFunctionTable"

/* Compile-time checks of the layouts. Where the language has no static assertion, a file-scope
 * array typedef of size -1 stops the compilation instead. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define KELVO_STATIC_ASSERT(condition, message) static_assert(condition, message)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define KELVO_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#else
#define KELVO_ASSERT_JOIN2(a, b) a##b
#define KELVO_ASSERT_JOIN(a, b) KELVO_ASSERT_JOIN2(a, b)
#define KELVO_STATIC_ASSERT(condition, message)                                                    \
    typedef char KELVO_ASSERT_JOIN(kelvo_static_assert_, __LINE__)[(condition) ? 1 : -1]
#endif

KELVO_STATIC_ASSERT(sizeof(InterfaceVersion) == 8, "InterfaceVersion is 8 bytes");
KELVO_STATIC_ASSERT(offsetof(InterfaceVersion, w3) == 6, "InterfaceVersion.w3 at 6");
KELVO_STATIC_ASSERT(offsetof(DibImage, width) == 4, "DibImage.width at 4");
KELVO_STATIC_ASSERT(offsetof(DibImage, height) == 12, "DibImage.height at 12");
KELVO_STATIC_ASSERT(offsetof(DibImage, header) == 24, "DibImage.info at 24");
KELVO_STATIC_ASSERT(offsetof(DibImage, colors) == 64, "colour table after the 40-byte header");
KELVO_STATIC_ASSERT(offsetof(DibImage, bits) == 1088, "DibImage.bits at 1088");
KELVO_STATIC_ASSERT(sizeof(RECT) == 16, "RECT is four 32-bit integers");
KELVO_STATIC_ASSERT(sizeof(SIZE) == 8, "SIZE is two 32-bit integers");

#if defined(_WIN64)
KELVO_STATIC_ASSERT(offsetof(ImageHandle, flags) == 8, "ImageHandle.flags at 8");
KELVO_STATIC_ASSERT(offsetof(ImageService, ReleaseImage) == 56, "ReleaseImage: 8th pointer");
KELVO_STATIC_ASSERT(offsetof(ImageService, ExtractRegion) == 80, "ExtractRegion: 11th pointer");
KELVO_STATIC_ASSERT(offsetof(HostSetup, flags) == 8, "flags");
KELVO_STATIC_ASSERT(offsetof(HostSetup, rulerXId) == 12, "rulerXId");
KELVO_STATIC_ASSERT(offsetof(HostSetup, rulerYId) == 16, "rulerYId");
KELVO_STATIC_ASSERT(offsetof(HostSetup, imageId) == 20, "imageId");
KELVO_STATIC_ASSERT(offsetof(HostSetup, imageService) == 24, "imageService");
KELVO_STATIC_ASSERT(offsetof(HostSetup, maxZoom) == 32, "maxZoom");
KELVO_STATIC_ASSERT(offsetof(HostSetup, zoom) == 34, "zoom");
KELVO_STATIC_ASSERT(offsetof(HostSetup, docWidth) == 36, "docWidth");
KELVO_STATIC_ASSERT(offsetof(HostSetup, docHeight) == 40, "docHeight");
KELVO_STATIC_ASSERT(offsetof(HostSetup, overlayImage) == 48, "overlayImage");
KELVO_STATIC_ASSERT(offsetof(HostSetup, previewImage) == 56, "previewImage");
KELVO_STATIC_ASSERT(offsetof(HostSetup, frame) == 64, "frame");
KELVO_STATIC_ASSERT(offsetof(HostSetup, notify) == 80, "notify");
KELVO_STATIC_ASSERT(offsetof(HostSetup, zoomCursor) == 88, "zoomCursor");
KELVO_STATIC_ASSERT(offsetof(HostSetup, arrowCursor) == 96, "arrowCursor");
KELVO_STATIC_ASSERT(offsetof(HostSetup, newFrameCursor) == 104, "newFrameCursor");
KELVO_STATIC_ASSERT(offsetof(HostSetup, reserved) == 112, "reserved");
KELVO_STATIC_ASSERT(offsetof(HostSetup, moveCursor) == 128, "moveCursor");
KELVO_STATIC_ASSERT(offsetof(HostSetup, backColor) == 136, "backColor");
KELVO_STATIC_ASSERT(offsetof(HostSetup, disabledBackColor) == 140, "disabledBackColor");
KELVO_STATIC_ASSERT(offsetof(HostSetup, context) == 144, "context");
KELVO_STATIC_ASSERT(offsetof(HostSetup, unitDpi) == 152, "unitDpi");
KELVO_STATIC_ASSERT(sizeof(HostSetup) == 160, "HostSetup is 160 bytes on 64-bit Windows");
KELVO_STATIC_ASSERT(sizeof(FunctionTable) == 14 * 8, "fourteen entry points");
#else
KELVO_STATIC_ASSERT(offsetof(ImageHandle, flags) == 4, "ImageHandle.flags at 4");
KELVO_STATIC_ASSERT(offsetof(ImageService, ReleaseImage) == 28, "ReleaseImage at 28");
KELVO_STATIC_ASSERT(offsetof(ImageService, ExtractRegion) == 40, "ExtractRegion at 40");
KELVO_STATIC_ASSERT(offsetof(HostSetup, flags) == 4, "flags");
KELVO_STATIC_ASSERT(offsetof(HostSetup, rulerXId) == 8, "rulerXId");
KELVO_STATIC_ASSERT(offsetof(HostSetup, rulerYId) == 12, "rulerYId");
KELVO_STATIC_ASSERT(offsetof(HostSetup, imageId) == 16, "imageId");
KELVO_STATIC_ASSERT(offsetof(HostSetup, imageService) == 20, "imageService");
KELVO_STATIC_ASSERT(offsetof(HostSetup, maxZoom) == 24, "maxZoom");
KELVO_STATIC_ASSERT(offsetof(HostSetup, zoom) == 26, "zoom");
KELVO_STATIC_ASSERT(offsetof(HostSetup, docWidth) == 28, "docWidth");
KELVO_STATIC_ASSERT(offsetof(HostSetup, docHeight) == 32, "docHeight");
KELVO_STATIC_ASSERT(offsetof(HostSetup, overlayImage) == 36, "overlayImage");
KELVO_STATIC_ASSERT(offsetof(HostSetup, previewImage) == 40, "previewImage");
KELVO_STATIC_ASSERT(offsetof(HostSetup, frame) == 44, "frame");
KELVO_STATIC_ASSERT(offsetof(HostSetup, notify) == 60, "notify");
KELVO_STATIC_ASSERT(offsetof(HostSetup, zoomCursor) == 64, "zoomCursor");
KELVO_STATIC_ASSERT(offsetof(HostSetup, arrowCursor) == 68, "arrowCursor");
KELVO_STATIC_ASSERT(offsetof(HostSetup, newFrameCursor) == 72, "newFrameCursor");
KELVO_STATIC_ASSERT(offsetof(HostSetup, reserved) == 76, "reserved");
KELVO_STATIC_ASSERT(offsetof(HostSetup, moveCursor) == 92, "moveCursor");
KELVO_STATIC_ASSERT(offsetof(HostSetup, backColor) == 96, "backColor");
KELVO_STATIC_ASSERT(offsetof(HostSetup, disabledBackColor) == 100, "disabledBackColor");
KELVO_STATIC_ASSERT(offsetof(HostSetup, context) == 104, "context");
KELVO_STATIC_ASSERT(offsetof(HostSetup, unitDpi) == 108, "unitDpi");
KELVO_STATIC_ASSERT(sizeof(HostSetup) == 112, "HostSetup is 112 bytes");
KELVO_STATIC_ASSERT(sizeof(FunctionTable) == 14 * 4, "fourteen entry points");
#endif

#ifdef __cplusplus
}
#endif

#pragma pack(pop)

#endif /* KELVO_PREVIEW_H */
