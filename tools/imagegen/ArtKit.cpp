/*
 * Drawing helpers for the image generator: typefaces are read from fixed DejaVu font files and
 * cached per face, images are plain software bitmaps, and filmstrips are painted one clipped frame
 * at a time. Text is turned into outline paths placed by font metrics, and soft shadows are made
 * by filling a mask, blurring its alpha with blurAlpha and stamping it in a colour. The noise
 * functions and gradients are pure functions of their arguments, so the same inputs always paint
 * the same pixels.
 */
#include "tools/imagegen/ArtKit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace
{
constexpr const char* fontFolder = "/usr/share/fonts/truetype/dejavu/";

// The return after the switch is reached only for a value outside the listed enumerators.
const char* fontFileName (ArtKit::Face face)
{
    switch (face)
    {
        case ArtKit::Face::sans:      return "DejaVuSans.ttf";
        case ArtKit::Face::sansBold:  return "DejaVuSans-Bold.ttf";
        case ArtKit::Face::serif:     return "DejaVuSerif.ttf";
        case ArtKit::Face::serifBold: return "DejaVuSerif-Bold.ttf";
        case ArtKit::Face::mono:      return "DejaVuSansMono.ttf";
        case ArtKit::Face::monoBold:  return "DejaVuSansMono-Bold.ttf";
    }
    return "DejaVuSans.ttf";
}

// Holds one typeface per face for the whole process, and the mutex makes concurrent first requests
// read each file once. A missing or empty file ends the program with status 1 after printing its
// path; no other typeface is substituted.
juce::Typeface::Ptr loadTypeface (ArtKit::Face face)
{
    static std::mutex lock;
    static std::map<ArtKit::Face, juce::Typeface::Ptr> loaded;

    const std::scoped_lock guard (lock);

    if (auto found = loaded.find (face); found != loaded.end())
        return found->second;

    const juce::File file (juce::String (fontFolder) + fontFileName (face));
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() == 0)
    {
        std::fprintf (stderr, "imagegen: cannot read %s (install fonts-dejavu-core with scripts/setup)\n",
                      file.getFullPathName().toRawUTF8());
        std::exit (1);
    }

    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    loaded[face] = typeface;
    return typeface;
}
}

juce::Font ArtKit::font (Face face, float height)
{
    return juce::Font (loadTypeface (face)).withHeight (height);
}

void ArtKit::paste (juce::Graphics& g, const juce::Image& image, int x, int y)
{
    g.setOpacity (1.0f);
    g.drawImageAt (image, x, y);
}

