/*
 * Draws the editor's general controls and panels: the header and footer strips, small knobs, the
 * meter, the LED, captioned and iconed keys, round cabinet buttons, the menu strip, slider panels
 * and a small cabinet picture. Multi-state controls are built with ArtKit::filmstrip, which calls
 * a lambda for each frame index k. For the keys and buttons, frame 1 is the on, pressed or lit
 * look; the meter's k counts lit segments, the knob's k becomes a position from 0 to 1, and the
 * A/B key's k picks a half. The helpers drawKey, caption, drawRoundButton and iconStroke give
 * these controls a shared dark body and amber lighting. Canvas sizes come from each
 * EditorImageInfo.
 */
#include "tools/imagegen/ControlArtwork.h"

#include "tools/imagegen/AmpArtwork.h"

#include <cmath>

using juce::Colour;
namespace Colours = juce::Colours;
using juce::Point;
using juce::Rectangle;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
const Colour amberColour { ControlArtwork::amber };
const Colour idleColour { ControlArtwork::idleText };

// Bold sans with slight extra letter spacing, shared by key captions and panel legends.
juce::Font captionFont (float height)
{
    return ArtKit::font (ArtKit::Face::sansBold, height).withExtraKerningFactor (0.05f);
}

// A dark rounded key: raised when up, sunk when pressed; a lit toggle shows an amber edge.
void drawKey (juce::Graphics& g, Rectangle<float> r, bool pressed, bool lit)
{
    // The path is kept so that the fill, the amber tint and the outline all follow the same
    // rounded shape.
    juce::Path key;
    key.addRoundedRectangle (r, 2.5f);
    g.setColour (Colours::black.withAlpha (0.85f));
    // The drop shadow is offset 0.8 when up and only 0.3 when pressed, so a pressed key sits
    // lower.
    g.fillRoundedRectangle (r.expanded (0.5f).translated (0.0f, pressed ? 0.3f : 0.8f), 3.0f);

    // Pressed keys run dark to lighter from top to bottom, while raised keys run light to dark.
    const Colour top = pressed ? Colour (0xff1c1b19) : Colour (0xff4a4742);
    const Colour bottom = pressed ? Colour (0xff2c2a27) : Colour (0xff1f1e1c);
    g.setGradientFill (juce::ColourGradient::vertical (top, r.getY(), bottom, r.getBottom()));
    g.fillPath (key);

    if (lit)
    {
        // A lit key's amber tint goes from clear at the top to 22% at the bottom, over the grey
        // face.
        g.setGradientFill (juce::ColourGradient::vertical (amberColour.withAlpha (0.0f), r.getY(), amberColour.withAlpha (0.22f), r.getBottom()));
        g.fillPath (key);
    }

    // A one-pixel line just below the top edge: a highlight when up, a shadow when pressed.
    g.setColour (pressed ? Colours::black.withAlpha (0.6f) : Colours::white.withAlpha (0.18f));
    g.drawHorizontalLine ((int) r.getY() + 1, r.getX() + 2.0f, r.getRight() - 2.0f);
    g.setColour (lit ? amberColour.withAlpha (0.85f) : Colour (0xff67635c));
    g.strokePath (key, juce::PathStrokeType (0.8f));
}

void caption (juce::Graphics& g, const juce::String& text, Rectangle<float> r, float height, bool lit, float shiftY = 0.0f)
{
    // The text becomes a path so that a lit caption can take a soft amber glow before its pale
    // fill. shiftY lowers a caption to follow a pressed key.
    const auto path = ArtKit::textPath (text, captionFont (height), r.translated (0.0f, shiftY), juce::Justification::centred);
    if (lit)
    {
        ArtKit::softShadow (g, path, amberColour.withAlpha (0.9f), 2.0f, {});
        g.setColour (Colour (0xffffe2a8));
    }
    else
    {
        g.setColour (idleColour);
    }
    g.fillPath (path);
}

