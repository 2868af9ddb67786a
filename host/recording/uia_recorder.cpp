// Records the UI Automation functions the component looks up at run time: each recording
// function notes its call and forwards to the system's function it stands for.
#include <cstring>

#include <windows.h>

#include <oleauto.h>

#include "kelvo_recording.h"

// Stands between the component and four UI Automation functions. UiaRecordingProc receives each
// name the component looks up with the system's address, stores that address and hands out a
// recording function instead. When called, the recording function adds a UiaCall to the shared
// list and forwards the unchanged arguments through the stored pointer. The pointers are therefore
// set before any recording function can be reached.
static std::vector<UiaCall> gUiaCalls;

typedef LRESULT(WINAPI *ReturnProviderProc)(HWND, WPARAM, LPARAM, void *);
typedef HRESULT(WINAPI *PropertyChangedProc)(void *, int, VARIANT, VARIANT);
typedef HRESULT(WINAPI *EventProc)(void *, int);
typedef HRESULT(WINAPI *DisconnectProc)(void *);

static ReturnProviderProc gReturnProvider;
static PropertyChangedProc gPropertyChanged;
static EventProc gEvent;
static DisconnectProc gDisconnect;

// The returned reference holds only until the next entry is added, so callers complete the entry
// before they forward the call.
static UiaCall &Note(const char *name, void *provider, long id)
{
    UiaCall call;
    call.name = name;
    call.window = NULL;
    call.provider = provider;
    call.id = id;
    gUiaCalls.push_back(call);
    return gUiaCalls.back();
}

static LRESULT WINAPI RecordReturnProvider(HWND w, WPARAM wp, LPARAM lp, void *provider)
{
    // The object id is the low 32 bits of lParam, read as signed: 0xFFFFFFE7 becomes -25 even if a
    // 64-bit lParam has a zero upper half.
    Note("UiaReturnRawElementProvider", provider, (LONG)(DWORD)lp).window = w;
    return gReturnProvider(w, wp, lp, provider);
}

static HRESULT WINAPI RecordPropertyChanged(void *provider, int id, VARIANT old, VARIANT now)
{
    UiaCall &call = Note("UiaRaiseAutomationPropertyChangedEvent", provider, id);
    // A null BSTR stands for an empty string and can't be assigned from, so text simply stays
    // empty.
    if (now.vt == VT_BSTR && now.bstrVal)
        call.text = now.bstrVal;
    if (now.vt == (VT_ARRAY | VT_R8) && now.parray) {
        double *data = NULL;
        // The element count of the first dimension; the values are read as a one-dimensional
        // array.
        LONG count = (LONG)now.parray->rgsabound[0].cElements;
        // Access locks the array until the matching unaccess call. The numbers are copied in
        // between, and if access fails they stay empty while the call is still forwarded.
        if (SUCCEEDED(SafeArrayAccessData(now.parray, (void **)&data))) {
            call.numbers.assign(data, data + count);
            SafeArrayUnaccessData(now.parray);
        }
    }
    return gPropertyChanged(provider, id, old, now);
}

static HRESULT WINAPI RecordEvent(void *provider, int id)
{
    Note("UiaRaiseAutomationEvent", provider, id);
    return gEvent(provider, id);
}

static HRESULT WINAPI RecordDisconnect(void *provider)
{
    Note("UiaDisconnectProvider", provider, 0);
    return gDisconnect(provider);
}

// A null address goes back as null, so the component sees a function the system lacks as absent
// and no recording function forwards to nothing.
FARPROC UiaRecordingProc(const char *name, FARPROC system)
{
    // Lookups by ordinal pass a number where the name would be.
    if (!system || (UINT_PTR)name <= 0xFFFF)
        return system;
    if (strcmp(name, "UiaReturnRawElementProvider") == 0) {
        gReturnProvider = (ReturnProviderProc)(void *)system;
        return (FARPROC)(void *)RecordReturnProvider;
    }
    if (strcmp(name, "UiaRaiseAutomationPropertyChangedEvent") == 0) {
        gPropertyChanged = (PropertyChangedProc)(void *)system;
        return (FARPROC)(void *)RecordPropertyChanged;
    }
    if (strcmp(name, "UiaRaiseAutomationEvent") == 0) {
        gEvent = (EventProc)(void *)system;
        return (FARPROC)(void *)RecordEvent;
    }
    if (strcmp(name, "UiaDisconnectProvider") == 0) {
        gDisconnect = (DisconnectProc)(void *)system;
        return (FARPROC)(void *)RecordDisconnect;
    }
    return system;
}

std::vector<UiaCall> &UiaCalls() { return gUiaCalls; }

std::vector<UiaCall> UiaCallsNamed(const char *name)
{
    std::vector<UiaCall> out;
    for (const UiaCall &c : gUiaCalls)
        if (c.name == name)
            out.push_back(c);
    return out;
}
