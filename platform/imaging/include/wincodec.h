// The imaging component: the factory (CLSID_WICImagingFactory, created through CoCreateInstance),
// decoders for PNG, JPEG, TIFF, BMP, GIF and HD Photo (first frame; embedded ICC profiles come
// back as colour contexts), bitmaps in memory, the pixel-format converter and the HD Photo
// encoder.
#pragma once

#include "objbase.h"

typedef GUID WICPixelFormatGUID;
typedef GUID* REFWICPixelFormatGUID_PTR;
typedef const GUID& REFWICPixelFormatGUID;
// A colour with alpha in the top byte, then red, green and blue: 0xFFFF0000 is opaque red. This is
// not the byte order of a COLORREF.
typedef uint32_t WICColor;

// The fields are signed, so a rectangle can hold values that make no sense; the bitmaps and frames
// refuse a negative corner and a width or height that is not positive. The right and bottom edges
// are exclusive: in a bitmap 10 pixels wide, X = 8 with Width = 2 fits, and Width = 3 is refused
// with E_INVALIDARG.
typedef struct WICRect {
  INT X;
  INT Y;
  INT Width;
  INT Height;
} WICRect;

enum WICDecodeOptions { WICDecodeMetadataCacheOnDemand = 0, WICDecodeMetadataCacheOnLoad = 1 };
// Passed to the factory's CreateBitmap and CreateBitmapFromSource to say when the memory for the
// pixels is taken.
enum WICBitmapCreateCacheOption { WICBitmapNoCache = 0, WICBitmapCacheOnDemand = 1, WICBitmapCacheOnLoad = 2 };
enum WICBitmapEncoderCacheOption { WICBitmapEncoderCacheInMemory = 0, WICBitmapEncoderCacheTempFile = 1, WICBitmapEncoderNoCache = 2 };
// None and Solid share the value 0, so they cannot be told apart and cannot both be cases of one
// switch.
enum WICBitmapDitherType { WICBitmapDitherTypeNone = 0, WICBitmapDitherTypeSolid = 0, WICBitmapDitherTypeOrdered4x4 = 1 };
enum WICBitmapPaletteType { WICBitmapPaletteTypeCustom = 0, WICBitmapPaletteTypeMedianCut = 1 };
// The state of a colour context. It starts as Uninitialized, and one successful Initialize call
// moves it to Profile or ExifColorSpace for good; a later Initialize call with valid arguments is
// answered with WINCODEC_ERR_WRONGSTATE.
enum WICColorContextType { WICColorContextUninitialized = 0, WICColorContextProfile = 1, WICColorContextExifColorSpace = 2 };
// Bits that can be joined: 3 asks for reading and writing. Lock refuses flags that hold neither of
// them.
enum WICBitmapLockFlags { WICBitmapLockRead = 1, WICBitmapLockWrite = 2 };
// Bits that QueryCapability puts together in its DWORD answer, so test them with & and not with
// ==.
enum WICDecoderCapabilities { WICBitmapDecoderCapabilityCanDecodeAllImages = 0x2, WICBitmapDecoderCapabilityCanDecodeSomeImages = 0x4 };