juce::Image ArtKit::blank (int width, int height, bool rgb)
{
    // Passing true clears the pixels to transparent, and the software type keeps the pixels in
    // memory for the BitmapData access used below.
    return juce::Image (rgb ? juce::Image::RGB : juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

juce::Image ArtKit::blank (const EditorImageInfo& info)
{
    return blank (info.width, info.height, info.rgb);
}

juce::Image ArtKit::filmstrip (const EditorImageInfo& info, const FramePainter& paintFrame)
{
    auto image = blank (info);
    const int frameHeight = info.frameHeight();

    // Each frame gets a fresh Graphics, so colour, clip and origin from one frame never carry into
    // the next. With a frame height of 50, frame 2 is clipped to rows 100 to 149 and its origin
    // moved to (0, 100).
    for (int k = 0; k < info.frames; ++k)
    {
        juce::Graphics g (image);
        // The clip is set before the origin moves, so it is given in whole-image coordinates.
        g.reduceClipRegion (0, k * frameHeight, info.width, frameHeight);
        g.setOrigin ({ 0, k * frameHeight });
        paintFrame (g, k);
    }

    return image;
}

juce::Path ArtKit::textPath (const juce::String& text, const juce::Font& font,
                             juce::Rectangle<float> area, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    // Lays the text out with its baseline at y = 0, so the placement below only has to translate
    // it.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);

    // Empty text has nothing to place and is returned as it is.
    if (path.isEmpty())
        return path;

    // Place by the font's ascent and descent, not the ink, so lines of text share a baseline.
    const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
    const float ascent = font.getAscent(), descent = font.getDescent();
    juce::Rectangle<float> box (0.0f, -ascent, width, ascent + descent);
    const auto placed = justification.appliedToRectangle (box, area);
    // With ascent 10, descent 3 and width 40, centred in (0, 0, 100, 20): the box is (0, -10, 40,
    // 13), placed at (30, 3.5), so the path moves by (30, 13.5) and the baseline lands at y =
    // 13.5.
    path.applyTransform (juce::AffineTransform::translation (placed.getX() - box.getX(), placed.getY() - box.getY()));
    return path;
}

void ArtKit::text (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                   juce::Rectangle<float> area, juce::Justification justification, juce::Colour colour)
{
    g.setColour (colour);
    g.fillPath (textPath (text, font, area, justification));
}

void ArtKit::embossedText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                           juce::Rectangle<float> area, juce::Justification justification,
                           juce::Colour colour, juce::Colour edge)
{
    auto path = textPath (text, font, area, justification);
    g.setColour (edge);
    // The edge copy is filled first and 0.8 pixel lower, so the main fill covers all of it except
    // a sliver along the bottom.
    g.fillPath (path, juce::AffineTransform::translation (0.0f, 0.8f));
    g.setColour (colour);
    g.fillPath (path);
}

// Every pixel ends up black, carrying only the blurred alpha, so any colour in the image is lost.
// A radius below 1 leaves the image untouched.
void ArtKit::blurAlpha (juce::Image& image, int radius)
{
    if (radius < 1)
        return;

    const int w = image.getWidth(), h = image.getHeight();
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    std::vector<float> a ((size_t) (w * h)), tmp ((size_t) (w * h));

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[(size_t) (y * w + x)] = data.getPixelColour (x, y).getFloatAlpha();

    // Three box passes each way approximate a Gaussian; running sums keep it linear in the area.
    const float norm = 1.0f / (float) (2 * radius + 1);
    // Handles `count` lines of `length` samples each, with samples `step` apart and lines `stride`
    // apart. Rows use step 1 and stride w, and columns use step w and stride 1. Samples outside a
    // line count as 0, so the edges fade toward transparency. The running sum adds the sample
    // entering the window and drops the one leaving it.
    const auto boxPass = [&] (std::vector<float>& from, std::vector<float>& to, int count, int length, int step, int stride)
    {
        for (int line = 0; line < count; ++line)
        {
            const auto at = [&] (int i) { return (i < 0 || i >= length) ? 0.0f : from[(size_t) (line * stride + i * step)]; };
            float sum = 0.0f;
            for (int i = -radius; i <= radius; ++i)
                sum += at (i);
            for (int i = 0; i < length; ++i)
            {
                to[(size_t) (line * stride + i * step)] = sum * norm;
                sum += at (i + radius + 1) - at (i - radius);
            }
        }
    };

    // Each pass blurs rows into tmp and then columns back into a, so the result is always in a.
    for (int pass = 0; pass < 3; ++pass)
    {
        boxPass (a, tmp, h, w, 1, w);
        boxPass (tmp, a, w, h, w, 1);
    }

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data.setPixelColour (x, y, juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, a[(size_t) (y * w + x)])));
}

void ArtKit::softShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour,
                         float radius, juce::Point<float> offset)
{
    // The margin leaves room for the blur to spread past the shape. For a radius of 4, the margin
    // is 10 pixels and the box radius is round(4 / 1.7) = 2.
    const int margin = (int) std::ceil (radius * 2.0f) + 2;
    const auto bounds = shape.getBounds().getSmallestIntegerContainer().expanded (margin);

    auto mask = blank (bounds.getWidth(), bounds.getHeight(), false);
    {
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::black);
        mg.fillPath (shape, juce::AffineTransform::translation ((float) -bounds.getX(), (float) -bounds.getY()));
    }
    blurAlpha (mask, juce::jmax (1, juce::roundToInt (radius / 1.7f)));

    g.setColour (colour);
    // With the final argument true, the mask's alpha is filled with the current colour, so the
    // shadow takes `colour` and not the mask's black.
    g.drawImageAt (mask, bounds.getX() + juce::roundToInt (offset.x), bounds.getY() + juce::roundToInt (offset.y), true);
}

