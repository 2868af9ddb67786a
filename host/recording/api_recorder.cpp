// Records chosen USER32 and GDI32 calls of the component, for what the screen cannot show:
// timers, pointer clips, cursors, messages to the rulers, and the GDI objects it creates and
// deletes. Each hook is written into the component's own import address table and forwards to
// the system, except where a test fakes the pointer's position or the dialog's resolution.
#include <cstring>
#include <set>

#include "kelvo_recording.h"

// Diverts the component's imported system calls to hooks that append an ApiCall to one shared list
// and pass the call on, mostly unchanged. InstallApiRecorder looks up each system function, keeps
// it for forwarding and then patches the import slot; RemoveApiRecorder puts the system functions
// back and must run while the component is still loaded. Create and delete hooks also maintain two
// sets of live handles, which ClearApiCalls leaves alone. The fakes for pointer and resolution are
// plain globals that the hooks consult at call time.
static std::vector<ApiCall> gCalls;
static std::set<HGDIOBJ> gLiveObjects;
static std::multiset<HDC> gLiveDCs;
static bool gFakeCursor = false;
static POINT gFakeCursorPos;
static UINT gFakeDialogDpi = 0;

// Appends one call to the list. The rectangle and text are copied, as the caller's pointers need
// not outlive the call. A negative textLength means zero-terminated text; otherwise exactly that
// many characters are taken.
static void Record(const char *name, HWND window, UINT_PTR a = 0, UINT_PTR b = 0,
                   const RECT *rect = NULL, int x = 0, int y = 0, const char *text = NULL,
                   int textLength = 0)
{
    ApiCall call;
    call.name = name;
    call.window = window;
    call.a = a;
    call.b = b;
    // Tells a null rectangle from an empty one: ClipCursor(NULL) frees the pointer and
    // InvalidateRect with null means the whole client area.
    call.hasRect = rect != NULL;
    if (rect)
        call.rect = *rect;
    else
        SetRectEmpty(&call.rect);
    call.x = x;
    call.y = y;
    if (text)
        call.text.assign(text, textLength < 0 ? strlen(text) : textLength);
    gCalls.push_back(call);
}

// Opens the declaration of a static pointer such as RealSetTimer; the parameter list written after
// each use completes its type. InstallApiRecorder fills the pointer.
#define ORIGINAL(type, name) static type(WINAPI *Real##name)

