// The host's recording image service and notification callback.
#include "kelvo_recording.h"

static std::vector<ServiceCall> gServiceCalls;
static ServiceMode gServiceMode = SERVICE_EXTRACT;
static int gOutstanding = 0;

static ImageHandle *KELVO_CALL ExtractRegion(ImageHandle *source, const RECT *region, DWORD a,
                                             DWORD b, DWORD c)
{
    ServiceCall call = {true, source, *region, {a, b, c}, NULL};
    if (gServiceMode == SERVICE_RETURN_SOURCE) {
        call.result = source;
    } else if (gServiceMode == SERVICE_EXTRACT) {
        call.result = CopyRegion(source, region);
        gOutstanding++;
    }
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
    gNotifications.push_back(n);
    if (gNotificationHook)
        gNotificationHook(code, frame);
    return gNotificationResult;
}

std::vector<Notification> &Notifications() { return gNotifications; }
void SetNotificationHook(void (*hook)(int, const RECT *)) { gNotificationHook = hook; }
void SetNotificationResult(int result) { gNotificationResult = result; }
