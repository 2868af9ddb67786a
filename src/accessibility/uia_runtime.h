// uiautomationcore.dll and oleaut32.dll, found at run time so that the library's imports stay
// the basic system ones and it still loads where UI Automation is missing. Every call does
// nothing (and fails) while its library is not there.
#pragma once

#include "accessibility/uia_interfaces.h"

// Loads both libraries from the system folder; true when both are there.
bool LoadUiaRuntime();

LRESULT UiaAnswer(HWND window, WPARAM wParam, LPARAM lParam, IRawElementProviderSimple *provider);
HRESULT UiaHostProvider(HWND window, IRawElementProviderSimple **provider);
void UiaPropertyChanged(IRawElementProviderSimple *provider, PROPERTYID property, VARIANT value);
void UiaEvent(IRawElementProviderSimple *provider, EVENTID event);
void UiaDisconnect(IRawElementProviderSimple *provider);

// Automation values: a string, a vector of doubles or 32-bit integers, and their release.
BSTR NewBstr(const WCHAR *text);
SAFEARRAY *NewVector(VARTYPE type, const void *values, int count);
void FreeVariant(VARIANT *value);