ORIGINAL(UINT_PTR, SetTimer)(HWND, UINT_PTR, UINT, TIMERPROC);
static UINT_PTR WINAPI HookSetTimer(HWND w, UINT_PTR id, UINT ms, TIMERPROC proc)
{
    Record("SetTimer", w, id, ms);
    return RealSetTimer(w, id, ms, proc);
}
ORIGINAL(BOOL, KillTimer)(HWND, UINT_PTR);
static BOOL WINAPI HookKillTimer(HWND w, UINT_PTR id)
{
    Record("KillTimer", w, id);
    return RealKillTimer(w, id);
}
ORIGINAL(BOOL, ClipCursor)(const RECT *);
static BOOL WINAPI HookClipCursor(const RECT *r)
{
    Record("ClipCursor", NULL, 0, 0, r);
    return RealClipCursor(r);
}
ORIGINAL(BOOL, SetCursorPos)(int, int);
// Really moves the pointer but leaves a faked position as it is, so HookGetCursorPos goes on
// answering the fake.
static BOOL WINAPI HookSetCursorPos(int x, int y)
{
    Record("SetCursorPos", NULL, 0, 0, NULL, x, y);
    return RealSetCursorPos(x, y);
}
ORIGINAL(HCURSOR, SetCursor)(HCURSOR);
static HCURSOR WINAPI HookSetCursor(HCURSOR c)
{
    Record("SetCursor", NULL, (UINT_PTR)c);
    return RealSetCursor(c);
}
ORIGINAL(BOOL, GetCursorPos)(LPPOINT);
// Not recorded in the list, with or without a fake position.
static BOOL WINAPI HookGetCursorPos(LPPOINT p)
{
    if (gFakeCursor) {
        *p = gFakeCursorPos;
        return TRUE;
    }
    return RealGetCursorPos(p);
}
// A dialog on a monitor of its own resolution, as a per-monitor aware host has it: the
// component looks the per-window call up at run time.
static UINT WINAPI FakeGetDpiForWindow(HWND) { return gFakeDialogDpi; }
ORIGINAL(FARPROC, GetProcAddress)(HMODULE, LPCSTR);
static FARPROC WINAPI HookGetProcAddress(HMODULE module, LPCSTR name)
{
    // A lookup by ordinal passes a small number instead of a string, so the high word is tested
    // before strcmp reads through the pointer.
    if (gFakeDialogDpi && HIWORD((UINT_PTR)name) && strcmp(name, "GetDpiForWindow") == 0)
        return (FARPROC)(void *)FakeGetDpiForWindow;
    // Those of UI Automation are recorded.
    return UiaRecordingProc(name, RealGetProcAddress(module, name));
}
ORIGINAL(HWND, SetCapture)(HWND);
static HWND WINAPI HookSetCapture(HWND w)
{
    Record("SetCapture", w);
    return RealSetCapture(w);
}
ORIGINAL(BOOL, ReleaseCapture)();
static BOOL WINAPI HookReleaseCapture()
{
    Record("ReleaseCapture", NULL);
    return RealReleaseCapture();
}
ORIGINAL(HDC, GetDC)(HWND);
// Forwards first because the handle to record is the result. The set is a multiset since windows
// with their own device context get the same handle from repeated GetDC calls.
static HDC WINAPI HookGetDC(HWND w)
{
    HDC dc = RealGetDC(w);
    Record("GetDC", w, (UINT_PTR)dc);
    gLiveDCs.insert(dc);
    return dc;
}
ORIGINAL(int, ReleaseDC)(HWND, HDC);
static int WINAPI HookReleaseDC(HWND w, HDC dc)
{
    Record("ReleaseDC", w, (UINT_PTR)dc);
    // Erasing through the iterator drops one entry, while erasing by value would drop every equal
    // one: a handle taken twice and released once must still count 1.
    std::multiset<HDC>::iterator held = gLiveDCs.find(dc);
    if (held != gLiveDCs.end())
        gLiveDCs.erase(held);
    return RealReleaseDC(w, dc);
}
ORIGINAL(LRESULT, SendMessageA)(HWND, UINT, WPARAM, LPARAM);
// The message goes into a, wParam into b and the low 32 bits of lParam into x. Recording comes
// before forwarding, so calls the component makes while handling the message follow it in the
// list.
static LRESULT WINAPI HookSendMessageA(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    Record("SendMessageA", w, m, wp, NULL, (int)lp);
    return RealSendMessageA(w, m, wp, lp);
}
ORIGINAL(BOOL, PostMessageA)(HWND, UINT, WPARAM, LPARAM);
static BOOL WINAPI HookPostMessageA(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    Record("PostMessageA", w, m, wp, NULL, (int)lp);
    return RealPostMessageA(w, m, wp, lp);
}
ORIGINAL(BOOL, InvalidateRect)(HWND, const RECT *, BOOL);
static BOOL WINAPI HookInvalidateRect(HWND w, const RECT *r, BOOL erase)
{
    Record("InvalidateRect", w, erase, 0, r);
    return RealInvalidateRect(w, r, erase);
}
ORIGINAL(BOOL, UpdateWindow)(HWND);
// UpdateWindow paints before it returns, so the drawing calls of that paint stand after this
// entry.
static BOOL WINAPI HookUpdateWindow(HWND w)
{
    Record("UpdateWindow", w);
    return RealUpdateWindow(w);
}
ORIGINAL(BOOL, ShowScrollBar)(HWND, int, BOOL);
static BOOL WINAPI HookShowScrollBar(HWND w, int bar, BOOL show)
{
    Record("ShowScrollBar", w, bar, show);
    return RealShowScrollBar(w, bar, show);
}
ORIGINAL(BOOL, EnableWindow)(HWND, BOOL);
static BOOL WINAPI HookEnableWindow(HWND w, BOOL enable)
{
    Record("EnableWindow", w, enable);
    return RealEnableWindow(w, enable);
}
ORIGINAL(BOOL, ShowWindow)(HWND, int);
static BOOL WINAPI HookShowWindow(HWND w, int command)
{
    Record("ShowWindow", w, command);
    return RealShowWindow(w, command);
}
ORIGINAL(void, NotifyWinEvent)(DWORD, HWND, LONG, LONG);
static void WINAPI HookNotifyWinEvent(DWORD event, HWND w, LONG object, LONG child)
{
    // Object ids can be negative. Going through LONG_PTR extends the sign, so OBJID_CLIENT (-4) is
    // stored in 64 bits as 0xFFFFFFFFFFFFFFFC, and a comparison must cast the same way.
    Record("NotifyWinEvent", w, event, (UINT_PTR)(LONG_PTR)object, NULL, child);
    RealNotifyWinEvent(event, w, object, child);
}
ORIGINAL(HDC, CreateCompatibleDC)(HDC);
// A memory device context is freed by DeleteDC, not ReleaseDC, so it counts among the GDI objects
// and not in gLiveDCs.
static HDC WINAPI HookCreateCompatibleDC(HDC dc)
{
    HDC mem = RealCreateCompatibleDC(dc);
    Record("CreateCompatibleDC", NULL, (UINT_PTR)mem);
    gLiveObjects.insert(mem);
    return mem;
}
ORIGINAL(HBITMAP, CreateCompatibleBitmap)(HDC, int, int);
static HBITMAP WINAPI HookCreateCompatibleBitmap(HDC dc, int w, int h)
{
    HBITMAP bitmap = RealCreateCompatibleBitmap(dc, w, h);
    Record("CreateCompatibleBitmap", NULL, (UINT_PTR)bitmap, 0, NULL, w, h);
    // A failed creation is recorded with a zero handle but is not counted as live.
    if (bitmap)
        gLiveObjects.insert(bitmap);
    return bitmap;
}
ORIGINAL(HBRUSH, CreateSolidBrush)(COLORREF);
static HBRUSH WINAPI HookCreateSolidBrush(COLORREF c)
{
    HBRUSH brush = RealCreateSolidBrush(c);
    Record("CreateSolidBrush", NULL, (UINT_PTR)brush, c);
    gLiveObjects.insert(brush);
    return brush;
}
ORIGINAL(HPEN, CreatePen)(int, int, COLORREF);
static HPEN WINAPI HookCreatePen(int style, int width, COLORREF c)
{
    HPEN pen = RealCreatePen(style, width, c);
    Record("CreatePen", NULL, (UINT_PTR)pen, c, NULL, style, width);
    gLiveObjects.insert(pen);
    return pen;
}
ORIGINAL(HFONT, CreateFontIndirectA)(const LOGFONTA *);
static HFONT WINAPI HookCreateFontIndirectA(const LOGFONTA *lf)
{
    HFONT font = RealCreateFontIndirectA(lf);
    // Weight, height and width take the fields b, x and y; -1 has the face name measured as
    // zero-terminated text.
    Record("CreateFontIndirectA", NULL, (UINT_PTR)font, lf->lfWeight, NULL, lf->lfHeight,
           lf->lfWidth, lf->lfFaceName, -1);
    gLiveObjects.insert(font);
    return font;
}
ORIGINAL(BOOL, DeleteObject)(HGDIOBJ);
static BOOL WINAPI HookDeleteObject(HGDIOBJ object)
{
    Record("DeleteObject", NULL, (UINT_PTR)object);
    // Erasing a handle the set doesn't hold, such as a stock object or one made by a call without
    // a hook, changes nothing.
    gLiveObjects.erase(object);
    return RealDeleteObject(object);
}
ORIGINAL(BOOL, DeleteDC)(HDC);
static BOOL WINAPI HookDeleteDC(HDC dc)
{
    Record("DeleteDC", NULL, (UINT_PTR)dc);
    gLiveObjects.erase(dc);
    return RealDeleteDC(dc);
}
ORIGINAL(int, StretchDIBits)
(HDC, int, int, int, int, int, int, int, int, const void *, const BITMAPINFO *, UINT, DWORD);
static int WINAPI HookStretchDIBits(HDC dc, int xd, int yd, int wd, int hd, int xs, int ys, int ws,
                                    int hs, const void *bits, const BITMAPINFO *info, UINT usage,
                                    DWORD rop)
{
    // Turns origin and size into edges: xs 10 with ws 20 gives left 10 and right 30. The
    // destination's size goes into a and b, its corner into x and y.
    RECT source = {xs, ys, xs + ws, ys + hs};
    Record("StretchDIBits", NULL, wd, hd, &source, xd, yd);
    return RealStretchDIBits(dc, xd, yd, wd, hd, xs, ys, ws, hs, bits, info, usage, rop);
}
ORIGINAL(BOOL, BitBlt)(HDC, int, int, int, int, HDC, int, int, DWORD);
static BOOL WINAPI HookBitBlt(HDC dc, int x, int y, int w, int h, HDC src, int xs, int ys,
                              DWORD rop)
{
    Record("BitBlt", NULL, w, h, NULL, x, y);
    return RealBitBlt(dc, x, y, w, h, src, xs, ys, rop);
}
ORIGINAL(COLORREF, SetPixel)(HDC, int, int, COLORREF);
static COLORREF WINAPI HookSetPixel(HDC dc, int x, int y, COLORREF c)
{
    Record("SetPixel", NULL, c, 0, NULL, x, y);
    return RealSetPixel(dc, x, y, c);
}
ORIGINAL(BOOL, TextOutA)(HDC, int, int, LPCSTR, int);
static BOOL WINAPI HookTextOutA(HDC dc, int x, int y, LPCSTR text, int length)
{
    Record("TextOutA", NULL, 0, 0, NULL, x, y, text, length);
    return RealTextOutA(dc, x, y, text, length);
}

