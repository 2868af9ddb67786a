// uiautomationcore.dll and oleaut32.dll, loaded from the system folder when an assistive
// program first asks for the component's providers, and their functions looked up by name.
#include "accessibility/uia_runtime.h"

#include "state/preview_state.h"

typedef LRESULT(WINAPI *ReturnProviderProc)(HWND, WPARAM, LPARAM, IRawElementProviderSimple *);
typedef HRESULT(WINAPI *HostProviderProc)(HWND, IRawElementProviderSimple **);
typedef HRESULT(WINAPI *PropertyChangedProc)(IRawElementProviderSimple *, PROPERTYID, VARIANT,
                                             VARIANT);
typedef HRESULT(WINAPI *EventProc)(IRawElementProviderSimple *, EVENTID);
typedef HRESULT(WINAPI *DisconnectProc)(IRawElementProviderSimple *);
typedef BSTR(WINAPI *AllocStringProc)(const OLECHAR *);
typedef void(WINAPI *FreeStringProc)(BSTR);
typedef SAFEARRAY *(WINAPI *CreateVectorProc)(VARTYPE, LONG, ULONG);
typedef HRESULT(WINAPI *AccessDataProc)(SAFEARRAY *, void **);
typedef HRESULT(WINAPI *ArrayProc)(SAFEARRAY *);

// A library of the system folder only: one of the same name beside the host is not taken.
static HMODULE LoadSystemLibrary(const char *name)
{
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 1 + lstrlenA(name) >= MAX_PATH)
        return NULL;
    path[length] = '\\';
    lstrcpyA(path + length + 1, name);
    return LoadLibraryA(path);
}

// Both stay loaded for the life of the process: the automation core may still hold threads
// and references when the component's windows go.
bool LoadUiaRuntime()
{
    if (!gPreview.uiaCoreModule)
        gPreview.uiaCoreModule = LoadSystemLibrary("uiautomationcore.dll");
    if (!gPreview.oleAutModule)
        gPreview.oleAutModule = LoadSystemLibrary("oleaut32.dll");
    return gPreview.uiaCoreModule && gPreview.oleAutModule;
}

static FARPROC CoreProc(const char *name)
{
    return gPreview.uiaCoreModule ? GetProcAddress(gPreview.uiaCoreModule, name) : NULL;
}

static FARPROC OleAutProc(const char *name)
{
    return gPreview.oleAutModule ? GetProcAddress(gPreview.oleAutModule, name) : NULL;
}

LRESULT UiaAnswer(HWND window, WPARAM wParam, LPARAM lParam, IRawElementProviderSimple *provider)
{
    ReturnProviderProc answer = (ReturnProviderProc)(void *)CoreProc("UiaReturnRawElementProvider");
    return answer ? answer(window, wParam, lParam, provider) : 0;
}

HRESULT UiaHostProvider(HWND window, IRawElementProviderSimple **provider)
{
    *provider = NULL;
    HostProviderProc host = (HostProviderProc)(void *)CoreProc("UiaHostProviderFromHwnd");
    return host ? host(window, provider) : E_NOTIMPL;
}

// The old value is not kept: clients take the new one, and an empty old value is allowed.
void UiaPropertyChanged(IRawElementProviderSimple *provider, PROPERTYID property, VARIANT value)
{
    PropertyChangedProc raise =
        (PropertyChangedProc)(void *)CoreProc("UiaRaiseAutomationPropertyChangedEvent");
    VARIANT old;
    old.vt = VT_EMPTY;
    if (raise)
        raise(provider, property, old, value);
}

void UiaEvent(IRawElementProviderSimple *provider, EVENTID event)
{
    EventProc raise = (EventProc)(void *)CoreProc("UiaRaiseAutomationEvent");
    if (raise)
        raise(provider, event);
}

void UiaDisconnect(IRawElementProviderSimple *provider)
{
    DisconnectProc disconnect = (DisconnectProc)(void *)CoreProc("UiaDisconnectProvider");
    if (disconnect)
        disconnect(provider);
}

BSTR NewBstr(const WCHAR *text)
{
    AllocStringProc alloc = (AllocStringProc)(void *)OleAutProc("SysAllocString");
    return alloc ? alloc(text) : NULL;
}

SAFEARRAY *NewVector(VARTYPE type, const void *values, int count)
{
    CreateVectorProc create = (CreateVectorProc)(void *)OleAutProc("SafeArrayCreateVector");
    AccessDataProc access = (AccessDataProc)(void *)OleAutProc("SafeArrayAccessData");
    ArrayProc unaccess = (ArrayProc)(void *)OleAutProc("SafeArrayUnaccessData");
    SAFEARRAY *array = create && access && unaccess ? create(type, 0, (ULONG)count) : NULL;
    void *data = NULL;
    if (!array || FAILED(access(array, &data)))
        return array;
    CopyMemory(data, values, (SIZE_T)count * (type == VT_R8 ? sizeof(double) : sizeof(LONG)));
    unaccess(array);
    return array;
}

void FreeVariant(VARIANT *value)
{
    if (value->vt == VT_BSTR) {
        FreeStringProc free = (FreeStringProc)(void *)OleAutProc("SysFreeString");
        if (free)
            free(value->bstrVal);
    } else if (value->vt & VT_ARRAY) {
        ArrayProc destroy = (ArrayProc)(void *)OleAutProc("SafeArrayDestroy");
        if (destroy)
            destroy(value->parray);
    }
    value->vt = VT_EMPTY;
}
