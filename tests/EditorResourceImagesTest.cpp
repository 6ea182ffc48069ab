/*
 * Tests of the editor's embedded artwork. The expectedImages table lists each accessor with the
 * size, frame count and colour type the layout needs, in the same order as editorImageCatalogue.
 * The first test reads each PNG's header bytes directly, decodes it, and compares the row with the
 * catalogue entry at the same index. The remaining tests cover cached decoding and bad input, the
 * microphone index formula, opaque controls matching the background at their corners, where the
 * microphone heads sit, and how MicImageSet shares decoded strips and releases them.
 */
#include "resources/EditorResourceImages.h"
#include "resources/MicImageSet.h"
#include "tests/SameImageBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace
{
using Accessor = EditorResourceImages::Entry (*)() noexcept;

// One row per image. Rows must follow the catalogue's order, because the first test looks up the
// catalogue by the row's position in the array. rgb true means PNG colour type 2 with no alpha,
// which decodes to juce::Image::RGB; false means RGBA, which decodes to ARGB.
struct Expected
{
    const char* name;
    // Returns the embedded bytes; calling it is also how the tests reach decode, decodeCached and
    // dimensions.
    Accessor entry;
    // frames counts equal frames stacked vertically, so height must divide evenly by it:
    // smallKnobPng is 1326 / 51 = 26 pixels per frame.
    int width, height, frames;
    bool rgb;
};

using R = EditorResourceImages;

// Sizes, frame counts and colour types as the editor's layout needs them.
const Expected expectedImages[] {
    { "backgroundPng", R::backgroundPng, 650, 500, 1, false },
    { "headerPanelPng", R::headerPanelPng, 650, 30, 1, false },
    { "footerPanelPng", R::footerPanelPng, 650, 30, 1, false },
    { "smallKnobPng", R::smallKnobPng, 26, 1326, 51, false },
    { "gateKnobPng", R::gateKnobPng, 15, 765, 51, false },
    { "ampGainKnobPng", R::ampGainKnobPng, 48, 5050, 101, true },
    { "ampLowKnobPng", R::ampLowKnobPng, 47, 5050, 101, true },
    { "ampMidKnobPng", R::ampMidKnobPng, 46, 5050, 101, true },
    { "ampHighKnobPng", R::ampHighKnobPng, 46, 5050, 101, true },
    { "ampPresenceKnobPng", R::ampPresenceKnobPng, 46, 5050, 101, true },
    { "ampMasterKnobPng", R::ampMasterKnobPng, 44, 5050, 101, true },
    { "fxSpeedKnobPng", R::fxSpeedKnobPng, 46, 5050, 101, true },
    { "fxDepthKnobPng", R::fxDepthKnobPng, 46, 5050, 101, true },
    { "fxReverbKnobPng", R::fxReverbKnobPng, 46, 5050, 101, true },
    { "ampTypeSwitchPng", R::ampTypeSwitchPng, 13, 102, 3, true },
    { "ampChannelSwitchPng", R::ampChannelSwitchPng, 13, 48, 2, true },
    { "inputMeterPng", R::inputMeterPng, 46, 160, 10, false },
    { "clipLedPng", R::clipLedPng, 13, 26, 2, false },
    { "powerButtonPng", R::powerButtonPng, 21, 42, 2, false },
    { "ampOnSwitchPng", R::ampOnSwitchPng, 76, 96, 2, true },
    { "hiqButtonPng", R::hiqButtonPng, 29, 38, 2, false },
    { "cabSectionButtonPng", R::cabSectionButtonPng, 29, 38, 2, false },
    { "gateOnSwitchPng", R::gateOnSwitchPng, 32, 24, 2, false },
    { "abButtonPng", R::abButtonPng, 47, 40, 2, false },
    { "copyAToBPng", R::copyAToBPng, 47, 40, 2, false },
    { "copyBToAPng", R::copyBToAPng, 47, 40, 2, false },
    { "fxOnSwitchPng", R::fxOnSwitchPng, 14, 28, 2, true },
    { "fxSyncButtonPng", R::fxSyncButtonPng, 14, 26, 2, true },
    { "monoStereoButtonPng", R::monoStereoButtonPng, 24, 40, 2, false },
    { "cabOnButtonPng", R::cabOnButtonPng, 20, 40, 2, false },
    { "micPhaseButtonPng", R::micPhaseButtonPng, 20, 40, 2, false },
    { "micAngleButton1Png", R::micAngleButton1Png, 20, 40, 2, false },
    { "micAngleButton2Png", R::micAngleButton2Png, 20, 40, 2, false },
    { "autoResampleButtonPng", R::autoResampleButtonPng, 27, 36, 2, false },
    { "limiterButtonPng", R::limiterButtonPng, 27, 36, 2, false },
    { "fileButtonPng", R::fileButtonPng, 29, 36, 2, false },
    { "stepPrevPng", R::stepPrevPng, 14, 32, 2, false },
    { "stepNextPng", R::stepNextPng, 14, 32, 2, false },
    { "irLoadButtonPng", R::irLoadButtonPng, 20, 40, 2, false },
    { "irUnloadButtonPng", R::irUnloadButtonPng, 20, 40, 2, false },
    { "irPrevPng", R::irPrevPng, 14, 40, 2, false },
    { "irNextPng", R::irNextPng, 14, 40, 2, false },
    { "menuStripPng", R::menuStripPng, 240, 21, 1, false },
    { "monoPanningPanelPng", R::monoPanningPanelPng, 292, 21, 1, false },
    { "micVolPanLeftPanelPng", R::micVolPanLeftPanelPng, 240, 21, 1, false },
    { "micVolPanRightPanelPng", R::micVolPanRightPanelPng, 240, 21, 1, false },
    { "sliderThumbPng", R::sliderThumbPng, 10, 8, 1, false },
    { "cabMicPng", R::cabMicPng, 28, 35, 1, false },
    { "browserBackgroundPng", R::browserBackgroundPng, 640, 480, 1, true },
    { "saveAsTitlePng", R::saveAsTitlePng, 100, 20, 1, false },
    { "loadTitlePng", R::loadTitlePng, 100, 20, 1, false },
    { "okButtonPng", R::okButtonPng, 108, 60, 2, false },
    { "cancelButtonPng", R::cancelButtonPng, 108, 60, 2, false },
    { "saveButtonPng", R::saveButtonPng, 108, 60, 2, false },
    { "loadButtonPng", R::loadButtonPng, 108, 60, 2, false },
    { "newFolderButtonPng", R::newFolderButtonPng, 108, 60, 2, false },
    { "alertBackgroundPng", R::alertBackgroundPng, 486, 200, 1, false },
    { "warningIconPng", R::warningIconPng, 50, 50, 1, false },
    { "sadIconPng", R::sadIconPng, 50, 50, 1, false },
    { "aboutBackgroundPng", R::aboutBackgroundPng, 460, 381, 1, false },
    { "aboutCloseButtonPng", R::aboutCloseButtonPng, 15, 15, 1, false },
    { "micDynamic57LeftPng", R::micDynamic57LeftPng, 291, 7359, 33, false },
    { "micDynamic57LeftAngledPng", R::micDynamic57LeftAngledPng, 273, 7557, 33, false },
    { "micDynamic57RightPng", R::micDynamic57RightPng, 291, 7359, 33, false },
    { "micDynamic57RightAngledPng", R::micDynamic57RightAngledPng, 273, 7557, 33, false },
    { "micDynamic441LeftPng", R::micDynamic441LeftPng, 292, 7392, 33, false },
    { "micDynamic441LeftAngledPng", R::micDynamic441LeftAngledPng, 276, 7590, 33, false },
    { "micDynamic441RightPng", R::micDynamic441RightPng, 293, 7392, 33, false },
    { "micDynamic441RightAngledPng", R::micDynamic441RightAngledPng, 274, 7590, 33, false },
    { "micCondenser1LeftPng", R::micCondenser1LeftPng, 295, 8052, 33, false },
    { "micCondenser1LeftAngledPng", R::micCondenser1LeftAngledPng, 295, 8052, 33, false },
    { "micCondenser1RightPng", R::micCondenser1RightPng, 296, 8052, 33, false },
    { "micCondenser1RightAngledPng", R::micCondenser1RightAngledPng, 296, 8052, 33, false },
    { "micRibbon1LeftPng", R::micRibbon1LeftPng, 295, 8118, 33, false },
    { "micRibbon1LeftAngledPng", R::micRibbon1LeftAngledPng, 295, 8118, 33, false },
    { "micRibbon1RightPng", R::micRibbon1RightPng, 296, 8118, 33, false },
    { "micRibbon1RightAngledPng", R::micRibbon1RightAngledPng, 296, 8118, 33, false },
};

// PNG stores its header integers most significant byte first. Each byte goes through unsigned char
// so that bytes of 0x80 and above are not sign-extended before shifting. For example, 00 00 02 8A
// gives 650.
std::uint32_t bigEndian32 (const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*> (p);
    return ((std::uint32_t) b[0] << 24) | ((std::uint32_t) b[1] << 16) | ((std::uint32_t) b[2] << 8) | b[3];
}

// Integer division, so it assumes frames is above zero and divides the height exactly: 5050 / 101
// = 50.
int frameHeight (const juce::Image& image, int frames) { return image.getHeight() / frames; }

// The topmost row of frame k holding a clearly opaque pixel, and that pixel's column.
juce::Point<int> topmostOpaquePixel (const juce::Image& strip, int frames, int k)
{
    // h is the height of one frame; the BitmapData covers only frame k's rows, so y counts from
    // that frame's top.
    const int h = frameHeight (strip, frames);
    const juce::Image::BitmapData data (strip, 0, k * h, strip.getWidth(), h);
    // Scans row by row, so the first hit is in the topmost qualifying row and is the leftmost such
    // pixel in it. Alpha above 200 skips faint antialiased edges.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() > 200)
                return { x, y };
    // Returned when frame k has no such pixel; callers assert y >= 0 to catch this.
    return { -1, -1 };
}
}

