// Wine's automation client and the component's providers, for the tests that act as an
// assistive program.
#include "automation_client.h"

#include "kelvo_recording.h"

const IID VALUE_PROVIDER_IID = {
    0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
const IID TRANSFORM_PROVIDER_IID = {
    0x6829ddc4, 0x4f91, 0x4ffa, {0xb8, 0x6f, 0xbd, 0x3e, 0x29, 0x87, 0xcb, 0x4c}};

// A missing library gives a structure of null pointers, and a missing export leaves only its own
// member null, so the test program starts in either case and callers must test a member before
// use. The library stays loaded after the return because the pointers lead into it.
UiaClient LoadUiaClient()
{
    HMODULE core = LoadLibraryA("uiautomationcore.dll");
    UiaClient c = {};
    if (!core)
        return c;
    c.NodeFromHandle =
        (decltype(c.NodeFromHandle))(void *)GetProcAddress(core, "UiaNodeFromHandle");
    c.NodeFromProvider =
        (decltype(c.NodeFromProvider))(void *)GetProcAddress(core, "UiaNodeFromProvider");
    c.GetPropertyValue =
        (decltype(c.GetPropertyValue))(void *)GetProcAddress(core, "UiaGetPropertyValue");
    c.NodeRelease = (decltype(c.NodeRelease))(void *)GetProcAddress(core, "UiaNodeRelease");
    return c;
}

IRawElementProviderSimple *AskForProvider(HWND window)
{
    // Clearing first means that an answer found below belongs to this request. It also drops what
    // the recorder held before, so read earlier calls first.
    UiaCalls().clear();
    SendMessageA(window, WM_GETOBJECT, 0, ROOT_OBJECT_ID);
    std::vector<UiaCall> answers = UiaCallsNamed("UiaReturnRawElementProvider");
    if (answers.empty() || answers.back().window != window)
        return NULL;
    return (IRawElementProviderSimple *)answers.back().provider;
}

IRawElementProviderFragment *FragmentOf(IRawElementProviderSimple *element)
{
    IRawElementProviderFragment *fragment = NULL;
    if (element)
        element->QueryInterface(IID_IRawElementProviderFragment, (void **)&fragment);
    return fragment;
}

IRawElementProviderSimple *FrameElementOf(IRawElementProviderSimple *imageWindow)
{
    IRawElementProviderFragment *root = FragmentOf(imageWindow), *child = NULL;
    IRawElementProviderSimple *frame = NULL;
    // Navigate can report S_OK with a null child where there is no element in that direction, so
    // both are tested.
    if (root && root->Navigate(NavigateDirection_FirstChild, &child) == S_OK && child)
        child->QueryInterface(IID_IRawElementProviderSimple, (void **)&frame);
    return frame;
}

static IUnknown *PatternOf(IRawElementProviderSimple *element, PATTERNID id)
{
    IUnknown *pattern = NULL;
    if (!element || element->GetPatternProvider(id, &pattern) != S_OK)
        return NULL;
    return pattern;
}

ValueProvider *ValuePatternOf(IRawElementProviderSimple *element)
{
    // The cast asks for no interface: it relies on the pointer returned for this pattern id
    // already being the value interface.
    return (ValueProvider *)PatternOf(element, VALUE_PATTERN);
}

TransformProvider *TransformPatternOf(IRawElementProviderSimple *element)
{
    return (TransformProvider *)PatternOf(element, TRANSFORM_PATTERN);
}