void ArtKit::glow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
{
    juce::ColourGradient gradient (colour, centre, colour.withAlpha (0.0f), centre.translated (radius, 0.0f), true);
    // An extra stop at 35% of the radius carries 45% of the colour's alpha, so the glow falls off
    // quickly around the light.
    gradient.addColour (0.35, colour.withMultipliedAlpha (0.45f));
    g.setGradientFill (gradient);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

juce::Image ArtKit::texture (int width, int height, const std::function<juce::Colour (int x, int y)>& shade)
{
    auto image = blank (width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.setPixelColour (x, y, shade (x, y));

    return image;
}

float ArtKit::hash (int x, int y, int seed)
{
    // Unsigned arithmetic wraps, so any coordinates, including negative ones, give a defined
    // result. The low 24 bits are then scaled to the range 0 to 1.
    auto h = (std::uint32_t) x * 374761393u + (std::uint32_t) y * 668265263u + (std::uint32_t) seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (float) (h & 0xffffffu) / (float) 0xffffffu;
}

float ArtKit::valueNoise (float x, float y, float scale, int seed)
{
    // For x = 15 and scale 10, fx = 1.5, so the cell index is 1 and the weight is 0.5. Because
    // floor is used, negative coordinates fall into the cell below them.
    const float fx = x / scale, fy = y / scale;
    const int ix = (int) std::floor (fx), iy = (int) std::floor (fy);
    const float tx = fx - (float) ix, ty = fy - (float) iy;
    // Smoothstep weights make the blend flat at the lattice points, so neighbouring cells meet
    // without visible creases.
    const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);

    const float a = hash (ix, iy, seed), b = hash (ix + 1, iy, seed);
    const float c = hash (ix, iy + 1, seed), d = hash (ix + 1, iy + 1, seed);
    return juce::jmap (sy, juce::jmap (sx, a, b), juce::jmap (sx, c, d));
}

juce::ColourGradient ArtKit::cylinder (juce::Rectangle<float> area, juce::Colour dark, juce::Colour mid,
                                       juce::Colour light, float highlightAt)
{
    // Both gradient points have y = 0, so the shading runs across the width only and is the same
    // at every height.
    juce::ColourGradient gradient (dark, area.getX(), 0.0f, dark.darker (0.3f), area.getRight(), 0.0f, false);
    // With the default 0.32, the stops fall at 0.12 (mid), 0.32 (light), 0.54 (mid) and 0.9
    // (dark). The clamps keep the two mid stops between 0.05 and 0.9.
    gradient.addColour (juce::jmax (0.05, highlightAt - 0.2), mid);
    gradient.addColour (highlightAt, light);
    gradient.addColour (juce::jmin (0.9, highlightAt + 0.22), mid);
    gradient.addColour (0.9, dark);
    return gradient;
}

void ArtKit::screw (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    const auto head = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (head.translated (0.4f, 0.8f).expanded (0.5f));

    juce::ColourGradient metal (juce::Colour (0xffeeeae0), head.getX(), head.getY(),
                                juce::Colour (0xff6d675c), head.getRight(), head.getBottom(), false);
    g.setGradientFill (metal);
    g.fillEllipse (head);

    juce::Path slot;
    // The slot is built around the origin so it rotates about its own middle before being moved to
    // `centre`.
    slot.addRectangle (-radius * 0.8f, -radius * 0.16f, radius * 1.6f, radius * 0.32f);
    g.setColour (juce::Colour (0xff3a352d));
    g.fillPath (slot, juce::AffineTransform::rotation (slotAngle).translated (centre));
}