// A round dark button of the cabinet section, the icon lit in amber when on.
void drawRoundButton (juce::Graphics& g, Rectangle<float> r, bool on)
{
    juce::Path rim;
    rim.addEllipse (r);
    // A shadow under the rim, one pixel down.
    ArtKit::softShadow (g, rim, Colours::black.withAlpha (0.9f), 1.2f, { 0.0f, 1.0f });
    // The bezel shades from light at the top left to dark at the bottom right; the face is then
    // inset by 1.6 so the bezel shows as a ring.
    juce::ColourGradient bezel (Colour (0xff8d8a84), r.getX(), r.getY(), Colour (0xff1c1b19), r.getRight(), r.getBottom(), false);
    g.setGradientFill (bezel);
    g.fillPath (rim);
    const auto face = r.reduced (1.6f);
    g.setGradientFill (juce::ColourGradient::vertical (on ? Colour (0xff3a2c1a) : Colour (0xff34322f), face.getY(),
                                                       on ? Colour (0xff1c140a) : Colour (0xff151413), face.getBottom()));
    g.fillEllipse (face);
    // On buttons also get a faint amber ring just inside the face edge.
    if (on)
    {
        g.setColour (amberColour.withAlpha (0.5f));
        g.drawEllipse (face.reduced (0.3f), 0.7f);
    }
}

// When on, the icon first gets an amber glow and is then stroked in pale amber; when off, it is
// stroked in the dimmed idle colour.
void iconStroke (juce::Graphics& g, const juce::Path& p, bool on, float width)
{
    if (on)
    {
        juce::Path stroked;
        // softShadow works on a filled shape, so the glow uses the outline of the stroke rather
        // than the centre line.
        juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, p);
        ArtKit::softShadow (g, stroked, amberColour, 1.6f, {});
    }
    g.setColour (on ? Colour (0xffffd58a) : idleColour.withAlpha (0.8f));
    g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Path powerSymbol (Point<float> c, float radius)
{
    juce::Path p;
    // The arc runs from 0.2π to 1.8π measured clockwise from the top, leaving a gap at the top.
    // The bar runs through that gap from 1.25 radii above the centre down to 0.15 radii above it.
    p.addCentredArc (c.x, c.y, radius, radius, 0.0f, pi * 0.2f, pi * 1.8f, true);
    p.startNewSubPath (c.x, c.y - radius * 1.25f);
    p.lineTo (c.x, c.y - radius * 0.15f);
    return p;
}

// Fills r with a triangle whose tip is at the middle of the right edge, or of the left edge when
// pointsRight is false.
juce::Path triangle (Rectangle<float> r, bool pointsRight)
{
    juce::Path p;
    if (pointsRight)
        p.addTriangle (r.getX(), r.getY(), r.getRight(), r.getCentreY(), r.getX(), r.getBottom());
    else
        p.addTriangle (r.getRight(), r.getY(), r.getX(), r.getCentreY(), r.getRight(), r.getBottom());
    return p;
}

void stripBackground (juce::Graphics& g, int width, int height, bool header)
{
    // The dark vertical gradient covers the whole strip before the grain and the edge lines are
    // drawn.
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff1d1c1a), 0.0f, Colour (0xff0b0b0a), (float) height));
    g.fillRect (0, 0, width, height);
    // Fine grain so the black reads as a printed surface.
    auto grain = ArtKit::texture (width, height, [] (int x, int y)
    {
        // Alpha is 2.5% times ArtKit::hash of the pixel with seed 31, so the grain is the same on
        // every run.
        return Colours::white.withAlpha (0.025f * ArtKit::hash (x, y, 31));
    });
    ArtKit::paste (g, grain, 0, 0);
    g.setColour (Colour (0x30ffffff));
    // The header puts its light and gold lines at the bottom and its black line at the top; the
    // footer mirrors this.
    g.drawHorizontalLine (header ? height - 1 : 0, 0.0f, (float) width);
    g.setColour (Colour (0xff000000));
    g.drawHorizontalLine (header ? 0 : height - 1, 0.0f, (float) width);
    // A thin gold line towards the window's middle.
    g.setColour (Colour (0x80c99a3a));
    g.drawHorizontalLine (header ? height - 2 : 1, 0.0f, (float) width);
}

void outlineBox (juce::Graphics& g, Rectangle<int> r)
{
    // The box is drawn 1.5 pixels outside r, so the control pasted at r sits inside its rim.
    const auto box = r.toFloat().expanded (1.5f);
    g.setColour (Colour (0xff050505));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (Colour (0x40000000));
    g.drawRoundedRectangle (box.translated (0.0f, 1.0f), 3.0f, 1.0f);
    g.setColour (Colour (0xff6f6a60));
    g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
}

