// The lines of the trace switch: what the host called with, what the component told it, and
// why it refused or changed an input, for DebugView or a debugger on the host's process.
#include "interface/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "geometry/geometry.h"

// Formats what passes between host and component into single lines for OutputDebugStringA. Apart
// from ReadTraceSwitch, which sets gPreview.tracing, the functions only read component state; they
// do not test the switch themselves, so the call sites ask Tracing() first. Each message ends in
// TraceLine, which adds the prefix and the newline. Several messages compare the host's input with
// gPreview as it stands at that moment, so it matters whether a call comes before or after the
// step it reports on.
static const char TRACE_PREFIX[] = "kelvo_preview: ";
static const char TRACE_VARIABLE[] = "KELVO_PREVIEW_TRACE";

void ReadTraceSwitch()
{
    char value[4];
    // The result is the length without the terminator when the value fits, the size needed when it
    // does not, and 0 when the variable is unset. Testing for exactly 1 first means value is read
    // only when it was filled; "1" turns tracing on, "10" leaves it off.
    DWORD length = GetEnvironmentVariableA(TRACE_VARIABLE, value, sizeof value);
    gPreview.tracing = length == 1 && value[0] == '1';
}

void TraceLine(const char *format, ...)
{
    char line[512];
    const size_t prefix = sizeof TRACE_PREFIX - 1;
    memcpy(line, TRACE_PREFIX, prefix);
    va_list args;
    va_start(args, format);
    // The size passed leaves one byte beyond the terminator, so that the newline can be added.
    // With the 15-character prefix that is 496 bytes, or 495 characters of text.
    int written = vsnprintf(line + prefix, sizeof line - prefix - 1, format, args);
    va_end(args);
    // A line cut at the buffer still ends with its newline.
    size_t end = prefix;
    // vsnprintf returns the length the whole text would have had, so it is capped before it serves
    // as an index: 600 becomes 495, the newline lands at 510 and the terminator at 511, the last
    // byte. After a formatting error, which gives a negative result, only the prefix and newline
    // go out.
    if (written > 0)
        end +=
            (size_t)written < sizeof line - prefix - 2 ? (size_t)written : sizeof line - prefix - 2;
    line[end] = '\n';
    line[end + 1] = '\0';
    OutputDebugStringA(line);
}

void TraceCheckVersion(const InterfaceVersion *v, BOOL accepted)
{
    TraceLine("CheckVersion(%u.%u.%u.%u) = %d", v->w0, v->w1, v->w2, v->w3, accepted);
    if (!accepted)
        TraceLine("CheckVersion refused: this DLL takes interface version %d.%d.%d.%d only",
                  KELVO_VERSION_W0, KELVO_VERSION_W1, KELVO_VERSION_W2, KELVO_VERSION_W3);
}

void TraceCreate(const HostSetup *s)
{
    TraceLine("Create(dialog %p, flags 0x%lx, placeholders %d %d %d, zoom %u of %u, document "
              "%ld x %ld, frame (%ld, %ld, %ld, %ld), preview %p, overlay %p, service %p, notify "
              "%p, unitDpi %lu)",
              (void *)s->dialog, (unsigned long)s->flags, s->rulerXId, s->rulerYId, s->imageId,
              s->zoom, s->maxZoom, (long)s->docWidth, (long)s->docHeight, (long)s->frame.left,
              (long)s->frame.top, (long)s->frame.right, (long)s->frame.bottom,
              (const void *)s->previewImage, (const void *)s->overlayImage,
              (const void *)s->imageService, (void *)s->notify, (unsigned long)s->unitDpi);
    if (s->docWidth <= 0 || s->docHeight <= 0)
        TraceLine("Create: the document extent %ld x %ld is not above 0: nothing is shown",
                  (long)s->docWidth, (long)s->docHeight);
    if (s->zoom == 0)
        TraceLine("Create: zoom 0 is taken as 1");
}

static const char *PlaceholderUse(int id, const HostSetup *s)
{
    // Tested in the order Create builds the windows, so if two placeholders share an id, the one
    // built first is named.
    if (id == s->imageId)
        return "image window";
    return id == s->rulerXId ? "horizontal ruler" : "vertical ruler";
}

// Create stops at the first window it cannot make: the image window, then the two rulers.
static int FailedPlaceholder(const HostSetup *s)
{
    // The window handles show how far Create got. This relies on CreateComponent clearing handles
    // left from an earlier run before it starts.
    if (!gPreview.imageWnd)
        return s->imageId;
    return gPreview.rulerXWnd ? s->rulerYId : s->rulerXId;
}

void TraceDestroy(int unused)
{
    TraceLine("Destroy(%d)", unused);
    if (gPreview.creating)
        TraceLine("Destroy refused: called from inside Create, from the host's callback");
}

void TraceCreateResult(const HostSetup *given, BOOL created)
{
    if (created) {
        TraceFrameCorrection(&given->frame);
        return;
    }
    // Taken before the calls below, which can overwrite the thread's last error.
    DWORD error = GetLastError();
    // Still set after the refused call: the Create it came from goes on.
    if (gPreview.creating) {
        TraceLine("Create refused: called from inside Create, from the host's callback");
        return;
    }
    // Tested before the placeholder, because GetDlgItem also fails on a dialog that is gone and
    // the message would then blame the id.
    if (!IsWindow(given->dialog)) {
        TraceLine("Create refused: the dialog %p is not a window", (void *)given->dialog);
        return;
    }
    int id = FailedPlaceholder(given);
    // CreateComponent returns the same FALSE for a missing placeholder and for a window that could
    // not be made, so the lookup is repeated here to tell them apart.
    if (!GetDlgItem(given->dialog, id))
        TraceLine("Create refused: the dialog has no placeholder with id %d (the %s)", id,
                  PlaceholderUse(id, given));
    else
        TraceLine("Create refused: the %s over placeholder %d could not be created (error %lu)",
                  PlaceholderUse(id, given), id, (unsigned long)error);
}