// Errors of the component.
#define WINCODEC_ERR_WRONGSTATE _HRESULT_TYPEDEF_(0x88982F04L)
// Also the answer to a palette of more than 256 colours.
#define WINCODEC_ERR_VALUEOUTOFRANGE _HRESULT_TYPEDEF_(0x88982F05L)
#define WINCODEC_ERR_UNKNOWNIMAGEFORMAT _HRESULT_TYPEDEF_(0x88982F07L)
// Answered by GetProfileBytes when the context holds no profile, which includes a context that was
// set from an Exif colour space.
#define WINCODEC_ERR_NOTINITIALIZED _HRESULT_TYPEDEF_(0x88982F0CL)
// A bitmap gives out one lock at a time, read locks included. The earlier lock object must be
// released before Lock is called again.
#define WINCODEC_ERR_ALREADYLOCKED _HRESULT_TYPEDEF_(0x88982F0DL)
#define WINCODEC_ERR_CODECNOTHUMBNAIL _HRESULT_TYPEDEF_(0x88982F44L)
// The bitmap or frame has no colours to copy. For a format that is not indexed this is the
// ordinary answer, not a sign of damage.
#define WINCODEC_ERR_PALETTEUNAVAILABLE _HRESULT_TYPEDEF_(0x88982F45L)
#define WINCODEC_ERR_COMPONENTNOTFOUND _HRESULT_TYPEDEF_(0x88982F50L)
// Used for an image whose decoded size or format differs from its header, and for a profile file
// that is empty or too large.
#define WINCODEC_ERR_BADIMAGE _HRESULT_TYPEDEF_(0x88982F60L)
#define WINCODEC_ERR_FRAMEMISSING _HRESULT_TYPEDEF_(0x88982F62L)
// The pixel format is not one that the component can handle, so its row size and layout are not
// known.
#define WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT _HRESULT_TYPEDEF_(0x88982F80L)
#define WINCODEC_ERR_UNSUPPORTEDOPERATION _HRESULT_TYPEDEF_(0x88982F81L)
// The buffer must hold stride x (rows - 1) plus the bytes of one row. With a stride of 16, 3 rows
// and 10 bytes a row that is 42, not 48, since the last row needs no padding.
#define WINCODEC_ERR_INSUFFICIENTBUFFER _HRESULT_TYPEDEF_(0x88982F8CL)

// A bitmap held whole in memory (decoded whole, created, converted or locked) whose pixels would
// take more than this many bytes is refused with WINCODEC_ERR_VALUEOUTOFRANGE, and a size whose
// arithmetic overflows with HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW). A PNG, JPEG or TIFF
// frame whose rows are asked for from the top is decoded a band at a time and never held whole;
// a bitmap created with WICBitmapCacheOnDemand takes its memory only when it is locked; the HD
// Photo encoder holds a band of rows and the encoded bytes.
inline constexpr unsigned long long kMaxBitmapBytes = 1ull << 30;

QXV_DEFINE_GUID(CLSID_WICImagingFactory, 0xcacaf262, 0x9370, 0x4615, 0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a);

// The container formats name the kind of file. They are passed to CreateDecoder and CreateEncoder
// and come back from GetContainerFormat. Callers compare them by value, so they must stay as the
// platform defines them.
QXV_DEFINE_GUID(GUID_ContainerFormatBmp, 0x0af1d87e, 0xfcfe, 0x4188, 0xbd, 0xeb, 0xa7, 0x90, 0x64, 0x71, 0xcb, 0xe3);
QXV_DEFINE_GUID(GUID_ContainerFormatPng, 0x1b7cfaf4, 0x713f, 0x473c, 0xbb, 0xcd, 0x61, 0x37, 0x42, 0x5f, 0xae, 0xaf);
QXV_DEFINE_GUID(GUID_ContainerFormatJpeg, 0x19e4a5aa, 0x5662, 0x4fc5, 0xa0, 0xc0, 0x17, 0x58, 0x02, 0x8e, 0x10, 0x57);
QXV_DEFINE_GUID(GUID_ContainerFormatTiff, 0x163bcc30, 0xe2e9, 0x4f0b, 0x96, 0x1d, 0xa3, 0xe9, 0xfd, 0xb7, 0x88, 0xa3);
QXV_DEFINE_GUID(GUID_ContainerFormatGif, 0x1f8a5601, 0x7d4d, 0x4cbd, 0x9c, 0x82, 0x1b, 0xc8, 0xd4, 0xee, 0xb9, 0xa5);
QXV_DEFINE_GUID(GUID_ContainerFormatWmp, 0x57a37caa, 0x367a, 0x4540, 0x91, 0x6b, 0xf1, 0x83, 0xc5, 0x09, 0x3a, 0x4b);