void separator (juce::Graphics& g, float x, float height)
{
    // A black line with a faint light line just to its right, leaving 5 pixels clear at the top
    // and the bottom.
    g.setColour (Colour (0xff000000));
    g.fillRect (x, 5.0f, 1.0f, height - 10.0f);
    g.setColour (Colour (0x22ffffff));
    g.fillRect (x + 1.0f, 5.0f, 1.0f, height - 10.0f);
}

void legend (juce::Graphics& g, const juce::String& text, Rectangle<float> r, float height = 7.5f)
{
    // Extra kerning of 0.12 replaces the caption font's 0.05, spreading the legend letters.
    ArtKit::text (g, text, captionFont (height).withExtraKerningFactor (0.12f), r, juce::Justification::centred, Colour (0xffc8c0ae));
}
}

//==============================================================================
juce::Image ControlArtwork::headerPanel (const EditorImageInfo& info)
{
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    stripBackground (g, info.width, info.height, true);

    // The boxes sit at the ArtLayout rectangles where the editor pastes the meter and the preset
    // menu.
    outlineBox (g, ArtLayout::inputMeter);
    outlineBox (g, ArtLayout::presetMenu);

    legend (g, "GATE", { 450.0f, 2.0f, 32.0f, 10.0f });
    // Each gate label spans its knob's width plus 4 on each side, in rows 2 to 12 of the strip.
    legend (g, "thr", ArtLayout::gateThrKnob.toFloat().withY (2.0f).withHeight (10.0f).expanded (4.0f, 0.0f), 8.0f);
    legend (g, "att", ArtLayout::gateAttKnob.toFloat().withY (2.0f).withHeight (10.0f).expanded (4.0f, 0.0f), 8.0f);
    legend (g, "dec", ArtLayout::gateDecKnob.toFloat().withY (2.0f).withHeight (10.0f).expanded (4.0f, 0.0f), 8.0f);

    // Separators at fixed x positions split the header into control groups.
    for (float x : { 136.0f, 340.0f, 445.0f, 554.0f, 623.0f })
        separator (g, x, (float) info.height);
    return image;
}

juce::Image ControlArtwork::footerPanel (const EditorImageInfo& info)
{
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    stripBackground (g, info.width, info.height, false);

    // The maker's wordmark, under the about box's hot spot.
    const auto hot = ArtLayout::aboutHotSpot.toFloat();
    // The wordmark is laid out in a 200-wide box and then scaled, in proportion, to fit the about
    // hot spot.
    auto mark = ArtKit::textPath ("ORVANE", ArtKit::font (ArtKit::Face::sansBold, 11.0f).withExtraKerningFactor (0.38f),
                                  { 0.0f, 0.0f, 200.0f, 12.0f }, juce::Justification::centredLeft);
    mark.applyTransform (mark.getTransformToScaleToFit (hot.reduced (3.0f, 0.5f), true));
    juce::Path diamond;
    const auto mb = mark.getBounds();
    // Four-pointed stars turned 45° form small diamonds. One sits just left of the wordmark, and
    // the same path is then moved past its right end.
    diamond.addStar ({ mb.getX() - 0.5f, mb.getCentreY() }, 4, 1.0f, 2.6f, pi * 0.25f);
    g.setColour (Colour (0xffc99a3a));
    g.fillPath (diamond);
    diamond.applyTransform (juce::AffineTransform::translation (mb.getWidth() + 1.0f, 0.0f));
    g.fillPath (diamond);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xfff3e6c4), mb.getY(), Colour (0xffc99a3a), mb.getBottom()));
    g.fillPath (mark);

    outlineBox (g, ArtLayout::irMenu);
    legend (g, "OUT", { 608.0f, 10.0f, 40.0f, 10.0f }, 8.5f);

    for (float x : { 98.0f, 137.0f, 512.0f, 551.0f, 575.0f })
        separator (g, x, (float) info.height);
    return image;
}

//==============================================================================
juce::Image ControlArtwork::knob (const EditorImageInfo& info, float radius)
{
    // The centre sits slightly above the frame's middle, by 6% of the radius.
    const Point<float> centre ((float) info.width * 0.5f, (float) info.frameHeight() * 0.5f - radius * 0.06f);
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        // Frame k becomes a value from 0 to 1: with 51 frames, k = 25 gives 0.5.
        AmpArtwork::drawKnob (g, centre, radius, (float) k / (float) (info.frames - 1), true);
    });
}

