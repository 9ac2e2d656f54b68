// The pixel-format GUIDs as jxrlib's own header defines them, for checking the component's table
// against a source it was not written from. Only jxrlib's headers are seen here.
#include <cstring>
#include <string>
#include <utility>
#include <vector>
// After the standard headers: jxrlib defines min and max as macros.
#include <JXRGlue.h>

// Gives pairs of a format name and the 16 bytes of its GUID, in the order of the list below. Names
// are the WIC spelling without any prefix.
std::vector<std::pair<std::string, std::vector<unsigned char>>> JxrPixelFormatGuids() {
  std::vector<std::pair<std::string, std::vector<unsigned char>>> out;
  // Takes the GUID as it lies in memory, so its first three fields are in the host's byte order:
  // on a little-endian machine a first field of 0x01020304 gives 04 03 02 01. A table compared
  // with this must be laid out the same way.
  auto add = [&](const char* name, const GUID& g) {
    std::vector<unsigned char> b(16);
    std::memcpy(b.data(), &g, 16);
    out.emplace_back(name, b);
  };
// The first argument is pasted onto jxrlib's prefix to find the constant, the second becomes the
// name as text. A(8bppGray, 8bppGray) adds "8bppGray" with GUID_PKPixelFormat8bppGray.
#define A(jxr, wic) add(#wic, GUID_PKPixelFormat##jxr)
  // The two spellings differ for three packed formats, where jxrlib says RGB and the WIC name says
  // BGR: 555 here, 565 on the next line and 101010 further down. Swapping the arguments would
  // break those entries.
  A(DontCare, DontCare); A(BlackWhite, BlackWhite); A(8bppGray, 8bppGray); A(16bppRGB555, 16bppBGR555);
  A(16bppRGB565, 16bppBGR565); A(16bppGray, 16bppGray); A(24bppBGR, 24bppBGR); A(24bppRGB, 24bppRGB);
  A(32bppBGR, 32bppBGR); A(32bppBGRA, 32bppBGRA); A(32bppPBGRA, 32bppPBGRA); A(32bppGrayFloat, 32bppGrayFloat);
  A(48bppRGBFixedPoint, 48bppRGBFixedPoint); A(16bppGrayFixedPoint, 16bppGrayFixedPoint);
  A(32bppRGB101010, 32bppBGR101010); A(48bppRGB, 48bppRGB); A(64bppRGBA, 64bppRGBA); A(64bppPRGBA, 64bppPRGBA);
  A(96bppRGBFixedPoint, 96bppRGBFixedPoint); A(128bppRGBAFloat, 128bppRGBAFloat);
  A(128bppPRGBAFloat, 128bppPRGBAFloat); A(128bppRGBFloat, 128bppRGBFloat); A(32bppCMYK, 32bppCMYK);
  A(64bppRGBAFixedPoint, 64bppRGBAFixedPoint); A(64bppRGBFixedPoint, 64bppRGBFixedPoint);
  A(128bppRGBAFixedPoint, 128bppRGBAFixedPoint); A(128bppRGBFixedPoint, 128bppRGBFixedPoint);
  A(64bppRGBAHalf, 64bppRGBAHalf); A(64bppRGBHalf, 64bppRGBHalf); A(48bppRGBHalf, 48bppRGBHalf);
  A(32bppRGBE, 32bppRGBE); A(16bppGrayHalf, 16bppGrayHalf); A(32bppGrayFixedPoint, 32bppGrayFixedPoint);
  A(64bppCMYK, 64bppCMYK); A(24bpp3Channels, 24bpp3Channels); A(32bpp4Channels, 32bpp4Channels);
  A(40bpp5Channels, 40bpp5Channels); A(48bpp6Channels, 48bpp6Channels); A(56bpp7Channels, 56bpp7Channels);
  A(64bpp8Channels, 64bpp8Channels); A(48bpp3Channels, 48bpp3Channels); A(64bpp4Channels, 64bpp4Channels);
  A(80bpp5Channels, 80bpp5Channels); A(96bpp6Channels, 96bpp6Channels); A(112bpp7Channels, 112bpp7Channels);
  A(128bpp8Channels, 128bpp8Channels); A(40bppCMYKAlpha, 40bppCMYKAlpha); A(80bppCMYKAlpha, 80bppCMYKAlpha);
  A(32bpp3ChannelsAlpha, 32bpp3ChannelsAlpha); A(40bpp4ChannelsAlpha, 40bpp4ChannelsAlpha);
  A(48bpp5ChannelsAlpha, 48bpp5ChannelsAlpha); A(56bpp6ChannelsAlpha, 56bpp6ChannelsAlpha);
  A(64bpp7ChannelsAlpha, 64bpp7ChannelsAlpha); A(72bpp8ChannelsAlpha, 72bpp8ChannelsAlpha);
  A(64bpp3ChannelsAlpha, 64bpp3ChannelsAlpha); A(80bpp4ChannelsAlpha, 80bpp4ChannelsAlpha);
  A(96bpp5ChannelsAlpha, 96bpp5ChannelsAlpha); A(112bpp6ChannelsAlpha, 112bpp6ChannelsAlpha);
  A(128bpp7ChannelsAlpha, 128bpp7ChannelsAlpha); A(144bpp8ChannelsAlpha, 144bpp8ChannelsAlpha);
#undef A
  return out;
}
