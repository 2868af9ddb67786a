// The host's instrumentation, for the tests and the benchmark: a recording image service and
// notification callback, and a recorder of the USER32 and GDI32 calls the component makes.
#pragma once

#include <string>
#include <vector>

#include "kelvo_host.h"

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
// The UI Automation calls the component makes through the functions it looks up by name: the
// providers it answers WM_GETOBJECT with, the events it raises and the providers it disconnects.
struct UiaCall {
    std::string name;
    HWND window;                 // UiaReturnRawElementProvider
    void *provider;              // the component's IRawElementProviderSimple
    long id;                     // object id, property id or event id
    std::wstring text;           // a property's new string value
    std::vector<double> numbers; // a property's new array of doubles
};
std::vector<UiaCall> &UiaCalls();
std::vector<UiaCall> UiaCallsNamed(const char *name);
// The function to hand the component for a name it looks up: a recording one for the UI
// Automation functions above, forwarding to system; system itself for every other name.
FARPROC UiaRecordingProc(const char *name, FARPROC system);
// Makes the component's GetCursorPos answer this screen point until cleared.
void SetFakeCursorPos(int x, int y);
void ClearFakeCursorPos();
// Makes the component see its dialog at this resolution (GetDpiForWindow), 0 for the system's.
void SetFakeDialogDpi(UINT dpi);