// One function to divert: where it is imported from, what replaces it and where the system's
// address is kept. A null slot means that nothing is patched.
struct Hook {
    const char *dll;
    const char *name;
    void *hook;
    void **original;
    void **slot; // where the hook was written, for removal
};

// Builds an entry from the bare function name, so the hook and its pointer must be called Hook and
// Real plus exactly that name.
#define HOOK(dll, name)                                                                            \
    {                                                                                              \
        dll, #name, (void *)Hook##name, (void **)&Real##name, NULL                                 \
    }
static Hook gHooks[] = {
    HOOK("user32.dll", SetTimer),
    HOOK("user32.dll", KillTimer),
    HOOK("user32.dll", ClipCursor),
    HOOK("user32.dll", SetCursorPos),
    HOOK("user32.dll", SetCursor),
    HOOK("user32.dll", GetCursorPos),
    HOOK("kernel32.dll", GetProcAddress),
    HOOK("user32.dll", SetCapture),
    HOOK("user32.dll", ReleaseCapture),
    HOOK("user32.dll", GetDC),
    HOOK("user32.dll", ReleaseDC),
    HOOK("user32.dll", SendMessageA),
    HOOK("user32.dll", PostMessageA),
    HOOK("user32.dll", InvalidateRect),
    HOOK("user32.dll", UpdateWindow),
    HOOK("user32.dll", ShowScrollBar),
    HOOK("user32.dll", EnableWindow),
    HOOK("user32.dll", ShowWindow),
    HOOK("user32.dll", NotifyWinEvent),
    HOOK("gdi32.dll", CreateCompatibleDC),
    HOOK("gdi32.dll", CreateCompatibleBitmap),
    HOOK("gdi32.dll", CreateSolidBrush),
    HOOK("gdi32.dll", CreatePen),
    HOOK("gdi32.dll", CreateFontIndirectA),
    HOOK("gdi32.dll", DeleteObject),
    HOOK("gdi32.dll", DeleteDC),
    HOOK("gdi32.dll", StretchDIBits),
    HOOK("gdi32.dll", BitBlt),
    HOOK("gdi32.dll", SetPixel),
    HOOK("gdi32.dll", TextOutA),
};