juce::Image ControlArtwork::inputMeter (const EditorImageInfo& info)
{
    // Nine segments, green to red; frame k lights the first k.
    constexpr int segments = 9;
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        const float w = (float) info.width, h = (float) info.frameHeight();
        g.setColour (Colour (0xff050505));
        g.fillRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 2.0f);
        // Divides the width, less a 2-pixel border on each side, into nine equal pitches.
        const float pitch = (w - 4.0f) / (float) segments;
        for (int i = 0; i < segments; ++i)
        {
            // Segments 0 to 4 are green, 5 and 6 yellow, and 7 and 8 red.
            const Colour hue = i < 5 ? Colour (0xff3ee05a) : (i < 7 ? Colour (0xffffd23a) : Colour (0xffff3a2a));
            const auto seg = Rectangle<float> (2.0f + pitch * (float) i + 0.5f, 3.0f, pitch - 1.5f, h - 6.0f);
            const bool lit = i < k;
            if (lit)
            {
                // Lit segments get a faint halo and a bright gradient; unlit ones keep their hue
                // at 14 to 22% brightness, so the scale still shows.
                g.setColour (hue.withAlpha (0.35f));
                g.fillRoundedRectangle (seg.expanded (1.0f), 1.5f);
            }
            g.setGradientFill (juce::ColourGradient::vertical (lit ? hue.brighter (0.5f) : hue.withMultipliedBrightness (0.22f), seg.getY(),
                                                               lit ? hue : hue.withMultipliedBrightness (0.14f), seg.getBottom()));
            g.fillRoundedRectangle (seg, 1.0f);
        }
    });
}

juce::Image ControlArtwork::clipLed (const EditorImageInfo& info)
{
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        const Point<float> c (6.5f, 6.5f);
        const auto lens = Rectangle<float> (9.0f, 9.0f).withCentre (c);
        g.setColour (Colour (0xff3a3935));
        g.fillEllipse (lens.expanded (1.5f));
        // Only frame 1 glows; any other frame draws the dark lens.
        if (k == 1)
        {
            ArtKit::glow (g, c, 6.5f, Colour (0xb0ff2a1a));
            g.setGradientFill (juce::ColourGradient (Colour (0xffffd0b0), c.x - 1.0f, c.y - 1.5f, Colour (0xffd01808), lens.getRight(), lens.getBottom(), true));
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (Colour (0xff6a1a12), c.x - 1.0f, c.y - 1.5f, Colour (0xff200604), lens.getRight(), lens.getBottom(), true));
        }
        g.fillEllipse (lens);
        g.setColour (Colours::white.withAlpha (k == 1 ? 0.8f : 0.3f));
        // A small highlight dot up and to the left of the centre, brighter when lit.
        g.fillEllipse (Rectangle<float> (2.6f, 1.8f).withCentre (c.translated (-1.4f, -2.0f)));
    });
}

juce::Image ControlArtwork::powerButton (const EditorImageInfo& info)
{
    // A toggle's lower cell is "on", and the power switch is on while the
    // plug-in runs ("bypass" 1): the lower cell glows, the upper one is dark.
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        const bool running = k == 1;
        const auto r = Rectangle<float> (1.5f, 1.5f, 18.0f, 18.0f);
        // The round button and the symbol both take running, so they light together.
        drawRoundButton (g, r, running);
        iconStroke (g, powerSymbol (r.getCentre(), 4.6f), running, 1.6f);
    });
}

juce::Image ControlArtwork::captionButton (const EditorImageInfo& info, const juce::String& text, bool toggle)
{
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        // The key fills the frame less 1 pixel at each side and 1.5 at top and bottom.
        const auto r = Rectangle<float> ((float) info.width, (float) info.frameHeight()).reduced (1.0f, 1.5f);
        const bool second = k == 1;
        // For a toggle, the second frame is an unpressed, lit key. Otherwise it is a pressed,
        // unlit key with the caption lowered by 0.6.
        drawKey (g, r, ! toggle && second, toggle && second);
        caption (g, text, r, 7.2f, toggle && second, (! toggle && second) ? 0.6f : 0.0f);
    });
}

