// The UI Automation providers: static records with static tables of functions, one record per
// element: the image window (a pane, the root of its fragment), the frame (the pane's one
// child, with the value and transform patterns) and the two rulers (panes with a value). The
// records hold no state: every answer is read from the component's state when it is asked, and
// an element whose window has gone answers UIA_E_ELEMENTNOTAVAILABLE.
#include "accessibility/accessibility.h"

#include "accessibility/descriptions.h"
#include "accessibility/uia_runtime.h"
#include "frame/frame.h"
#include "geometry/geometry.h"
#include "geometry/rounding.h"
#include "interface/dpi.h"
#include "state/preview_state.h"

enum ElementKind { ELEMENT_IMAGE, ELEMENT_FRAME, ELEMENT_RULER_X, ELEMENT_RULER_Y };

struct Element {
    IRawElementProviderSimple simple;
    IRawElementProviderFragment fragment;
    IRawElementProviderFragmentRoot root;
    IValueProvider value;
    ITransformProvider transform;
    ElementKind kind;
};

// The frame's part of its window's runtime id, and its child id for window events.
const int FRAME_CHILD_ID = 1;

static Element *ElementOf(ElementKind kind);

static HWND WindowOf(const Element *e)
{
    switch (e->kind) {
    case ELEMENT_RULER_X: return gPreview.rulerXWnd;
    case ELEMENT_RULER_Y: return gPreview.rulerYWnd;
    default: return gPreview.imageWnd;
    }
}

// Destroy clears the handles; a dialog the host closed first leaves handles of gone windows.
static bool Alive(const Element *e)
{
    HWND window = WindowOf(e);
    return window && IsWindow(window);
}

static bool FrameHidden() { return (gPreview.setup.flags & PF_HIDE_FRAME) != 0; }
static bool KeyboardOn() { return (gPreview.setup.flags & PF_KEYBOARD) != 0; }

// Where the mouse could move or resize the frame.
static bool FrameChangeable() { return FrameEditableByUser() && !FrameHidden(); }

typedef BOOL(WINAPI *PointConversionProc)(HWND, POINT *);

// Automation clients work in physical screen pixels; a window of a process that is not aware
// of the display's resolution works in scaled ones. Systems without the conversion do not scale.
static void ConvertPoint(const char *conversion, POINT *p)
{
    PointConversionProc convert = (PointConversionProc)(void *)User32Proc(conversion);
    if (convert)
        convert(gPreview.imageWnd, p);
}