// Walks the import directory of a loaded module and returns the address of the pointer its calls
// to name go through, or null if it doesn't import name from dll. Offsets in the headers are
// relative to the module's base.
static void **FindImportSlot(HMODULE module, const char *dll, const char *name)
{
    BYTE *base = (BYTE *)module;
    IMAGE_DOS_HEADER *dos = (IMAGE_DOS_HEADER *)base;
    IMAGE_NT_HEADERS *nt = (IMAGE_NT_HEADERS *)(base + dos->e_lfanew);
    IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress)
        return NULL;
    for (IMAGE_IMPORT_DESCRIPTOR *imp = (IMAGE_IMPORT_DESCRIPTOR *)(base + dir.VirtualAddress);
         imp->Name; imp++) {
        // Import tables spell library names in varying case, such as USER32.dll, so case is
        // ignored here; function names are compared exactly.
        if (lstrcmpiA((const char *)(base + imp->Name), dll) != 0)
            continue;
        // Two parallel arrays: the first keeps the names, the second holds the addresses the
        // loader filled in. They advance together, so the third name belongs to the third slot.
        IMAGE_THUNK_DATA *names = (IMAGE_THUNK_DATA *)(base + imp->OriginalFirstThunk);
        IMAGE_THUNK_DATA *slots = (IMAGE_THUNK_DATA *)(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; names++, slots++) {
            // An import by ordinal holds a number, not the offset of a name, and must not be
            // followed as one.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            IMAGE_IMPORT_BY_NAME *byName = (IMAGE_IMPORT_BY_NAME *)(base + names->u1.AddressOfData);
            if (strcmp((const char *)byName->Name, name) == 0)
                return (void **)&slots->u1.Function;
        }
    }
    return NULL;
}