TEST (EditorResourceImages, EveryEntryIsACompletePngOfItsSizeFramesAndColourType)
{
    // An assertion rather than an expectation, so that a count mismatch stops the test before the
    // catalogue is indexed by row position below.
    ASSERT_EQ (std::size (expectedImages), (size_t) numEditorImages);

    // Total embedded bytes, checked against a lower bound after the loop.
    int totalBytes = 0;
    for (const auto& expected : expectedImages)
    {
        SCOPED_TRACE (expected.name);
        const auto entry = expected.entry();
        ASSERT_NE (entry.data, nullptr);
        // 33 bytes is the 8-byte signature plus the 25-byte IHDR chunk (length, type, 13 data
        // bytes, CRC). Anything shorter could not hold the header fields read below.
        ASSERT_GT (entry.size, 33);
        totalBytes += entry.size;

        // Signature and header chunk: 8-bit, colour type 2 (RGB) or 6 (RGBA), not interlaced.
        EXPECT_EQ (std::memcmp (entry.data, "\x89PNG\r\n\x1a\n", 8), 0);
        // The offsets follow from that layout: the chunk type is at 12, width at 16, height at 20,
        // bit depth at 24, colour type at 25 and interlace method at 28.
        EXPECT_EQ (std::memcmp (entry.data + 12, "IHDR", 4), 0);
        EXPECT_EQ (bigEndian32 (entry.data + 16), (std::uint32_t) expected.width);
        EXPECT_EQ (bigEndian32 (entry.data + 20), (std::uint32_t) expected.height);
        EXPECT_EQ (entry.data[24], 8);
        EXPECT_EQ (entry.data[25], expected.rgb ? 2 : 6);
        EXPECT_EQ (entry.data[28], 0);
        // IEND has no data, so its type is followed only by its 4-byte CRC. Finding it 8 bytes
        // from the end shows the bytes are not cut short.
        EXPECT_EQ (std::memcmp (entry.data + entry.size - 8, "IEND", 4), 0);

        const auto image = entry.decode();
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
        EXPECT_EQ (image.getFormat(), expected.rgb ? juce::Image::RGB : juce::Image::ARGB);
        EXPECT_EQ (expected.height % expected.frames, 0);
        // dimensions() must give the same size as decoding, without doing the decode.
        EXPECT_EQ (entry.dimensions(), juce::Point<int> (expected.width, expected.height)) << "the size without decoding";

        // The shared table agrees, and the accessor is the entry of that name.
        const auto& info = editorImageCatalogue[(size_t) (&expected - expectedImages)];
        // The row's position, taken as a pointer difference from the array start, selects the
        // catalogue entry. A reordered table fails here.
        EXPECT_EQ (info.name, expected.name);
        EXPECT_EQ (info.width, expected.width);
        EXPECT_EQ (info.height, expected.height);
        EXPECT_EQ (info.frames, expected.frames);
        EXPECT_EQ (info.rgb, expected.rgb);
    }

    // About 20 MB of artwork; ours is smaller but must not be trivially empty.
    EXPECT_GT (totalBytes, 1000000);
}