// The frame's visible part on the screen; empty while it is hidden or out of view.
static RECT FrameScreenRect()
{
    RECT visible = VisibleImageRect();
    RECT r = {0, 0, 0, 0};
    if (FrameHidden() || !IntersectRect(&r, &gPreview.frameWndRect, &visible))
        return r;
    POINT topLeft = {r.left, r.top};
    POINT bottomRight = {r.right, r.bottom};
    ClientToScreen(gPreview.imageWnd, &topLeft);
    ClientToScreen(gPreview.imageWnd, &bottomRight);
    ConvertPoint("LogicalToPhysicalPointForPerMonitorDPI", &topLeft);
    ConvertPoint("LogicalToPhysicalPointForPerMonitorDPI", &bottomRight);
    SetRect(&r, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    return r;
}

static POINT ScreenToImage(double x, double y)
{
    POINT p = {RoundHalfUpToInt(x), RoundHalfUpToInt(y)};
    ConvertPoint("PhysicalToLogicalPointForPerMonitorDPI", &p);
    ScreenToClient(gPreview.imageWnd, &p);
    return p;
}

// A client x or y of a frame edge in document units. The pixel where the frame's edge shows
// keeps the edge's document position, so that an unchanged edge comes back unchanged.
static LONG EdgeToDoc(int pixel, bool horizontal, bool farEdge)
{
    const RECT &shown = gPreview.frameWndRect;
    const RECT &f = gPreview.setup.frame;
    if (horizontal && pixel == (farEdge ? shown.right : shown.left))
        return farEdge ? f.right : f.left;
    if (!horizontal && pixel == (farEdge ? shown.bottom : shown.top))
        return farEdge ? f.bottom : f.top;
    RECT wnd = {pixel, pixel, pixel, pixel};
    RECT doc;
    WindowToDoc(&wnd, &doc);
    if (horizontal)
        return farEdge ? doc.right : doc.left;
    return farEdge ? doc.bottom : doc.top;
}

// ---- what the elements say

static void SetInt(VARIANT *v, LONG value)
{
    v->vt = VT_I4;
    v->lVal = value;
}

static void SetBool(VARIANT *v, bool value)
{
    v->vt = VT_BOOL;
    v->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

static void SetText(VARIANT *v, const WCHAR *text)
{
    v->bstrVal = NewBstr(text);
    v->vt = v->bstrVal ? VT_BSTR : VT_EMPTY;
}

static void ImageProperty(PROPERTYID id, VARIANT *v)
{
    WCHAR text[DESCRIPTION_LENGTH];
    switch (id) {
    case UIA_ControlTypePropertyId: SetInt(v, PANE_CONTROL_TYPE_ID); break;
    case UIA_LocalizedControlTypePropertyId: SetText(v, L"scan preview"); break;
    case UIA_NamePropertyId:
        PreviewName(text, DESCRIPTION_LENGTH);
        SetText(v, text);
        break;
    case UIA_HelpTextPropertyId:
        PreviewHelpText(text, DESCRIPTION_LENGTH);
        if (text[0])
            SetText(v, text);
        break;
    case UIA_IsKeyboardFocusablePropertyId: SetBool(v, KeyboardOn()); break;
    default: break;
    }
}

static void FrameProperty(PROPERTYID id, VARIANT *v)
{
    switch (id) {
    case UIA_ControlTypePropertyId: SetInt(v, CUSTOM_CONTROL_TYPE_ID); break;
    case UIA_LocalizedControlTypePropertyId: SetText(v, L"scan area"); break;
    case UIA_IsEnabledPropertyId:
        SetBool(v, (gPreview.setup.flags & PF_DISABLED) == 0 && IsWindowEnabled(gPreview.imageWnd));
        break;
    case UIA_IsOffscreenPropertyId: {
        RECT r = FrameScreenRect();
        SetBool(v, IsRectEmpty(&r) != FALSE);
        break;
    }
    case UIA_IsKeyboardFocusablePropertyId: SetBool(v, false); break;
    default: break;
    }
}

static void RulerProperty(bool horizontal, PROPERTYID id, VARIANT *v)
{
    switch (id) {
    case UIA_ControlTypePropertyId: SetInt(v, PANE_CONTROL_TYPE_ID); break;
    case UIA_NamePropertyId:
        SetText(v, horizontal ? L"Horizontal ruler" : L"Vertical ruler");
        break;
    default: break;
    }
}

static void ValueText(const Element *e, WCHAR *text)
{
    if (e->kind == ELEMENT_FRAME)
        FrameValueText(text, DESCRIPTION_LENGTH);
    else
        RulerValueText(e->kind == ELEMENT_RULER_X, text, DESCRIPTION_LENGTH);
}

// ---- IUnknown, shared by every interface of every element

static Element *FromSimple(IRawElementProviderSimple *i)
{
    return CONTAINING_RECORD(i, Element, simple);
}
static Element *FromFragment(IRawElementProviderFragment *i)
{
    return CONTAINING_RECORD(i, Element, fragment);
}
static Element *FromRoot(IRawElementProviderFragmentRoot *i)
{
    return CONTAINING_RECORD(i, Element, root);
}
static Element *FromValue(IValueProvider *i) { return CONTAINING_RECORD(i, Element, value); }
static Element *FromTransform(ITransformProvider *i)
{
    return CONTAINING_RECORD(i, Element, transform);
}

// Which interfaces an element has: every element is simple, the image window and the frame
// are a fragment, the image window its root, the frame and the rulers have a value, and only
// the frame transforms.
static void *InterfaceOf(Element *e, REFIID iid)
{
    bool fragment = e->kind == ELEMENT_IMAGE || e->kind == ELEMENT_FRAME;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IRawElementProviderSimple))
        return &e->simple;
    if (fragment && IsEqualIID(iid, IID_IRawElementProviderFragment))
        return &e->fragment;
    if (e->kind == ELEMENT_IMAGE && IsEqualIID(iid, IID_IRawElementProviderFragmentRoot))
        return &e->root;
    if (e->kind != ELEMENT_IMAGE && IsEqualIID(iid, IID_IValueProvider))
        return &e->value;
    if (e->kind == ELEMENT_FRAME && IsEqualIID(iid, IID_ITransformProvider))
        return &e->transform;
    return NULL;
}