juce::Image ControlArtwork::gateOnSwitch (const EditorImageInfo& info)
{
    // A slide switch: thumb left when off, right (and lit) when on.
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        const bool on = k == 1;
        // A 30 x 9 track; when on, its inside is filled with amber before the outline and the
        // thumb are drawn.
        const auto track = Rectangle<float> (1.0f, 1.5f, 30.0f, 9.0f);
        g.setColour (Colour (0xff020202));
        g.fillRoundedRectangle (track, 4.5f);
        if (on)
        {
            g.setGradientFill (juce::ColourGradient::vertical (amberColour.withAlpha (0.75f), track.getY(), amberColour.withAlpha (0.35f), track.getBottom()));
            g.fillRoundedRectangle (track.reduced (1.0f), 3.5f);
        }
        g.setColour (Colour (0xff6f6a60));
        g.drawRoundedRectangle (track, 4.5f, 0.8f);
        // The thumb's centre is at x 23 when on and x 9 when off.
        const auto thumb = Rectangle<float> (13.0f, 8.0f).withCentre ({ on ? 23.0f : 9.0f, 6.0f });
        g.setGradientFill (juce::ColourGradient::vertical (Colour (0xffe9e6de), thumb.getY(), Colour (0xff77746e), thumb.getBottom()));
        g.fillRoundedRectangle (thumb, 3.5f);
        g.setColour (Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (thumb, 3.5f, 0.6f);
        // Three grip ridges, 2 pixels apart, across the thumb.
        for (float dx : { -2.0f, 0.0f, 2.0f })
        {
            g.setColour (Colours::black.withAlpha (0.35f));
            g.fillRect (thumb.getCentreX() + dx - 0.3f, thumb.getY() + 2.0f, 0.6f, thumb.getHeight() - 4.0f);
        }
    });
}

juce::Image ControlArtwork::abButton (const EditorImageInfo& info)
{
    // One key split in two; the active channel's letter is lit (A above, B below).
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        const auto r = Rectangle<float> ((float) info.width, (float) info.frameHeight()).reduced (1.0f, 1.5f);
        drawKey (g, r, false, false);
        const auto left = r.withWidth (r.getWidth() * 0.5f), right = left.withX (left.getRight());
        g.setColour (Colours::black.withAlpha (0.8f));
        g.fillRect (r.getCentreX() - 0.5f, r.getY() + 3.0f, 1.0f, r.getHeight() - 6.0f);
        // Frame 0 tints the left half (A) and frame 1 the right half (B).
        const auto lit = k == 0 ? left : right;
        g.setGradientFill (juce::ColourGradient::vertical (amberColour.withAlpha (0.05f), lit.getY(), amberColour.withAlpha (0.3f), lit.getBottom()));
        g.fillRoundedRectangle (lit.reduced (1.5f), 2.0f);
        caption (g, "A", left, 9.0f, k == 0);
        caption (g, "B", right, 9.0f, k == 1);
    });
}

juce::Image ControlArtwork::copyButton (const EditorImageInfo& info, bool aToB)
{
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        const auto r = Rectangle<float> ((float) info.width, (float) info.frameHeight()).reduced (1.0f, 1.5f);
        const bool down = k == 1;
        drawKey (g, r, down, false);
        const float dy = down ? 0.6f : 0.0f;
        // The source letter sits in a 16-wide box on the left and the target on the right, with a
        // right-pointing arrow between them. For B to A, the letters swap.
        caption (g, aToB ? "A" : "B", r.withWidth (16.0f).translated (3.0f, 0.0f), 8.0f, down, dy);
        caption (g, aToB ? "B" : "A", r.withTrimmedLeft (r.getWidth() - 19.0f).withWidth (16.0f), 8.0f, down, dy);
        juce::Path arrow;
        // The arrow drops by the same 0.6 as the captions when the key is pressed.
        const float cy = r.getCentreY() + dy;
        arrow.startNewSubPath (r.getCentreX() - 6.0f, cy);
        arrow.lineTo (r.getCentreX() + 4.0f, cy);
        arrow.startNewSubPath (r.getCentreX() + 1.0f, cy - 3.0f);
        arrow.lineTo (r.getCentreX() + 4.5f, cy);
        arrow.lineTo (r.getCentreX() + 1.0f, cy + 3.0f);
        iconStroke (g, arrow, down, 1.3f);
    });
}

juce::Image ControlArtwork::stepButton (const EditorImageInfo& info, bool next)
{
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        const auto r = Rectangle<float> ((float) info.width, (float) info.frameHeight()).reduced (1.0f, 1.5f);
        const bool down = k == 1;
        drawKey (g, r, down, false);
        // The triangle moves half a pixel in the direction it points, and 0.6 down when pressed.
        const auto tri = triangle (Rectangle<float> (5.0f, 7.0f).withCentre (r.getCentre().translated (next ? 0.5f : -0.5f, down ? 0.6f : 0.0f)), next);
        if (down)
            ArtKit::softShadow (g, tri, amberColour, 1.5f, {});
        g.setColour (down ? Colour (0xffffd58a) : idleColour);
        g.fillPath (tri);
    });
}