TEST (EditorResourceImages, CachedDecodingSharesOneImageAndBadIndicesGiveNothing)
{
    // Two cached decodes of the same entry share one image. juce::Image equality compares the
    // shared pixel data, so the fresh decode() on the next line differs even though its pixels are
    // the same.
    const auto first = R::menuStripPng().decodeCached();
    const auto second = R::menuStripPng().decodeCached();
    ASSERT_TRUE (first.isValid());
    EXPECT_TRUE (first == second);
    EXPECT_FALSE (first == R::menuStripPng().decode());

    // Ids just outside the valid range on either side give an empty Entry, with null data and zero
    // size.
    EXPECT_EQ (R::get ((EditorImageId) -1).data, nullptr);
    EXPECT_EQ (R::get ((EditorImageId) numEditorImages).size, 0);
    EXPECT_EQ (R::micImage (-1).data, nullptr);
    EXPECT_EQ (R::micImage (numMicImages).data, nullptr);
    // Both decode paths turn an empty Entry into an invalid image.
    EXPECT_FALSE (R::Entry {}.decode().isValid());
    EXPECT_FALSE (R::Entry {}.decodeCached().isValid());

    // Damaged bytes decode to nothing rather than failing.
    const char junk[] = "\x89PNG\r\n\x1a\n not really a picture, just some words";
    // The junk has a valid signature but nothing decodable after it, so a correct signature alone
    // must not be taken as a valid picture. sizeof includes the terminating null.
    EXPECT_FALSE ((R::Entry { junk, (int) sizeof (junk) }).decode().isValid());

    const auto good = R::sadIconPng();
    // The test works on a copy, so flipping a byte below leaves the embedded data as it was.
    std::vector<char> copy (good.data, good.data + good.size);
    ASSERT_TRUE ((R::Entry { copy.data(), (int) copy.size() }).decode().isValid());
    // Dropping even the last byte must already fail, as must the half-length entry through the
    // cached path.
    EXPECT_FALSE ((R::Entry { copy.data(), (int) copy.size() - 1 }).decode().isValid());
    EXPECT_FALSE ((R::Entry { copy.data(), (int) copy.size() / 2 }).decodeCached().isValid());
    copy[copy.size() / 2] ^= 0x5a;
    // Changing one byte in the middle, with the header left intact, must also fail to decode.
    EXPECT_FALSE ((R::Entry { copy.data(), (int) copy.size() }).decode().isValid());

    // Bytes that don't decode have no size either, as the null image they give.
    EXPECT_EQ (R::Entry {}.dimensions(), juce::Point<int>());
    EXPECT_EQ ((R::Entry { junk, (int) sizeof (junk) }).dimensions(), juce::Point<int>());
    // This copy still has an intact header with the right width and height, yet dimensions must
    // report zero. So dimensions has to agree with whether the bytes decode, not merely read the
    // header.
    EXPECT_EQ ((R::Entry { copy.data(), (int) copy.size() }).dimensions(), juce::Point<int>());
}

