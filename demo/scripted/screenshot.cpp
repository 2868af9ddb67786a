// Screenshots of the dialog: its client area as the host captures it, saved and read back as PNG
// through the system's image codecs (WIC).
#include <wincodec.h>

#include "app/demo.h"

// Turns the window's COLORREF values into packed blue, green, red bytes with no padding between
// rows, the layout SavePng writes and LoadPng returns, so pictures can be compared byte for byte.
// A pixel 0x00332211 becomes 33 22 11. When the capture is empty the result is false and *out
// keeps its old content.
bool CaptureClient(HWND window, Picture *out)
{
    WindowPixels shown = CaptureWindow(window);
    if (shown.pixels.empty())
        return false;
    out->width = shown.width;
    out->height = shown.height;
    out->bgr.resize(shown.pixels.size() * 3);
    for (size_t i = 0; i < shown.pixels.size(); i++) {
        out->bgr[i * 3] = GetBValue(shown.pixels[i]);
        out->bgr[i * 3 + 1] = GetGValue(shown.pixels[i]);
        out->bgr[i * 3 + 2] = GetRValue(shown.pixels[i]);
    }
    return true;
}

// Asks for the length first, then converts. The length counts the terminator: "a.png" gives 6, so
// the string gets 5 characters. A failed conversion (0) and an empty input (1) both give an empty
// string.
static std::wstring Wide(const std::string &s)
{
    int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, NULL, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
    return w;
}

// True means failure, so callers chain !Failed(...) with && and stop at the first step that fails.
// *error is written only then and so names that step; on success it is left alone.
static bool Failed(HRESULT hr, const char *what, std::string *error)
{
    if (SUCCEEDED(hr))
        return false;
    char text[96];
    snprintf(text, sizeof text, "%s failed (0x%08lx)", what, (unsigned long)hr);
    *error = text;
    return true;
}

// Takes the pointer by reference to clear it, and skips NULL, so cleanup can cover interfaces a
// broken chain never created.
template <class T> static void Release(T *&p)
{
    if (p)
        p->Release();
    p = NULL;
}

// COM must already be initialised on the calling thread. Returns NULL with *error set on failure;
// otherwise the caller owns the reference and releases it.
static IWICImagingFactory *Factory(std::string *error)
{
    IWICImagingFactory *factory = NULL;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, (void **)&factory);
    Failed(hr, "creating the WIC imaging factory", error);
    return factory;
}

bool SavePng(const Picture &picture, const std::string &path, std::string *error)
{
    IWICImagingFactory *factory = Factory(error);
    if (!factory)
        return false;
    IWICStream *stream = NULL;
    IWICBitmapEncoder *encoder = NULL;
    IWICBitmapFrameEncode *frame = NULL;
    IPropertyBag2 *options = NULL;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    std::wstring wpath = Wide(path);
    bool ok = !Failed(factory->CreateStream(&stream), "creating a stream", error) &&
              !Failed(stream->InitializeFromFilename(wpath.c_str(), GENERIC_WRITE),
                      "opening the file", error) &&
              !Failed(factory->CreateEncoder(GUID_ContainerFormatPng, NULL, &encoder),
                      "creating the PNG encoder", error) &&
              !Failed(encoder->Initialize(stream, WICBitmapEncoderNoCache), "starting the encoder",
                      error) &&
              !Failed(encoder->CreateNewFrame(&frame, &options), "adding a frame", error) &&
              !Failed(frame->Initialize(options), "starting the frame", error) &&
              !Failed(frame->SetSize(picture.width, picture.height), "setting the size", error) &&
              !Failed(frame->SetPixelFormat(&format), "setting the pixel format", error);
    // SetPixelFormat may replace the requested format with the nearest one the encoder supports.
    // Writing BGR bytes under another format would garble the image, so a substitution counts as a
    // failure.
    if (ok && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
        *error = "the PNG encoder does not take 24-bit BGR pixels";
        ok = false;
    }
    // The stride is exactly three bytes a pixel, 1920 for a width of 640. The frame has to be
    // committed before the encoder, which completes the file.
    ok = ok &&
         !Failed(frame->WritePixels(picture.height, picture.width * 3, (UINT)picture.bgr.size(),
                                    (BYTE *)&picture.bgr[0]),
                 "writing the pixels", error) &&
         !Failed(frame->Commit(), "finishing the frame", error) &&
         !Failed(encoder->Commit(), "finishing the file", error);
    // Reached after success and failure alike once the factory exists.
    Release(options);
    Release(frame);
    Release(encoder);
    Release(stream);
    Release(factory);
    return ok;
}

// Whatever pixel format the file holds, the converter delivers 24-bit BGR. *out stays untouched
// until the whole chain has succeeded.
bool LoadPng(const std::string &path, Picture *out, std::string *error)
{
    IWICImagingFactory *factory = Factory(error);
    if (!factory)
        return false;
    IWICBitmapDecoder *decoder = NULL;
    IWICBitmapFrameDecode *frame = NULL;
    IWICFormatConverter *converter = NULL;
    UINT w = 0, h = 0;
    std::wstring wpath = Wide(path);
    bool ok =
        !Failed(factory->CreateDecoderFromFilename(wpath.c_str(), NULL, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder),
                "opening the PNG file", error) &&
        !Failed(decoder->GetFrame(0, &frame), "reading its frame", error) &&
        !Failed(frame->GetSize(&w, &h), "reading its size", error) &&
        !Failed(factory->CreateFormatConverter(&converter), "creating a converter", error) &&
        !Failed(converter->Initialize(frame, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone,
                                      NULL, 0.0, WICBitmapPaletteTypeCustom),
                "converting to 24-bit BGR", error);
    if (ok) {
        out->width = (int)w;
        out->height = (int)h;
        // Sized before the copy, since CopyPixels fills a buffer the caller supplies; its NULL
        // rectangle means the whole image. An 800 x 600 picture takes 1,440,000 bytes at a stride
        // of 2400.
        out->bgr.resize((size_t)w * h * 3);
        ok = !Failed(converter->CopyPixels(NULL, w * 3, (UINT)out->bgr.size(), &out->bgr[0]),
                     "reading the pixels", error);
    }
    Release(converter);
    Release(frame);
    Release(decoder);
    Release(factory);
    return ok;
}
