// The host's recording image service and notification callback.
#include <cstdlib>

#include "kelvo_recording.h"

// Plays the host's side of the component's callbacks and keeps a log of them. ExtractRegion checks
// a request, lets the current mode choose the answer and logs both; ReleaseImage logs and frees
// what comes back, and gOutstanding balances the two. RecordNotification logs a notification, runs
// the optional hook and returns the preset result. All state is global and lasts from one test to
// the next unless reset.
static std::vector<ServiceCall> gServiceCalls;
static ServiceMode gServiceMode = SERVICE_EXTRACT;
static int gOutstanding = 0;

// Right and bottom are exclusive, so they may equal the image's size: at width 100, left 99 with
// right 100 passes and right 101 fails.
bool RegionInsideImage(const ImageHandle *source, const RECT *region)
{
    const DibImage *dib = source ? source->dib : NULL;
    return dib && 0 <= region->left && region->left < region->right &&
           region->right <= dib->width && 0 <= region->top && region->top < region->bottom &&
           region->bottom <= dib->height;
}

static ImageHandle *Answer(ImageHandle *source, const RECT *region)
{
    switch (gServiceMode) {
    case SERVICE_RETURN_NULL: return NULL;
    // Not counted as outstanding, because no new image is made.
    case SERVICE_RETURN_SOURCE: return source;
    case SERVICE_WRONG_SIZE: {
        // Wider by 13 pixels and half as high, taken from the region's corner.
        RECT other = {region->left, region->top, region->right + 13,
                      region->top + (region->bottom - region->top) / 2 + 1};
        gOutstanding++;
        return CopyRegion(source, &other);
    }
    case SERVICE_NO_BLOCK: gOutstanding++; return (ImageHandle *)calloc(1, sizeof(ImageHandle));
    default: gOutstanding++; return CopyRegion(source, region);
    }
}

static ImageHandle *KELVO_CALL ExtractRegion(ImageHandle *source, const RECT *region, DWORD a,
                                             DWORD b, DWORD c)
{
    ServiceCall call = {true, source, *region, {a, b, c}, NULL};
    if (RegionInsideImage(source, region))
        call.result = Answer(source, region);
    // Logged after the answer is known, so the entry carries the result, null for a refused
    // region.
    gServiceCalls.push_back(call);
    return call.result;
}

static void KELVO_CALL ReleaseImage(ImageHandle *image)
{
    ServiceCall call = {false, image, {0, 0, 0, 0}, {0, 0, 0}, NULL};
    gServiceCalls.push_back(call);
    FreeImage(image);
    gOutstanding--;
}

ImageService *RecordingImageService()
{
    static ImageService service;
    // The static table starts zeroed, so the entries not set here are null.
    service.ReleaseImage = ReleaseImage;
    service.ExtractRegion = ExtractRegion;
    return &service;
}

void SetServiceMode(ServiceMode mode) { gServiceMode = mode; }
std::vector<ServiceCall> &ServiceCalls() { return gServiceCalls; }
int OutstandingImages() { return gOutstanding; }

static std::vector<Notification> gNotifications;
static void (*gNotificationHook)(int, const RECT *) = NULL;
static int gNotificationResult = 0;

int KELVO_CALL RecordNotification(int code, const RECT *frame, void *context)
{
    Notification n = {code, frame != NULL, {0, 0, 0, 0}, context};
    if (frame)
        n.frame = *frame;
    // Logged before the hook runs, so the hook finds its own notification last in the list.
    gNotifications.push_back(n);
    if (gNotificationHook)
        gNotificationHook(code, frame);
    // Read after the hook, which can therefore still choose the result of this very notification.
    return gNotificationResult;
}

std::vector<Notification> &Notifications() { return gNotifications; }
void SetNotificationHook(void (*hook)(int, const RECT *)) { gNotificationHook = hook; }
void SetNotificationResult(int result) { gNotificationResult = result; }