TEST (EditorResourceImages, MicrophoneIndexFollowsTypeSideAndAngle)
{
    // Listed in index order: microphone type, then left before right, then straight before angled.
    const Accessor inOrder[] {
        R::micDynamic57LeftPng, R::micDynamic57LeftAngledPng, R::micDynamic57RightPng, R::micDynamic57RightAngledPng,
        R::micDynamic441LeftPng, R::micDynamic441LeftAngledPng, R::micDynamic441RightPng, R::micDynamic441RightAngledPng,
        R::micCondenser1LeftPng, R::micCondenser1LeftAngledPng, R::micCondenser1RightPng, R::micCondenser1RightAngledPng,
        R::micRibbon1LeftPng, R::micRibbon1LeftAngledPng, R::micRibbon1RightPng, R::micRibbon1RightAngledPng };

    // Types run 1 to 4, sides 0 (left) and 1 (right). For example, type 2, side 1, angled gives 4
    // + 2 + 1 = 7, which is micDynamic441RightAngledPng.
    for (int type = 1; type <= 4; ++type)
        for (int side = 0; side < 2; ++side)
            for (bool angled : { false, true })
            {
                const int index = R::micImageIndex (type, side, angled);
                EXPECT_EQ (index, 4 * (type - 1) + 2 * side + (angled ? 1 : 0));
                EXPECT_EQ (R::micImage (index).data, inOrder[index]().data);
            }
}