juce::Image ControlArtwork::irFileButton (const EditorImageInfo& info, bool load)
{
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        // Unlike the other keys, this inset is 1 pixel on every side.
        const auto r = Rectangle<float> ((float) info.width, (float) info.frameHeight()).reduced (1.0f);
        const bool down = k == 1;
        drawKey (g, r, down, false);
        const auto c = r.getCentre().translated (0.0f, down ? 0.6f : 0.0f);
        juce::Path icon;
        if (load)
        {
            // An open folder.
            icon.startNewSubPath (c.x - 5.5f, c.y + 4.0f);
            icon.lineTo (c.x - 5.5f, c.y - 4.0f);
            icon.lineTo (c.x - 2.0f, c.y - 4.0f);
            icon.lineTo (c.x - 1.0f, c.y - 2.5f);
            icon.lineTo (c.x + 4.0f, c.y - 2.5f);
            icon.lineTo (c.x + 4.0f, c.y - 1.0f);
            icon.startNewSubPath (c.x - 5.5f, c.y + 4.0f);
            icon.lineTo (c.x - 3.5f, c.y - 1.0f);
            icon.lineTo (c.x + 6.0f, c.y - 1.0f);
            icon.lineTo (c.x + 4.0f, c.y + 4.0f);
            icon.closeSubPath();
        }
        else
        {
            // Unload shows a cross made of two diagonals.
            icon.startNewSubPath (c.x - 3.5f, c.y - 3.5f);
            icon.lineTo (c.x + 3.5f, c.y + 3.5f);
            icon.startNewSubPath (c.x + 3.5f, c.y - 3.5f);
            icon.lineTo (c.x - 3.5f, c.y + 3.5f);
        }
        // The folder's short segments use a thinner stroke than the cross.
        iconStroke (g, icon, down, load ? 1.1f : 1.5f);
    });
}

//==============================================================================
juce::Image ControlArtwork::cabOnButton (const EditorImageInfo& info)
{
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        // Like powerButton, but the disk is 0.5 further up and left, and the symbol is smaller
        // (radius 4.2) and moved 0.5 down.
        const auto r = Rectangle<float> (1.0f, 1.0f, 18.0f, 18.0f);
        drawRoundButton (g, r, k == 1);
        iconStroke (g, powerSymbol (r.getCentre().translated (0.0f, 0.5f), 4.2f), k == 1, 1.5f);
    });
}

juce::Image ControlArtwork::micPhaseButton (const EditorImageInfo& info)
{
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        const auto r = Rectangle<float> (1.0f, 1.0f, 18.0f, 18.0f);
        drawRoundButton (g, r, k == 1);
        // The phase-invert sign: a circle struck through.
        juce::Path sign;
        const auto c = r.getCentre();
        // An 8-pixel ring with a diagonal that extends past it at both ends.
        sign.addEllipse (Rectangle<float> (8.0f, 8.0f).withCentre (c));
        sign.startNewSubPath (c.x + 4.2f, c.y - 5.2f);
        sign.lineTo (c.x - 4.2f, c.y + 5.2f);
        iconStroke (g, sign, k == 1, 1.3f);
    });
}

juce::Image ControlArtwork::micAngleButton (const EditorImageInfo& info, bool leansRight)
{
    // A small microphone, upright when off and tilted when on.
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        const bool on = k == 1;
        const auto r = Rectangle<float> (1.0f, 1.0f, 18.0f, 18.0f);
        drawRoundButton (g, r, on);
        const auto c = r.getCentre();
        juce::Path mic;
        // The microphone is drawn around the origin, with the capsule above and the stem and base
        // below, so that it rotates about its middle.
        mic.addRoundedRectangle (-2.2f, -6.0f, 4.4f, 5.0f, 2.0f);
        mic.startNewSubPath (0.0f, -1.0f);
        mic.lineTo (0.0f, 5.5f);
        mic.startNewSubPath (-1.6f, 5.5f);
        mic.lineTo (1.6f, 5.5f);
        // Rotates 0.6 radians, about 34°, with leansRight choosing the direction; off frames stay
        // upright.
        const float tilt = on ? (leansRight ? 0.6f : -0.6f) : 0.0f;
        mic.applyTransform (juce::AffineTransform::rotation (tilt).translated (c));
        iconStroke (g, mic, on, 1.2f);
    });
}