// What makes an image show wrongly or not at all, against the size the view wants of it.
static void TraceImageProblems(const char *which, const ImageHandle *image, LONG wantW, LONG wantH)
{
    if (!image)
        return;
    const DibImage *dib = image->dib;
    if (!dib) {
        TraceLine("SetImages: the %s handle has no DibImage: it shows as no image", which);
        return;
    }
    // A top-down bitmap has a negative biHeight, so magnitudes are compared: a header height of
    // -300 agrees with a height of 300.
    LONG headerH = dib->header.biHeight < 0 ? -dib->header.biHeight : dib->header.biHeight;
    if (dib->width != dib->header.biWidth || dib->height != headerH)
        TraceLine("SetImages: the %s's DibImage says %ld x %ld but its header %ld x %ld: "
                  "regions follow the one, drawing the other",
                  which, (long)dib->width, (long)dib->height, (long)dib->header.biWidth,
                  (long)dib->header.biHeight);
    if (dib->width != wantW || dib->height != wantH)
        TraceLine("SetImages: the %s is %ld x %ld, the view needs %ld x %ld", which,
                  (long)dib->width, (long)dib->height, (long)wantW, (long)wantH);
}

void TraceImages(const ImageHandle *preview, const ImageHandle *overlay)
{
    TraceLine("SetImages(preview %p, overlay %p)", (const void *)preview, (const void *)overlay);
    TraceImageProblems("preview", preview, ImageExtentWidth(), ImageExtentHeight());
    // The overlay is measured against the frame in window pixels: edges at 40 and 240 ask for a
    // width of 200.
    const RECT &f = gPreview.frameWndRect;
    TraceImageProblems("overlay", overlay, f.right - f.left, f.bottom - f.top);
    // The negation of the condition under which SetImages stores the overlay and repaints; the two
    // must change together.
    if (!overlay && !(gPreview.setup.flags & PF_HIDE_FRAME))
        TraceLine("SetImages: no overlay and PF_HIDE_FRAME clear: nothing is repainted, a new "
                  "preview shows at the next repaint");
}

void TraceRect(const char *call, const RECT *r)
{
    // The text in call runs right up to the bracket, so one format serves both a call,
    // "SetFrame(...)", and a result, "GetFrameRect() = (...)".
    TraceLine("%s(%ld, %ld, %ld, %ld)", call, (long)r->left, (long)r->top, (long)r->right,
              (long)r->bottom);
}

void TraceFrameCorrection(const RECT *given)
{
    const RECT &f = gPreview.setup.frame;
    // Means something only once the frame has been stored and placed; a frame that was kept as
    // given produces no line.
    if (EqualRect(given, &f))
        return;
    TraceLine("frame (%ld, %ld, %ld, %ld) passes the document's %ld x %ld: pulled back to "
              "(%ld, %ld, %ld, %ld)",
              (long)given->left, (long)given->top, (long)given->right, (long)given->bottom,
              (long)gPreview.setup.docWidth, (long)gPreview.setup.docHeight, (long)f.left,
              (long)f.top, (long)f.right, (long)f.bottom);
}

void TraceDocument(const SIZE *size, const RECT *frame)
{
    if (frame)
        TraceLine("SetDocument(%ld x %ld, frame (%ld, %ld, %ld, %ld))", (long)size->cx,
                  (long)size->cy, (long)frame->left, (long)frame->top, (long)frame->right,
                  (long)frame->bottom);
    else
        TraceLine("SetDocument(%ld x %ld, whole document)", (long)size->cx, (long)size->cy);
    if (size->cx <= 0 || size->cy <= 0)
        TraceLine("SetDocument: the document extent %ld x %ld is not above 0: nothing is shown",
                  (long)size->cx, (long)size->cy);
}

static const char *NotificationName(int code)
{
    switch (code) {
    case PN_FRAME_SET: return "PN_FRAME_SET";
    case PN_FRAME_SIZING: return "PN_FRAME_SIZING";
    case PN_ZOOM_CHANGED: return "PN_ZOOM_CHANGED";
    case PN_FRAME_MOVED: return "PN_FRAME_MOVED";
    case PN_FRAME_MOVING: return "PN_FRAME_MOVING";
    }
    // An unlisted code still yields a printable string, since the result goes straight to %s.
    return "?";
}

void TraceNotification(int code, const RECT *frame)
{
    // The same test NotifyHost makes after this call, so a notification that nobody receives is
    // still traced and marked as such.
    const char *to = gPreview.setup.notify ? "" : ", not sent: the host gave no callback";
    if (frame)
        TraceLine("notify %s (%ld, %ld, %ld, %ld)%s", NotificationName(code), (long)frame->left,
                  (long)frame->top, (long)frame->right, (long)frame->bottom, to);
    else
        TraceLine("notify %s%s", NotificationName(code), to);
}

void TraceRegionRefused(const ImageHandle *image, const RECT *region, bool noService)
{
    // Handles are compared by address alone: one handle given for both images is reported as the
    // preview, and one that is not the current preview as the overlay.
    const char *which = image == gPreview.setup.previewImage ? "preview" : "overlay";
    TraceLine("paint: %s region (%ld, %ld, %ld, %ld) not drawn: %s", which, (long)region->left,
              (long)region->top, (long)region->right, (long)region->bottom,
              noService ? "the host gave no image service" : "ExtractRegion returned null");
}