TEST (EditorResourceImages, OpaqueControlsContinueTheBackgroundAtTheirEdges)
{
    // Opaque controls cover their rectangles exactly, so each frame's border
    // must be the background's pixels at that place in the window.
    struct Placed { Accessor entry; juce::Rectangle<int> bounds; int frames; };
    // Each control's bounds are its place in the 650 x 500 background. The strip's width and
    // per-frame height must equal the bounds' size, as asserted below.
    const Placed placed[] {
        { R::ampGainKnobPng, { 109, 85, 48, 50 }, 101 }, { R::ampLowKnobPng, { 157, 85, 47, 50 }, 101 },
        { R::ampMidKnobPng, { 204, 85, 46, 50 }, 101 }, { R::ampHighKnobPng, { 252, 85, 46, 50 }, 101 },
        { R::ampPresenceKnobPng, { 299, 85, 46, 50 }, 101 }, { R::ampMasterKnobPng, { 347, 85, 44, 50 }, 101 },
        { R::fxSpeedKnobPng, { 449, 84, 46, 50 }, 101 }, { R::fxDepthKnobPng, { 497, 84, 46, 50 }, 101 },
        { R::fxReverbKnobPng, { 545, 84, 46, 50 }, 101 }, { R::ampTypeSwitchPng, { 393, 79, 13, 34 }, 3 },
        { R::ampChannelSwitchPng, { 393, 119, 13, 24 }, 2 }, { R::ampOnSwitchPng, { 33, 97, 76, 48 }, 2 },
        { R::fxOnSwitchPng, { 596, 109, 14, 14 }, 2 }, { R::fxSyncButtonPng, { 596, 89, 14, 13 }, 2 },
    };

    // Decoded once and shared by every control checked below.
    const auto background = R::backgroundPng().decode();
    ASSERT_TRUE (background.isValid());

    for (const auto& p : placed)
    {
        const auto strip = p.entry().decode();
        ASSERT_EQ (strip.getWidth(), p.bounds.getWidth());
        ASSERT_EQ (frameHeight (strip, p.frames), p.bounds.getHeight());

        // Only the first and last frames are compared, at all four corners, allowing each colour
        // channel to differ by up to 6.
        for (int k : { 0, p.frames - 1 })
            for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (p.bounds.getWidth() - 1, 0),
                                 juce::Point<int> (0, p.bounds.getHeight() - 1), juce::Point<int> (p.bounds.getWidth() - 1, p.bounds.getHeight() - 1) })
            {
                // A shadow of the control's own may just reach its border: allow a trace of it.
                const auto inStrip = strip.getPixelAt (corner.x, k * p.bounds.getHeight() + corner.y);
                // The matching background pixel is the control's origin plus the corner's offset.
                const auto inWindow = background.getPixelAt (p.bounds.getX() + corner.x, p.bounds.getY() + corner.y);
                EXPECT_LE (std::abs ((int) inStrip.getRed() - (int) inWindow.getRed()), 6) << "at " << p.bounds.toString() << " frame " << k;
                EXPECT_LE (std::abs ((int) inStrip.getGreen() - (int) inWindow.getGreen()), 6) << "at " << p.bounds.toString() << " frame " << k;
                EXPECT_LE (std::abs ((int) inStrip.getBlue() - (int) inWindow.getBlue()), 6) << "at " << p.bounds.toString() << " frame " << k;
            }

        // The first and last frames show different positions.
        const int h = p.bounds.getHeight();
        bool anyDifference = false;
        // Pixel-by-pixel comparison of frame 0 with the last frame, stopping at the first
        // difference.
        for (int y = 0; y < h && ! anyDifference; ++y)
            for (int x = 0; x < strip.getWidth() && ! anyDifference; ++x)
                anyDifference = strip.getPixelAt (x, y) != strip.getPixelAt (x, (p.frames - 1) * h + y);
        EXPECT_TRUE (anyDifference) << p.bounds.toString();
    }
}