static void WriteSlot(void **slot, void *value)
{
    DWORD old;
    // Import slots may lie in read-only memory, so the page is opened for the write and then given
    // its former protection.
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, old, &old);
}

bool InstallApiRecorder(HMODULE component)
{
    for (Hook &h : gHooks) {
        // Read from the system library's exports, not from the slot, so installing again never
        // makes a hook its own original. The original is stored before the slot is patched, since
        // a hook calls through it at once.
        void *system = (void *)GetProcAddress(GetModuleHandleA(h.dll), h.name);
        *h.original = system;
        // Null when the component doesn't import the function this way; that hook then stays out
        // of use.
        h.slot = FindImportSlot(component, h.dll, h.name);
        if (h.slot)
            WriteSlot(h.slot, h.hook);
    }
    return true;
}

// Restores just the slots that were patched and forgets them, so a repeated call does nothing.
// Recorded calls and live handles remain readable. Function pointers the component already got
// through HookGetProcAddress are not taken back.
void RemoveApiRecorder()
{
    for (Hook &h : gHooks) {
        if (h.slot)
            WriteSlot(h.slot, *h.original);
        h.slot = NULL;
    }
}

std::vector<ApiCall> &ApiCalls() { return gCalls; }

// Returns copies, which stay valid while further calls are recorded, unlike references into the
// list of ApiCalls.
std::vector<ApiCall> ApiCallsNamed(const char *name)
{
    std::vector<ApiCall> out;
    for (const ApiCall &c : gCalls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

void ClearApiCalls() { gCalls.clear(); }
int LiveGdiObjects() { return (int)gLiveObjects.size(); }
int LiveDeviceContexts() { return (int)gLiveDCs.size(); }

void SetFakeCursorPos(int x, int y)
{
    gFakeCursor = true;
    gFakeCursorPos.x = x;
    gFakeCursorPos.y = y;
}

void ClearFakeCursorPos() { gFakeCursor = false; }

// Set this before the component looks GetDpiForWindow up, because the substitute is handed out
// only while the value is nonzero. Once handed out, it answers the value current at each call.
void SetFakeDialogDpi(UINT dpi) { gFakeDialogDpi = dpi; }