// The pixel formats: {6FDDC324-4E03-4BFE-B185-3D77768DC9xx}.
#define QXV_WIC_PIXEL_FORMAT(name, last) \
  QXV_DEFINE_GUID(GUID_WICPixelFormat##name, 0x6fddc324, 0x4e03, 0x4bfe, 0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, last)
// The formats differ in their last byte alone, and those bytes do not follow the order of this
// list: 64bppRGBFixedPoint is 0x40 and stands beside 0x1d. Compare whole GUIDs and draw nothing
// from the numeric order.
QXV_WIC_PIXEL_FORMAT(DontCare, 0x00);
// In the indexed formats a pixel is a number into the palette, so the pixels mean little without
// CopyPalette. Below 8 bits the first pixel sits in the highest bits of a byte: at 1 bit a pixel,
// pixel 0 is 0x80 and pixel 7 is 0x01.
QXV_WIC_PIXEL_FORMAT(1bppIndexed, 0x01);
QXV_WIC_PIXEL_FORMAT(2bppIndexed, 0x02);
QXV_WIC_PIXEL_FORMAT(4bppIndexed, 0x03);
QXV_WIC_PIXEL_FORMAT(8bppIndexed, 0x04);
// One bit a pixel like 1bppIndexed, but with fixed meanings and no palette: 0 is black and 1 is
// white.
QXV_WIC_PIXEL_FORMAT(BlackWhite, 0x05);
QXV_WIC_PIXEL_FORMAT(2bppGray, 0x06);
QXV_WIC_PIXEL_FORMAT(4bppGray, 0x07);
QXV_WIC_PIXEL_FORMAT(8bppGray, 0x08);
QXV_WIC_PIXEL_FORMAT(16bppBGR555, 0x09);
QXV_WIC_PIXEL_FORMAT(16bppBGR565, 0x0a);
QXV_WIC_PIXEL_FORMAT(16bppGray, 0x0b);
// For the 8-bit channel formats the letters give the order of the bytes in memory: BGR starts with
// blue, RGB with red. Mixing up the two swaps red and blue in the picture without any error.
QXV_WIC_PIXEL_FORMAT(24bppBGR, 0x0c);
QXV_WIC_PIXEL_FORMAT(24bppRGB, 0x0d);
// 32 bits for three 8-bit channels: the fourth byte is padding and must not be read as alpha.
QXV_WIC_PIXEL_FORMAT(32bppBGR, 0x0e);
QXV_WIC_PIXEL_FORMAT(32bppBGRA, 0x0f);
// The P means that the colour channels are already multiplied by alpha. Half-transparent white is
// about 128 in all four bytes here, and 255, 255, 255, 128 in 32bppBGRA.
QXV_WIC_PIXEL_FORMAT(32bppPBGRA, 0x10);
QXV_WIC_PIXEL_FORMAT(32bppGrayFloat, 0x11);
QXV_WIC_PIXEL_FORMAT(48bppRGBFixedPoint, 0x12);
QXV_WIC_PIXEL_FORMAT(16bppGrayFixedPoint, 0x13);
QXV_WIC_PIXEL_FORMAT(32bppBGR101010, 0x14);
QXV_WIC_PIXEL_FORMAT(48bppRGB, 0x15);
QXV_WIC_PIXEL_FORMAT(64bppRGBA, 0x16);
QXV_WIC_PIXEL_FORMAT(64bppPRGBA, 0x17);
QXV_WIC_PIXEL_FORMAT(96bppRGBFixedPoint, 0x18);
QXV_WIC_PIXEL_FORMAT(128bppRGBAFloat, 0x19);
QXV_WIC_PIXEL_FORMAT(128bppPRGBAFloat, 0x1a);
QXV_WIC_PIXEL_FORMAT(128bppRGBFloat, 0x1b);
QXV_WIC_PIXEL_FORMAT(32bppCMYK, 0x1c);
QXV_WIC_PIXEL_FORMAT(64bppRGBAFixedPoint, 0x1d);
// The bit count includes padding: three 16-bit channels use 48 of the 64 bits. The other RGB
// formats of 64 and 128 bits without an A are padded in the same way.
QXV_WIC_PIXEL_FORMAT(64bppRGBFixedPoint, 0x40);
QXV_WIC_PIXEL_FORMAT(128bppRGBAFixedPoint, 0x1e);
QXV_WIC_PIXEL_FORMAT(128bppRGBFixedPoint, 0x41);
QXV_WIC_PIXEL_FORMAT(64bppRGBAHalf, 0x3a);
QXV_WIC_PIXEL_FORMAT(64bppRGBHalf, 0x42);
QXV_WIC_PIXEL_FORMAT(48bppRGBHalf, 0x3b);
// Three 8-bit mantissas share one 8-bit exponent, so the bytes cannot be used as plain colour
// values.
QXV_WIC_PIXEL_FORMAT(32bppRGBE, 0x3d);
QXV_WIC_PIXEL_FORMAT(16bppGrayHalf, 0x3e);
QXV_WIC_PIXEL_FORMAT(32bppGrayFixedPoint, 0x3f);
QXV_WIC_PIXEL_FORMAT(64bppCMYK, 0x1f);
// The n-channel formats say how many channels there are but not what they mean; a colour profile
// has to tell. The size of a channel is the bit count divided by the channels: 24bpp3Channels has
// 8 bits for each, 48bpp3Channels has 16.
QXV_WIC_PIXEL_FORMAT(24bpp3Channels, 0x20);
QXV_WIC_PIXEL_FORMAT(32bpp4Channels, 0x21);
QXV_WIC_PIXEL_FORMAT(40bpp5Channels, 0x22);
QXV_WIC_PIXEL_FORMAT(48bpp6Channels, 0x23);
QXV_WIC_PIXEL_FORMAT(56bpp7Channels, 0x24);
QXV_WIC_PIXEL_FORMAT(64bpp8Channels, 0x25);
QXV_WIC_PIXEL_FORMAT(48bpp3Channels, 0x26);
QXV_WIC_PIXEL_FORMAT(64bpp4Channels, 0x27);
QXV_WIC_PIXEL_FORMAT(80bpp5Channels, 0x28);
QXV_WIC_PIXEL_FORMAT(96bpp6Channels, 0x29);
QXV_WIC_PIXEL_FORMAT(112bpp7Channels, 0x2a);
QXV_WIC_PIXEL_FORMAT(128bpp8Channels, 0x2b);
// Alpha comes on top of the four inks, which makes five channels: 5 x 8 = 40 bits here and 5 x 16
// = 80 bits in the next format.
QXV_WIC_PIXEL_FORMAT(40bppCMYKAlpha, 0x2c);
QXV_WIC_PIXEL_FORMAT(80bppCMYKAlpha, 0x2d);
// The number in the name leaves out alpha: 32bpp3ChannelsAlpha has 3 + 1 channels of 8 bits, and
// 64bpp3ChannelsAlpha has 3 + 1 of 16.
QXV_WIC_PIXEL_FORMAT(32bpp3ChannelsAlpha, 0x2e);
QXV_WIC_PIXEL_FORMAT(40bpp4ChannelsAlpha, 0x2f);
QXV_WIC_PIXEL_FORMAT(48bpp5ChannelsAlpha, 0x30);
QXV_WIC_PIXEL_FORMAT(56bpp6ChannelsAlpha, 0x31);
QXV_WIC_PIXEL_FORMAT(64bpp7ChannelsAlpha, 0x32);
QXV_WIC_PIXEL_FORMAT(72bpp8ChannelsAlpha, 0x33);
QXV_WIC_PIXEL_FORMAT(64bpp3ChannelsAlpha, 0x34);
QXV_WIC_PIXEL_FORMAT(80bpp4ChannelsAlpha, 0x35);
QXV_WIC_PIXEL_FORMAT(96bpp5ChannelsAlpha, 0x36);
QXV_WIC_PIXEL_FORMAT(112bpp6ChannelsAlpha, 0x37);
QXV_WIC_PIXEL_FORMAT(128bpp7ChannelsAlpha, 0x38);
QXV_WIC_PIXEL_FORMAT(144bpp8ChannelsAlpha, 0x39);
#undef QXV_WIC_PIXEL_FORMAT

// The identifiers from here to IID_IWICBitmapFrameEncode differ in their first field alone, so a
// slip in that field can name another interface of the group. QueryInterface relies on these
// values to choose the pointer it gives back.
QXV_DEFINE_GUID(IID_IWICPalette, 0x00000040, 0xa8f2, 0x4877, 0xba, 0x0a, 0xfd, 0x2b, 0x66, 0x45, 0xfb, 0x94);
QXV_DEFINE_GUID(IID_IWICBitmapSource, 0x00000120, 0xa8f2, 0x4877, 0xba, 0x0a, 0xfd, 0x2b, 0x66, 0x45, 0xfb, 0x94);
QXV_DEFINE_GUID(IID_IWICBitmap, 0x00000121, 0xa8f2, 0x4877, 0xba, 0x0a, 0xfd, 0x2b, 0x66, 0x45, 0xfb, 0x94);
QXV_DEFINE_GUID(IID_IWICBitmapLock, 0x00000123, 0xa8f2, 0x4877, 0xba, 0x0a, 0xfd, 0x2b, 0x66, 0x45, 0xfb, 0x94);
QXV_DEFINE_GUID(IID_IWICFormatConverter, 0x00000301, 0xa8f2, 0x4877, 0xba, 0x0a, 0xfd, 0x2b, 0x66, 0x45, 0xfb, 0x94);
QXV_DEFINE_GUID(IID_IWICBitmapEncoder, 0x00000103, 0xa8f2, 0x4877, 0xba, 0x0a, 0xfd, 0x2b, 0x66, 0x45, 0xfb, 0x94);
QXV_DEFINE_GUID(IID_IWICBitmapFrameEncode, 0x00000105, 0xa8f2, 0x4877, 0xba, 0x0a, 0xfd, 0x2b, 0x66, 0x45, 0xfb, 0x94);
QXV_DEFINE_GUID(IID_IWICBitmapDecoder, 0x9edde9e7, 0x8dee, 0x47ea, 0x99, 0xdf, 0xe6, 0xfa, 0xf2, 0xed, 0x44, 0xbf);
QXV_DEFINE_GUID(IID_IWICBitmapFrameDecode, 0x3b16811b, 0x6a43, 0x4ec9, 0xa8, 0x13, 0x3d, 0x93, 0x0c, 0x13, 0xb9, 0x40);
QXV_DEFINE_GUID(IID_IWICColorContext, 0x3c613a02, 0x34b2, 0x44ea, 0x9a, 0x7c, 0x45, 0xae, 0xa9, 0xc6, 0xfd, 0x6d);
QXV_DEFINE_GUID(IID_IWICImagingFactory, 0xec5ec8a9, 0xc395, 0x4314, 0x9c, 0x77, 0x54, 0xd7, 0xa9, 0x35, 0xff, 0x70);
QXV_DEFINE_GUID(IID_IPropertyBag2, 0x22f55882, 0x280b, 0x11d0, 0xa8, 0xa9, 0x00, 0xa0, 0xc9, 0x0c, 0x20, 0x04);

// The order of the methods in this and the other interfaces fixes their places in the virtual
// table, so a method put in the middle breaks callers that are not rebuilt. The protected
// destructor keeps callers from deleting through an interface pointer; objects go away through
// Release. A new palette is empty until one of the Initialize methods fills it.
interface IWICPalette : public IUnknown {
  STDMETHOD(InitializePredefined)(WICBitmapPaletteType type, BOOL addTransparent) PURE;
  STDMETHOD(InitializeCustom)(WICColor* colors, UINT count) PURE;
  STDMETHOD(InitializeFromBitmap)(struct IWICBitmapSource* source, UINT count, BOOL addTransparent) PURE;
  STDMETHOD(InitializeFromPalette)(IWICPalette* palette) PURE;
  STDMETHOD(GetType)(WICBitmapPaletteType* type) PURE;
  STDMETHOD(GetColorCount)(UINT* count) PURE;
  STDMETHOD(GetColors)(UINT count, WICColor* colors, UINT* actual) PURE;
  STDMETHOD(IsBlackWhite)(BOOL* result) PURE;
  STDMETHOD(IsGrayscale)(BOOL* result) PURE;
  STDMETHOD(HasAlpha)(BOOL* result) PURE;
 protected:
  ~IWICPalette() = default;
};

// The common face of whatever gives pixels: bitmaps, decoded frames and format converters. One
// source can be built on another, and the work is done when CopyPixels asks for rows. Reading from
// the top down in bands therefore suits it best, since going back may cost a second decode.
interface IWICBitmapSource : public IUnknown {
  STDMETHOD(GetSize)(UINT* width, UINT* height) PURE;
  STDMETHOD(GetPixelFormat)(WICPixelFormatGUID* format) PURE;
  STDMETHOD(GetResolution)(double* dpiX, double* dpiY) PURE;
  STDMETHOD(CopyPalette)(IWICPalette* palette) PURE;
  // rect null: the whole bitmap. stride: bytes between rows in buffer; bufferSize must hold
  // stride x (rows - 1) plus one row.
  STDMETHOD(CopyPixels)(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) PURE;
 protected:
  ~IWICBitmapSource() = default;
};

// A window onto the memory of a locked bitmap. The data pointer is good while the lock object
// lives, and releasing the lock is what unlocks the bitmap; there is no Unlock method. GetStride
// answers the distance between rows of the whole bitmap, which is usually more than the locked
// rectangle needs.
interface IWICBitmapLock : public IUnknown {
  STDMETHOD(GetSize)(UINT* width, UINT* height) PURE;
  STDMETHOD(GetStride)(UINT* stride) PURE;
  STDMETHOD(GetDataPointer)(UINT* bufferSize, BYTE** data) PURE;
  STDMETHOD(GetPixelFormat)(WICPixelFormatGUID* format) PURE;
 protected:
  ~IWICBitmapLock() = default;
};

// A source whose pixels can also be written, through the pointer that a lock gives. Size and pixel
// format have no setters and stay as they were at creation.
interface IWICBitmap : public IWICBitmapSource {
  STDMETHOD(Lock)(const WICRect* rect, DWORD flags, IWICBitmapLock** lock) PURE;
  STDMETHOD(SetPalette)(IWICPalette* palette) PURE;
  STDMETHOD(SetResolution)(double dpiX, double dpiY) PURE;
 protected:
  ~IWICBitmap() = default;
};

// Holds either the bytes of an ICC profile or the number of an Exif colour space. It can be set
// once; for another profile, make a new context.
interface IWICColorContext : public IUnknown {
  STDMETHOD(InitializeFromFilename)(LPCWSTR fileName) PURE;
  STDMETHOD(InitializeFromMemory)(const BYTE* buffer, UINT size) PURE;
  STDMETHOD(InitializeFromExifColorSpace)(UINT value) PURE;
  STDMETHOD(GetType)(WICColorContextType* type) PURE;
  // A null buffer with size 0 answers the size in *actual.
  STDMETHOD(GetProfileBytes)(UINT size, BYTE* buffer, UINT* actual) PURE;
  STDMETHOD(GetExifColorSpace)(UINT* value) PURE;
 protected:
  ~IWICColorContext() = default;
};

// One image of a file, read as a bitmap source. For GetColorContexts, call with count 0 to learn
// the number, create that many contexts through the factory, then call again to have them filled.
interface IWICBitmapFrameDecode : public IWICBitmapSource {
  STDMETHOD(GetMetadataQueryReader)(IUnknown** reader) PURE;
  STDMETHOD(GetColorContexts)(UINT count, IWICColorContext** contexts, UINT* actual) PURE;
  STDMETHOD(GetThumbnail)(IWICBitmapSource** thumbnail) PURE;
 protected:
  ~IWICBitmapFrameDecode() = default;
};

// A decoder from CreateDecoder gets its data through Initialize, which has to come before the
// frames are asked for. The factory's CreateDecoderFrom methods do that step themselves.
interface IWICBitmapDecoder : public IUnknown {
  STDMETHOD(QueryCapability)(IStream* stream, DWORD* capability) PURE;
  STDMETHOD(Initialize)(IStream* stream, WICDecodeOptions options) PURE;
  STDMETHOD(GetContainerFormat)(GUID* format) PURE;
  STDMETHOD(GetDecoderInfo)(IUnknown** info) PURE;
  STDMETHOD(CopyPalette)(IWICPalette* palette) PURE;
  STDMETHOD(GetMetadataQueryReader)(IUnknown** reader) PURE;
  STDMETHOD(GetPreview)(IWICBitmapSource** preview) PURE;
  STDMETHOD(GetColorContexts)(UINT count, IWICColorContext** contexts, UINT* actual) PURE;
  STDMETHOD(GetThumbnail)(IWICBitmapSource** thumbnail) PURE;
  STDMETHOD(GetFrameCount)(UINT* count) PURE;
  STDMETHOD(GetFrame)(UINT index, IWICBitmapFrameDecode** frame) PURE;
 protected:
  ~IWICBitmapDecoder() = default;
};

// Initialize ties the converter to its source and target format and must come before the reading
// methods. From then on the converter is itself a source, and CopyPixels answers pixels in the
// target format.
interface IWICFormatConverter : public IWICBitmapSource {
  STDMETHOD(Initialize)(IWICBitmapSource* source, REFWICPixelFormatGUID target, WICBitmapDitherType dither,
                        IWICPalette* palette, double alphaThreshold, WICBitmapPaletteType paletteType) PURE;
  STDMETHOD(CanConvert)(REFWICPixelFormatGUID from, REFWICPixelFormatGUID to, BOOL* result) PURE;
 protected:
  ~IWICFormatConverter() = default;
};

// Describes one named option in a property bag; its value travels apart from it, in the VARIANT at
// the same index.
typedef struct tagPROPBAG2 {
  DWORD dwType;
  VARTYPE vt;
  WORD cfType;
  DWORD dwHint;
  LPOLESTR pstrName;
  CLSID clsid;
} PROPBAG2;

// The encoder options of a new frame. This component's HD Photo encoder always writes lossless
// and offers no options: the bag is empty and refuses writes with E_INVALIDARG.
interface IPropertyBag2 : public IUnknown {
  STDMETHOD(Read)(ULONG count, PROPBAG2* bag, IUnknown* errorLog, VARIANT* values, HRESULT* errors) PURE;
  STDMETHOD(Write)(ULONG count, PROPBAG2* bag, VARIANT* values) PURE;
  STDMETHOD(CountProperties)(ULONG* count) PURE;
  STDMETHOD(GetPropertyInfo)(ULONG first, ULONG count, PROPBAG2* bag, ULONG* actual) PURE;
  STDMETHOD(LoadObject)(LPCOLESTR name, DWORD hint, IUnknown* object, IUnknown* errorLog) PURE;
 protected:
  ~IPropertyBag2() = default;
};

// The calls have an order: Initialize, then size, resolution and pixel format, then the pixels,
// then Commit. Look at the format that SetPixelFormat hands back before writing, because the rows
// must be in that format and not in the one asked for. Repeated WritePixels calls go on from the
// row where the last one ended.
interface IWICBitmapFrameEncode : public IUnknown {
  STDMETHOD(Initialize)(IPropertyBag2* options) PURE;
  STDMETHOD(SetSize)(UINT width, UINT height) PURE;
  STDMETHOD(SetResolution)(double dpiX, double dpiY) PURE;
  // The encoder answers in *format the format it will write (the asked one when it can).
  STDMETHOD(SetPixelFormat)(WICPixelFormatGUID* format) PURE;
  STDMETHOD(SetColorContexts)(UINT count, IWICColorContext** contexts) PURE;
  STDMETHOD(SetPalette)(IWICPalette* palette) PURE;
  STDMETHOD(SetThumbnail)(IWICBitmapSource* thumbnail) PURE;
  STDMETHOD(WritePixels)(UINT lineCount, UINT stride, UINT bufferSize, BYTE* pixels) PURE;
  STDMETHOD(WriteSource)(IWICBitmapSource* source, WICRect* rect) PURE;
  STDMETHOD(Commit)() PURE;
  STDMETHOD(GetMetadataQueryWriter)(IUnknown** writer) PURE;
 protected:
  ~IWICBitmapFrameEncode() = default;
};

// Initialize with the target stream first, then CreateNewFrame. Each frame is committed before the
// encoder itself, whose Commit finishes the file; without that last call the stream does not hold
// a complete image.
interface IWICBitmapEncoder : public IUnknown {
  STDMETHOD(Initialize)(IStream* stream, WICBitmapEncoderCacheOption option) PURE;
  STDMETHOD(GetContainerFormat)(GUID* format) PURE;
  STDMETHOD(GetEncoderInfo)(IUnknown** info) PURE;
  STDMETHOD(SetColorContexts)(UINT count, IWICColorContext** contexts) PURE;
  STDMETHOD(SetPalette)(IWICPalette* palette) PURE;
  STDMETHOD(SetThumbnail)(IWICBitmapSource* thumbnail) PURE;
  STDMETHOD(SetPreview)(IWICBitmapSource* preview) PURE;
  STDMETHOD(CreateNewFrame)(IWICBitmapFrameEncode** frame, IPropertyBag2** options) PURE;
  STDMETHOD(Commit)() PURE;
  STDMETHOD(GetMetadataQueryWriter)(IUnknown** writer) PURE;
 protected:
  ~IWICBitmapEncoder() = default;
};

// The factory. Methods this component does not offer answer E_NOTIMPL.
interface IWICImagingFactory : public IUnknown {
  STDMETHOD(CreateDecoderFromFilename)(LPCWSTR name, const GUID* vendor, DWORD access, WICDecodeOptions options,
                                       IWICBitmapDecoder** decoder) PURE;
  STDMETHOD(CreateDecoderFromStream)(IStream* stream, const GUID* vendor, WICDecodeOptions options,
                                     IWICBitmapDecoder** decoder) PURE;
  STDMETHOD(CreateDecoderFromFileHandle)(ULONG_PTR file, const GUID* vendor, WICDecodeOptions options,
                                         IWICBitmapDecoder** decoder) PURE;
  STDMETHOD(CreateComponentInfo)(REFCLSID component, IUnknown** info) PURE;
  STDMETHOD(CreateDecoder)(REFGUID container, const GUID* vendor, IWICBitmapDecoder** decoder) PURE;
  STDMETHOD(CreateEncoder)(REFGUID container, const GUID* vendor, IWICBitmapEncoder** encoder) PURE;
  STDMETHOD(CreatePalette)(IWICPalette** palette) PURE;
  STDMETHOD(CreateFormatConverter)(IWICFormatConverter** converter) PURE;
  STDMETHOD(CreateBitmapScaler)(IUnknown** scaler) PURE;
  STDMETHOD(CreateBitmapClipper)(IUnknown** clipper) PURE;
  STDMETHOD(CreateBitmapFlipRotator)(IUnknown** flipRotator) PURE;
  STDMETHOD(CreateStream)(IUnknown** stream) PURE;
  STDMETHOD(CreateColorContext)(IWICColorContext** context) PURE;
  STDMETHOD(CreateColorTransformer)(IUnknown** transformer) PURE;
  STDMETHOD(CreateBitmap)(UINT width, UINT height, REFWICPixelFormatGUID format, WICBitmapCreateCacheOption option,
                          IWICBitmap** bitmap) PURE;
  STDMETHOD(CreateBitmapFromSource)(IWICBitmapSource* source, WICBitmapCreateCacheOption option,
                                    IWICBitmap** bitmap) PURE;
  STDMETHOD(CreateBitmapFromSourceRect)(IWICBitmapSource* source, UINT x, UINT y, UINT width, UINT height,
                                        IWICBitmap** bitmap) PURE;
  STDMETHOD(CreateBitmapFromMemory)(UINT width, UINT height, REFWICPixelFormatGUID format, UINT stride,
                                    UINT bufferSize, BYTE* buffer, IWICBitmap** bitmap) PURE;
  STDMETHOD(CreateBitmapFromHBITMAP)(HANDLE bitmap, HANDLE palette, DWORD options, IWICBitmap** result) PURE;
  STDMETHOD(CreateBitmapFromHICON)(HANDLE icon, IWICBitmap** bitmap) PURE;
  STDMETHOD(CreateComponentEnumerator)(DWORD types, DWORD options, IUnknown** enumerator) PURE;
  STDMETHOD(CreateFastMetadataEncoderFromDecoder)(IWICBitmapDecoder* decoder, IUnknown** encoder) PURE;
  STDMETHOD(CreateFastMetadataEncoderFromFrameDecode)(IWICBitmapFrameDecode* frame, IUnknown** encoder) PURE;
  STDMETHOD(CreateQueryWriter)(REFGUID format, const GUID* vendor, IUnknown** writer) PURE;
  STDMETHOD(CreateQueryWriterFromReader)(IUnknown* reader, const GUID* vendor, IUnknown** writer) PURE;
 protected:
  ~IWICImagingFactory() = default;
};