juce::Image ControlArtwork::monoStereoButton (const EditorImageInfo& info)
{
    // Mono: one ring; stereo: two overlapping rings, lit.
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        const bool stereo = k == 1;
        const auto r = Rectangle<float> ((float) info.width, (float) info.frameHeight()).reduced (1.0f);
        // The stereo frame uses the lit key, so the key and the rings light together.
        drawKey (g, r, false, stereo);
        const auto c = r.getCentre();
        juce::Path rings;
        if (stereo)
        {
            rings.addEllipse (Rectangle<float> (8.5f, 8.5f).withCentre (c.translated (-3.0f, 0.0f)));
            rings.addEllipse (Rectangle<float> (8.5f, 8.5f).withCentre (c.translated (3.0f, 0.0f)));
        }
        else
        {
            rings.addEllipse (Rectangle<float> (8.5f, 8.5f).withCentre (c));
        }
        iconStroke (g, rings, stereo, 1.2f);
    });
}

//==============================================================================
juce::Image ControlArtwork::menuStrip (const EditorImageInfo& info)
{
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    // The bar is 3 pixels shorter than the image, leaving room for its shadow 1.5 below.
    const auto bar = Rectangle<float> (0.5f, 0.5f, (float) info.width - 1.0f, (float) info.height - 3.0f);
    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (bar.translated (0.0f, 1.5f), 4.0f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff050505), bar.getY(), Colour (0xff1b1a18), bar.getBottom()));
    g.fillRoundedRectangle (bar, 4.0f);
    g.setColour (Colour (0xff5e5950));
    g.drawRoundedRectangle (bar, 4.0f, 0.8f);
    g.setColour (Colour (0x40c99a3a));
    // A faint gold line just inside the bar's bottom edge, inset 4 at each end.
    g.drawHorizontalLine ((int) bar.getBottom() - 1, bar.getX() + 4.0f, bar.getRight() - 4.0f);
    return image;
}

namespace
{
void sliderTrack (juce::Graphics& g, float x0, float x1)
{
    // Centre line of a 9-pixel slider whose thumb is 10 wide: the thumb's centre runs from x0 + 5 to x1 - 5.
    const auto groove = Rectangle<float> (x0 + 3.0f, 2.5f, x1 - x0 - 6.0f, 3.0f);
    g.setColour (Colour (0xff000000));
    g.fillRoundedRectangle (groove, 1.5f);
    g.setColour (Colour (0x50ffffff));
    g.drawHorizontalLine ((int) groove.getBottom(), groove.getX() + 1.0f, groove.getRight() - 1.0f);
    // Eleven ticks run from x0 + 5 to x1 - 5, with the ends and the middle brighter and the middle
    // one longer. For a 116-wide track the ticks are 10.6 apart.
    for (int i = 0; i <= 10; ++i)
    {
        const float x = juce::jmap ((float) i, 0.0f, 10.0f, x0 + 5.0f, x1 - 5.0f);
        g.setColour (Colour (i == 0 || i == 5 || i == 10 ? 0xa0c8c0ae : 0x50c8c0ae));
        g.fillRect (x - 0.4f, 7.0f, 0.8f, i == 5 ? 2.5f : 1.5f);
    }
}

void panelLegend (juce::Graphics& g, const juce::String& text, Rectangle<float> r, juce::Justification j)
{
    ArtKit::text (g, text, captionFont (7.0f).withExtraKerningFactor (0.14f), r, j, Colour (0xffc8c0ae));
}
}

juce::Image ControlArtwork::monoPanningPanel (const EditorImageInfo& info)
{
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    const float w = (float) info.width;
    // One track across the whole width, with legends at both ends and in the middle.
    sliderTrack (g, 0.0f, w);
    panelLegend (g, "CAB 1", { 2.0f, 11.0f, 60.0f, 9.0f }, juce::Justification::centredLeft);
    panelLegend (g, "MIX", { w * 0.5f - 30.0f, 11.0f, 60.0f, 9.0f }, juce::Justification::centred);
    panelLegend (g, "CAB 2", { w - 62.0f, 11.0f, 60.0f, 9.0f }, juce::Justification::centredRight);
    return image;
}

