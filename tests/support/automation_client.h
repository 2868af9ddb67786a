// What the tests need to play an assistive program: the patterns' interfaces and the ids that
// the mingw-w64 headers lack, Wine's automation client looked up at run time, and the
// providers the component handed to the automation core, as the recorder saw them.
#pragma once

#include <windows.h>

#include <oleauto.h>
#include <uiautomationcore.h>

// Outside any anonymous namespace: the compiler would take a call on an interface that no
// class of the file implements for one that cannot happen.
struct ValueProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR *value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL *readOnly) = 0;
};
struct TransformProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Move(double x, double y) = 0;
    virtual HRESULT STDMETHODCALLTYPE Resize(double width, double height) = 0;
    virtual HRESULT STDMETHODCALLTYPE Rotate(double degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanMove(BOOL *canMove) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanResize(BOOL *canResize) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanRotate(BOOL *canRotate) = 0;
};

extern const IID VALUE_PROVIDER_IID;
extern const IID TRANSFORM_PROVIDER_IID;
const HRESULT ELEMENT_NOT_AVAILABLE = (HRESULT)0x80040201;
const HRESULT INVALID_OPERATION = (HRESULT)0x80131509;
const LONG ROOT_OBJECT_ID = -25;
const PATTERNID VALUE_PATTERN = 10002, TRANSFORM_PATTERN = 10016;
const PROPERTYID BOUNDING_RECTANGLE = 30001, CONTROL_TYPE = 30003, LOCALIZED_TYPE = 30004,
                 NAME = 30005, IS_KEYBOARD_FOCUSABLE = 30009, HELP_TEXT = 30013,
                 VALUE_VALUE = 30045;
const LONG PANE = 50033, CUSTOM = 50025;
const EVENTID FOCUS_CHANGED = 20005;

typedef void *UiaNode;
struct UiaClient {
    HRESULT(WINAPI *NodeFromHandle)(HWND, UiaNode *);
    HRESULT(WINAPI *NodeFromProvider)(IRawElementProviderSimple *, UiaNode *);
    HRESULT(WINAPI *GetPropertyValue)(UiaNode, PROPERTYID, VARIANT *);
    BOOL(WINAPI *NodeRelease)(UiaNode);
};
// The client's functions of uiautomationcore.dll; null where it lacks one.
UiaClient LoadUiaClient();

// Sends WM_GETOBJECT for the window's root element and returns the provider the component
// answered with, or null.
IRawElementProviderSimple *AskForProvider(HWND window);
// The frame's element, the image window's one child; null where there is none.
IRawElementProviderSimple *FrameElementOf(IRawElementProviderSimple *imageWindow);
IRawElementProviderFragment *FragmentOf(IRawElementProviderSimple *element);
ValueProvider *ValuePatternOf(IRawElementProviderSimple *element);
TransformProvider *TransformPatternOf(IRawElementProviderSimple *element);