TEST (EditorResourceImages, MicrophoneHeadsFaceTheirPadAndRecedeWithDistance)
{
    // Covers every microphone strip by index.
    for (int index = 0; index < numMicImages; ++index)
    {
        SCOPED_TRACE (index);
        const auto strip = R::micImage (index).decode();
        ASSERT_TRUE (strip.isValid());
        // By the index formula, the 2s digit is the side, so (index / 2) % 2 is 1 for the right
        // pad.
        const bool rightPad = ((index / 2) % 2) == 1;

        // Frame 0 is the nearest position and the last frame the farthest. Each must hold at least
        // one clearly opaque pixel.
        const auto nearest = topmostOpaquePixel (strip, micFramesPerStrip, 0);
        const auto farthest = topmostOpaquePixel (strip, micFramesPerStrip, micFramesPerStrip - 1);
        ASSERT_GE (nearest.y, 0);
        ASSERT_GE (farthest.y, 0);

        // The head sits at the side the pad anchors it (right edge for the left pad).
        EXPECT_EQ (nearest.x > strip.getWidth() / 2, ! rightPad);
        // Further away, it has dropped back down the frame.
        EXPECT_GT (farthest.y, nearest.y + 60);
        // The frame's corners away from the picture stay clear.
        EXPECT_EQ (strip.getPixelAt (rightPad ? strip.getWidth() - 1 : 0, 0).getAlpha(), 0);
    }
}

TEST (MicImageSet, StripsAreDecodedWhenAskedSharedAndDroppedOnceNothingElseHoldsThem)
{
    // Both pointers reach the one shared MicImageSet. It starts with no strip decoded.
    juce::SharedResourcePointer<MicImageSet> set;
    juce::SharedResourcePointer<MicImageSet> other;
    ASSERT_EQ (&set.get(), &other.get());
    EXPECT_EQ (set->numDecoded(), 0);

    // Index 4 x (type - 1) + 2 x side + angled, and the strip's own decoding.
    const std::pair<int, Accessor> strips[] { { 0, R::micDynamic57LeftPng },
                                              { 7, R::micDynamic441RightAngledPng },
                                              { 15, R::micRibbon1RightAngledPng } };
    std::vector<juce::Image> held;
    for (const auto& [index, entry] : strips)
    {
        SCOPED_TRACE (index);
        // get decodes the strip on first request. The second holder then gets the same pixel data,
        // not a second decode.
        const auto image = set->get (index);
        ASSERT_TRUE (image.isValid());
        EXPECT_TRUE (sameImageBytes (image, entry().decode()));
        EXPECT_TRUE (other->get (index) == image) << "the second holder shares the pixels";
        held.push_back (image);
    }
    EXPECT_EQ (set->numDecoded(), 3);

    // The first strip is no longer shown: the next request lets it go and
    // keeps the ones still held.
    held.erase (held.begin());
    // Erasing the first image leaves the set as the strip's only holder. This request prunes that
    // strip and keeps the two still held, so the count drops to 2.
    EXPECT_TRUE (set->get (15) == held.back());
    EXPECT_EQ (set->numDecoded(), 2);

    held.clear();
    // Out-of-range indices give an invalid image. Even these requests prune, so with nothing held
    // the count reaches 0.
    EXPECT_FALSE (set->get (-1).isValid());
    EXPECT_FALSE (set->get (numMicImages).isValid());
    EXPECT_EQ (set->numDecoded(), 0);

    // A pad showing frame 2 gets the frames down to it; one further down, the
    // rest of the same image. Strip 3 is the angled "Dynamic 57" on the right.
    const auto whole = R::micDynamic57RightAngledPng().decode();
    // The top three frames of the strip. At 7557 / 33 = 229 pixels per frame, that is 687 rows.
    const auto top = whole.getBounds().withHeight (3 * whole.getHeight() / micFramesPerStrip);
    // Asking for frame 2 yields frames 0 to 2, so frames is 3, and only those rows are compared.
    const auto part = set->get (3, 2);
    EXPECT_EQ (part.frames, 3);
    ASSERT_TRUE (part.image.isValid());
    EXPECT_TRUE (sameImageBytes (part.image.getClippedImage (top), whole.getClippedImage (top)));
    // A later request past the decoded part returns the same pixel data, now holding the whole
    // strip with all frames. A negative frame also yields every frame.
    const auto rest = set->get (3, 20);
    EXPECT_EQ (rest.frames, micFramesPerStrip);
    EXPECT_TRUE (rest.image == part.image);
    EXPECT_TRUE (sameImageBytes (rest.image, whole));
    EXPECT_EQ (set->get (3, -5).frames, micFramesPerStrip);
}