static HRESULT QueryElement(Element *e, REFIID iid, void **out)
{
    *out = InterfaceOf(e, iid);
    return *out ? S_OK : E_NOINTERFACE;
}

// IUnknown of every interface: the element behind the interface answers the query. The records
// are static: there is no count to keep and nothing to free.
template <typename Interface, Element *(*From)(Interface *)>
static HRESULT STDMETHODCALLTYPE Query(Interface *i, REFIID iid, void **out)
{
    return QueryElement(From(i), iid, out);
}
template <typename Interface> static ULONG STDMETHODCALLTYPE StaticReference(Interface *)
{
    return 1;
}

// ---- IRawElementProviderSimple

// A server-side provider without COM threading: the system calls it on the thread of the
// window it answered for, the only thread that reads the component's state.
static HRESULT STDMETHODCALLTYPE SimpleOptions(IRawElementProviderSimple *i,
                                               enum ProviderOptions *out)
{
    *out = ProviderOptions_ServerSideProvider;
    return Alive(FromSimple(i)) ? S_OK : UIA_E_ELEMENTNOTAVAILABLE;
}

static HRESULT STDMETHODCALLTYPE SimplePattern(IRawElementProviderSimple *i, PATTERNID id,
                                               IUnknown **out)
{
    Element *e = FromSimple(i);
    *out = NULL;
    if (!Alive(e))
        return UIA_E_ELEMENTNOTAVAILABLE;
    if (id == VALUE_PATTERN_ID)
        *out = (IUnknown *)InterfaceOf(e, IID_IValueProvider);
    if (id == TRANSFORM_PATTERN_ID)
        *out = (IUnknown *)InterfaceOf(e, IID_ITransformProvider);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE SimpleProperty(IRawElementProviderSimple *i, PROPERTYID id,
                                                VARIANT *out)
{
    Element *e = FromSimple(i);
    out->vt = VT_EMPTY;
    if (!Alive(e))
        return UIA_E_ELEMENTNOTAVAILABLE;
    switch (e->kind) {
    case ELEMENT_IMAGE: ImageProperty(id, out); break;
    case ELEMENT_FRAME: FrameProperty(id, out); break;
    case ELEMENT_RULER_X: RulerProperty(true, id, out); break;
    case ELEMENT_RULER_Y: RulerProperty(false, id, out); break;
    }
    return S_OK;
}

// A window's element takes the window's own properties (place, focus, enabled state) from the
// provider the system keeps for the window; the frame lies inside its parent's window.
static HRESULT STDMETHODCALLTYPE SimpleHost(IRawElementProviderSimple *i,
                                            IRawElementProviderSimple **out)
{
    Element *e = FromSimple(i);
    *out = NULL;
    if (!Alive(e))
        return UIA_E_ELEMENTNOTAVAILABLE;
    return e->kind == ELEMENT_FRAME ? S_OK : UiaHostProvider(WindowOf(e), out);
}

// ---- IRawElementProviderFragment: the image window and its one child, the frame

static HRESULT STDMETHODCALLTYPE FragmentNavigate(IRawElementProviderFragment *i,
                                                  enum NavigateDirection direction,
                                                  IRawElementProviderFragment **out)
{
    Element *e = FromFragment(i);
    *out = NULL;
    if (!Alive(e))
        return UIA_E_ELEMENTNOTAVAILABLE;
    bool toChild =
        direction == NavigateDirection_FirstChild || direction == NavigateDirection_LastChild;
    if (e->kind == ELEMENT_IMAGE && toChild)
        *out = &ElementOf(ELEMENT_FRAME)->fragment;
    if (e->kind == ELEMENT_FRAME && direction == NavigateDirection_Parent)
        *out = &ElementOf(ELEMENT_IMAGE)->fragment;
    return S_OK;
}

// The window's element has the id the system gives the window; the frame's is appended to it.
static HRESULT STDMETHODCALLTYPE FragmentRuntimeId(IRawElementProviderFragment *i, SAFEARRAY **out)
{
    Element *e = FromFragment(i);
    *out = NULL;
    if (!Alive(e))
        return UIA_E_ELEMENTNOTAVAILABLE;
    if (e->kind != ELEMENT_FRAME)
        return S_OK;
    const LONG id[2] = {UiaAppendRuntimeId, FRAME_CHILD_ID};
    *out = NewVector(VT_I4, id, 2);
    return *out ? S_OK : E_OUTOFMEMORY;
}

static HRESULT STDMETHODCALLTYPE FragmentBounds(IRawElementProviderFragment *i, UiaRect *out)
{
    Element *e = FromFragment(i);
    out->left = out->top = out->width = out->height = 0.0;
    if (!Alive(e))
        return UIA_E_ELEMENTNOTAVAILABLE;
    if (e->kind != ELEMENT_FRAME)
        return S_OK; // the window's place comes from its host provider
    RECT r = FrameScreenRect();
    out->left = r.left;
    out->top = r.top;
    out->width = r.right - r.left;
    out->height = r.bottom - r.top;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE FragmentEmbeddedRoots(IRawElementProviderFragment *i,
                                                       SAFEARRAY **out)
{
    *out = NULL;
    return Alive(FromFragment(i)) ? S_OK : UIA_E_ELEMENTNOTAVAILABLE;
}

// The keys act on the frame through the image window, which takes the focus for both; without
// PF_KEYBOARD the window takes no focus.
static HRESULT STDMETHODCALLTYPE FragmentSetFocus(IRawElementProviderFragment *i)
{
    if (!Alive(FromFragment(i)))
        return UIA_E_ELEMENTNOTAVAILABLE;
    if (KeyboardOn())
        SetFocus(gPreview.imageWnd);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE FragmentRoot(IRawElementProviderFragment *i,
                                              IRawElementProviderFragmentRoot **out)
{
    *out = NULL;
    if (!Alive(FromFragment(i)))
        return UIA_E_ELEMENTNOTAVAILABLE;
    *out = &ElementOf(ELEMENT_IMAGE)->root;
    return S_OK;
}

// ---- IRawElementProviderFragmentRoot: the image window

static HRESULT STDMETHODCALLTYPE RootFromPoint(IRawElementProviderFragmentRoot *i, double x,
                                               double y, IRawElementProviderFragment **out)
{
    *out = NULL;
    if (!Alive(FromRoot(i)))
        return UIA_E_ELEMENTNOTAVAILABLE;
    // Elsewhere in the window the point is on the root itself, which null stands for.
    RECT frame = FrameScreenRect();
    POINT p = {RoundHalfUpToInt(x), RoundHalfUpToInt(y)};
    if (PtInRect(&frame, p))
        *out = &ElementOf(ELEMENT_FRAME)->fragment;
    return S_OK;
}

// The focus is the window's own, never the frame's.
static HRESULT STDMETHODCALLTYPE RootFocus(IRawElementProviderFragmentRoot *i,
                                           IRawElementProviderFragment **out)
{
    *out = NULL;
    return Alive(FromRoot(i)) ? S_OK : UIA_E_ELEMENTNOTAVAILABLE;
}

// ---- IValueProvider: the frame and the rulers, read-only

static HRESULT STDMETHODCALLTYPE ValueSet(IValueProvider *i, LPCWSTR)
{
    return Alive(FromValue(i)) ? UIA_E_INVALIDOPERATION : UIA_E_ELEMENTNOTAVAILABLE;
}

static HRESULT STDMETHODCALLTYPE ValueGet(IValueProvider *i, BSTR *out)
{
    Element *e = FromValue(i);
    *out = NULL;
    if (!Alive(e))
        return UIA_E_ELEMENTNOTAVAILABLE;
    WCHAR text[DESCRIPTION_LENGTH];
    ValueText(e, text);
    *out = NewBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

static HRESULT STDMETHODCALLTYPE ValueReadOnly(IValueProvider *i, BOOL *out)
{
    *out = TRUE;
    return Alive(FromValue(i)) ? S_OK : UIA_E_ELEMENTNOTAVAILABLE;
}

// ---- ITransformProvider: the frame, moved and resized as the user's own action

// Left and top in screen pixels: the frame's top-left corner goes there, its size in document
// units kept.
static HRESULT STDMETHODCALLTYPE TransformMove(ITransformProvider *i, double x, double y)
{
    if (!Alive(FromTransform(i)))
        return UIA_E_ELEMENTNOTAVAILABLE;
    if (!FrameChangeable())
        return UIA_E_INVALIDOPERATION;
    POINT p = ScreenToImage(x, y);
    const RECT f = gPreview.setup.frame;
    LONG left = EdgeToDoc(p.x, true, false);
    LONG top = EdgeToDoc(p.y, false, false);
    RECT moved = {left, top, (LONG)(left + ((long long)f.right - f.left)),
                  (LONG)(top + ((long long)f.bottom - f.top))};
    CommitUserFrame(&moved, true);
    return S_OK;
}

// Width and height in screen pixels, from the frame's top-left corner, which stays.
static HRESULT STDMETHODCALLTYPE TransformResize(ITransformProvider *i, double width, double height)
{
    if (!Alive(FromTransform(i)))
        return UIA_E_ELEMENTNOTAVAILABLE;
    if (!FrameChangeable())
        return UIA_E_INVALIDOPERATION;
    const RECT &shown = gPreview.frameWndRect;
    int right = SaturatedSum(shown.left, RoundHalfUpToInt(width));
    int bottom = SaturatedSum(shown.top, RoundHalfUpToInt(height));
    const RECT f = gPreview.setup.frame;
    RECT resized = {f.left, f.top, EdgeToDoc(right, true, true), EdgeToDoc(bottom, false, true)};
    CommitUserFrame(&resized, false);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE TransformRotate(ITransformProvider *i, double)
{
    return Alive(FromTransform(i)) ? UIA_E_INVALIDOPERATION : UIA_E_ELEMENTNOTAVAILABLE;
}

static HRESULT STDMETHODCALLTYPE TransformCanChange(ITransformProvider *i, BOOL *out)
{
    *out = FALSE;
    if (!Alive(FromTransform(i)))
        return UIA_E_ELEMENTNOTAVAILABLE;
    *out = FrameChangeable();
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE TransformCanRotate(ITransformProvider *i, BOOL *out)
{
    *out = FALSE;
    return Alive(FromTransform(i)) ? S_OK : UIA_E_ELEMENTNOTAVAILABLE;
}

// ---- the tables and the records. The tables are never written; the headers' records point to
// them without const.

static IRawElementProviderSimpleVtbl SIMPLE_TABLE = {
    Query<IRawElementProviderSimple, FromSimple>,
    StaticReference<IRawElementProviderSimple>,
    StaticReference<IRawElementProviderSimple>,
    SimpleOptions,
    SimplePattern,
    SimpleProperty,
    SimpleHost,
};
static IRawElementProviderFragmentVtbl FRAGMENT_TABLE = {
    Query<IRawElementProviderFragment, FromFragment>,
    StaticReference<IRawElementProviderFragment>,
    StaticReference<IRawElementProviderFragment>,
    FragmentNavigate,
    FragmentRuntimeId,
    FragmentBounds,
    FragmentEmbeddedRoots,
    FragmentSetFocus,
    FragmentRoot,
};
static IRawElementProviderFragmentRootVtbl ROOT_TABLE = {
    Query<IRawElementProviderFragmentRoot, FromRoot>,
    StaticReference<IRawElementProviderFragmentRoot>,
    StaticReference<IRawElementProviderFragmentRoot>,
    RootFromPoint,
    RootFocus,
};
static IValueProviderVtbl VALUE_TABLE = {
    Query<IValueProvider, FromValue>,
    StaticReference<IValueProvider>,
    StaticReference<IValueProvider>,
    ValueSet,
    ValueGet,
    ValueReadOnly,
};
static ITransformProviderVtbl TRANSFORM_TABLE = {
    Query<ITransformProvider, FromTransform>,
    StaticReference<ITransformProvider>,
    StaticReference<ITransformProvider>,
    TransformMove,
    TransformResize,
    TransformRotate,
    TransformCanChange,
    TransformCanChange,
    TransformCanRotate,
};

#define ELEMENT_RECORD(kind)                                                                       \
    {                                                                                              \
        {&SIMPLE_TABLE}, {&FRAGMENT_TABLE}, {&ROOT_TABLE}, {&VALUE_TABLE}, {&TRANSFORM_TABLE},     \
            kind                                                                                   \
    }
static Element gElements[] = {
    ELEMENT_RECORD(ELEMENT_IMAGE),
    ELEMENT_RECORD(ELEMENT_FRAME),
    ELEMENT_RECORD(ELEMENT_RULER_X),
    ELEMENT_RECORD(ELEMENT_RULER_Y),
};

static Element *ElementOf(ElementKind kind) { return &gElements[kind]; }

// ---- the window messages and the events

static Element *WindowElement(HWND window)
{
    if (!window)
        return NULL;
    if (window == gPreview.imageWnd)
        return ElementOf(ELEMENT_IMAGE);
    if (window == gPreview.rulerXWnd)
        return ElementOf(ELEMENT_RULER_X);
    if (window == gPreview.rulerYWnd)
        return ElementOf(ELEMENT_RULER_Y);
    return NULL;
}

// The object id is a 32-bit value, whatever the width of lParam.
LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam)
{
    LONG objectId = (LONG)(DWORD)lParam;
    Element *e = WindowElement(window);
    if (e && (objectId == UiaRootObjectId || objectId == OBJID_CLIENT) && LoadUiaRuntime()) {
        gPreview.providersServed = true;
        // Where the system does not bridge the client object, the window's default one stays.
        LRESULT answer = UiaAnswer(window, wParam, lParam, &e->simple);
        if (answer || objectId == UiaRootObjectId)
            return answer;
    }
    return DefWindowProcA(window, WM_GETOBJECT, wParam, lParam);
}

static void RaiseFrameProperty(PROPERTYID property, VARIANT value)
{
    UiaPropertyChanged(&ElementOf(ELEMENT_FRAME)->simple, property, value);
    FreeVariant(&value);
}

// Events go to automation clients only once one has asked for the providers; the window event
// reaches the system's accessibility hooks whether or not one is listening.
void AccessibleFrameChanged()
{
    if (!gPreview.imageWnd)
        return;
    NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, gPreview.imageWnd, OBJID_CLIENT, FRAME_CHILD_ID);
    if (!gPreview.providersServed)
        return;
    RECT r = FrameScreenRect();
    const double bounds[4] = {(double)r.left, (double)r.top, (double)(r.right - r.left),
                              (double)(r.bottom - r.top)};
    VARIANT value;
    value.parray = NewVector(VT_R8, bounds, 4);
    value.vt = value.parray ? (VT_ARRAY | VT_R8) : VT_EMPTY;
    RaiseFrameProperty(UIA_BoundingRectanglePropertyId, value);
    WCHAR text[DESCRIPTION_LENGTH];
    FrameValueText(text, DESCRIPTION_LENGTH);
    SetText(&value, text);
    RaiseFrameProperty(UIA_ValueValuePropertyId, value);
}

void AccessibleFocusChanged()
{
    if (gPreview.providersServed)
        UiaEvent(&ElementOf(ELEMENT_IMAGE)->simple, FOCUS_CHANGED_EVENT_ID);
}

// While the windows are still there: the system asks the providers who they are to find what
// it holds of them.
void DisconnectAccessibility()
{
    if (!gPreview.providersServed)
        return;
    for (Element &e : gElements)
        UiaDisconnect(&e.simple);
    gPreview.providersServed = false;
}