juce::Image ControlArtwork::micVolPanPanel (const EditorImageInfo& info, bool volumeFirst)
{
    // Two 116-pixel sliders: volume then pan on the left panel, mirrored on the right.
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    // These offsets match the slider rectangles in mockEditor: 0 and 125 on the left panel, 124
    // and 0 on the right.
    const float volX = volumeFirst ? 0.0f : 124.0f;
    const float panX = volumeFirst ? 125.0f : 0.0f;
    sliderTrack (g, volX, volX + 116.0f);
    sliderTrack (g, panX, panX + 116.0f);
    panelLegend (g, "VOL", { volX, 11.0f, 116.0f, 9.0f }, juce::Justification::centred);
    panelLegend (g, "PAN", { panX, 11.0f, 116.0f, 9.0f }, juce::Justification::centred);
    // L and R mark the pan track's ends, and - and + mark the volume track's ends.
    panelLegend (g, "L", { panX + 3.0f, 11.0f, 10.0f, 9.0f }, juce::Justification::centredLeft);
    panelLegend (g, "R", { panX + 103.0f, 11.0f, 10.0f, 9.0f }, juce::Justification::centredRight);
    panelLegend (g, "-", { volX + 3.0f, 11.0f, 10.0f, 9.0f }, juce::Justification::centredLeft);
    panelLegend (g, "+", { volX + 103.0f, 11.0f, 10.0f, 9.0f }, juce::Justification::centredRight);
    return image;
}

juce::Image ControlArtwork::sliderThumb (const EditorImageInfo& info)
{
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    // A 9 x 7 body with a gradient; a one-pixel dark notch at x 4.5 marks its centre.
    const auto r = Rectangle<float> (0.5f, 0.5f, 9.0f, 7.0f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xfffff0c8), r.getY(), Colour (0xffb07a22), r.getBottom()));
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (Colours::black.withAlpha (0.8f));
    g.drawRoundedRectangle (r, 2.0f, 0.8f);
    g.setColour (Colour (0xff2a1a08));
    g.fillRect (4.5f, 1.5f, 1.0f, 5.0f);
    return image;
}

juce::Image ControlArtwork::cabMic (const EditorImageInfo& info)
{
    // A little cabinet with a microphone before its speaker: the link between both slots.
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    // A 22 x 24 cabinet with a gold outline, an inner cloth inset by 2.5 and trimmed 3 from the
    // top, a dark speaker centred at (14, 17) and a gold top strip.
    const auto box = Rectangle<float> (3.0f, 3.0f, 22.0f, 24.0f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff3a3632), box.getY(), Colour (0xff141312), box.getBottom()));
    g.fillRoundedRectangle (box, 2.5f);
    g.setColour (Colour (0xffc99a3a));
    g.drawRoundedRectangle (box, 2.5f, 1.0f);
    g.setColour (Colour (0xff5a1e19));
    g.fillRect (box.reduced (2.5f).withTrimmedTop (3.0f));
    g.setColour (Colour (0xff2a0c0a));
    g.fillEllipse (Rectangle<float> (13.0f, 13.0f).withCentre ({ 14.0f, 17.0f }));
    g.setColour (Colour (0xffc99a3a));
    g.fillRect (box.getX() + 2.5f, box.getY() + 1.2f, box.getWidth() - 5.0f, 1.2f);
    // Microphone on a short stand in front.
    juce::Path mic;
    // The microphone body sits right of the speaker. It is drawn first as a shadow offset by (0.6,
    // 0.8), then filled with a light-to-dark horizontal gradient, above a thin stand and base.
    mic.addRoundedRectangle (17.0f, 13.0f, 5.0f, 9.0f, 2.5f);
    g.setColour (Colours::black.withAlpha (0.6f));
    g.fillPath (mic, juce::AffineTransform::translation (0.6f, 0.8f));
    g.setGradientFill (juce::ColourGradient::horizontal (Colour (0xffe6e2d8), 17.0f, Colour (0xff6a6760), 22.0f));
    g.fillPath (mic);
    g.setColour (Colour (0xffd0ccc4));
    g.fillRect (19.0f, 22.0f, 1.2f, 9.0f);
    g.fillRoundedRectangle (15.0f, 30.5f, 9.5f, 1.6f, 0.8f);
    return image;
}
