// The UI Automation interfaces and identifiers the providers use, in their C form (the
// accessibility sources are built with CINTERFACE): the headers' own where they have them, and the
// value and transform patterns and the ids the headers lack, as the system defines them. The
// headers' declarations of the core's functions are C only.
#pragma once

#include <windows.h>

#include <uiautomationclient.h>
#include <uiautomationcore.h>

const HRESULT UIA_E_ELEMENTNOTAVAILABLE = (HRESULT)0x80040201;
const HRESULT UIA_E_INVALIDOPERATION = (HRESULT)0x80131509;
const LONG UiaRootObjectId = -25;
const LONG UiaAppendRuntimeId = 3;

const PATTERNID VALUE_PATTERN_ID = UIA_ValuePatternId;
const PATTERNID TRANSFORM_PATTERN_ID = UIA_TransformPatternId;
const CONTROLTYPEID CUSTOM_CONTROL_TYPE_ID = 50025;
const CONTROLTYPEID PANE_CONTROL_TYPE_ID = 50033;
const EVENTID FOCUS_CHANGED_EVENT_ID = 20005;

EXTERN_C const IID IID_IValueProvider;
EXTERN_C const IID IID_ITransformProvider;

typedef struct IValueProvider IValueProvider;
struct IValueProviderVtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(IValueProvider *This, REFIID riid, void **object);
    ULONG(STDMETHODCALLTYPE *AddRef)(IValueProvider *This);
    ULONG(STDMETHODCALLTYPE *Release)(IValueProvider *This);
    HRESULT(STDMETHODCALLTYPE *SetValue)(IValueProvider *This, LPCWSTR value);
    HRESULT(STDMETHODCALLTYPE *get_Value)(IValueProvider *This, BSTR *value);
    HRESULT(STDMETHODCALLTYPE *get_IsReadOnly)(IValueProvider *This, BOOL *readOnly);
};
struct IValueProvider {
    IValueProviderVtbl *lpVtbl;
};

typedef struct ITransformProvider ITransformProvider;
struct ITransformProviderVtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)
    (ITransformProvider *This, REFIID riid, void **object);
    ULONG(STDMETHODCALLTYPE *AddRef)(ITransformProvider *This);
    ULONG(STDMETHODCALLTYPE *Release)(ITransformProvider *This);
    HRESULT(STDMETHODCALLTYPE *Move)(ITransformProvider *This, double x, double y);
    HRESULT(STDMETHODCALLTYPE *Resize)(ITransformProvider *This, double width, double height);
    HRESULT(STDMETHODCALLTYPE *Rotate)(ITransformProvider *This, double degrees);
    HRESULT(STDMETHODCALLTYPE *get_CanMove)(ITransformProvider *This, BOOL *canMove);
    HRESULT(STDMETHODCALLTYPE *get_CanResize)(ITransformProvider *This, BOOL *canResize);
    HRESULT(STDMETHODCALLTYPE *get_CanRotate)(ITransformProvider *This, BOOL *canRotate);
};
struct ITransformProvider {
    ITransformProviderVtbl *lpVtbl;
};
