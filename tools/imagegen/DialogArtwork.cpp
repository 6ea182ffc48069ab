/*
 * Renders the dialog artwork images: the file browser background, title captions, a two-frame push
 * button, the alert and about box backgrounds, a warning icon, a sad-face icon and a round close
 * button. Each public function starts from ArtKit::blank sized by the EditorImageInfo, paints with
 * a juce::Graphics, and returns the image; the button instead hands a per-frame painter to
 * ArtKit::filmstrip. Two local helpers are shared: brushedPanel makes an opaque tinted texture,
 * and ivoryCard lays that texture inside a gold-framed rounded card for the alert and about boxes.
 * aboutBackground also takes an already rendered amplifier image and scales it into a frame.
 */
#include "tools/imagegen/DialogArtwork.h"

#include "tools/imagegen/AmpArtwork.h"
#include "tools/imagegen/ControlArtwork.h"

#include <cmath>

using juce::Colour;
namespace Colours = juce::Colours;
using juce::Point;
using juce::Rectangle;

namespace
{
// Used only for the sad icon's mouth arc.
constexpr float pi = juce::MathConstants<float>::pi;
const Colour gold { 0xffc99a3a };
const Colour ivory { 0xfff3ead6 };

// Sans bold at the given pixel height with extra letter spacing; for example, titles use 14 px at
// 0.22 and button captions 11 px at 0.12.
juce::Font captionFont (float height, float kerning)
{
    return ArtKit::font (ArtKit::Face::sansBold, height).withExtraKerningFactor (kerning);
}

// Each pixel is the tint scaled by a brightness factor v, with alpha fixed at 1, so the panel is
// fully opaque. The seed picks the noise pattern, and seed + 1 keeps the fine grain separate from
// the streaks.
juce::Image brushedPanel (int width, int height, Colour tint, int seed)
{
    return ArtKit::texture (width, height, [=] (int x, int y)
    {
        // The y coordinate is multiplied by 60 before sampling, so the streak value changes far
        // faster from row to row than along a row.
        const float streak = ArtKit::valueNoise ((float) x, (float) y * 60.0f, 60.0f, seed);
        // Brightness starts at 0.94, then gains 0.05 times the streak value and 0.02 times the
        // per-pixel hash.
        const float v = 0.94f + 0.05f * streak + 0.02f * ArtKit::hash (x, y, seed + 1);
        return Colour::fromFloatRGBA (tint.getFloatRed() * v, tint.getFloatGreen() * v, tint.getFloatBlue() * v, 1.0f);
    });
}

// Ivory card with a gold frame: the look shared by the message box and the about box.
void ivoryCard (juce::Graphics& g, Rectangle<float> r, int seed)
{
    // Inset by 1 so the 2 px outline stroked on this path later, centred on its edge, reaches
    // exactly to the image edge and no further.
    juce::Path card;
    card.addRoundedRectangle (r.reduced (1.0f), 10.0f);
    // The clip keeps the texture and the shading inside the rounded corners. Restoring the state
    // before stroking keeps the outline from being clipped.
    g.saveState();
    g.reduceClipRegion (card);
    ArtKit::paste (g, brushedPanel ((int) r.getWidth(), (int) r.getHeight(), ivory, seed), (int) r.getX(), (int) r.getY());
    // Runs from fully transparent at the top to a faint dark tint at the bottom, so the card
    // darkens toward its lower edge.
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0x00000000), r.getY(), Colour (0x22402a08), r.getBottom()));
    g.fillRect (r);
    g.restoreState();
    g.setColour (Colour (0xff2b1b0c));
    g.strokePath (card, juce::PathStrokeType (2.0f));
    g.setColour (gold);
    // Two inner frames, inset 4.5 and 7.5; the inner one is half-transparent and thinner.
    g.drawRoundedRectangle (r.reduced (4.5f), 7.0f, 1.5f);
    g.setColour (gold.withAlpha (0.5f));
    g.drawRoundedRectangle (r.reduced (7.5f), 5.0f, 0.6f);
}
}

juce::Image DialogArtwork::browserBackground (const EditorImageInfo& info)
{
    // Drawn at 640 x 480 and shown at 550 x 400: rows scale by 1.2, columns by about 1.164.
    constexpr float sx = 640.0f / 550.0f, sy = 480.0f / 400.0f;
    // Design coordinates are multiplied by sx or sy, so the title band is 50 × 1.2 = 60 px tall
    // and its gold rule sits at rows 58 to 59.5.
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    const float w = (float) info.width, h = (float) info.height;

    ArtKit::paste (g, brushedPanel (info.width, info.height, Colour (0xff2a2826), 41), 0, 0);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0x20ffffff), 0.0f, Colour (0x40000000), h));
    g.fillRect (0.0f, 0.0f, w, h);

    // Title band with the gold rule.
    const float band = 50.0f * sy;
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff151413), 0.0f, Colour (0xff0a0a09), band));
    g.fillRect (0.0f, 0.0f, w, band);
    g.setColour (gold);
    g.fillRect (0.0f, band - 2.0f, w, 1.5f);
    // The logo rectangle is given in pixels and is not scaled by sx or sy.
    AmpArtwork::drawChromeLogo (g, AmpArtwork::makerLogo ({ 14.0f, 14.0f, 90.0f, 30.0f }), false);

    // The list's well.
    const auto well = Rectangle<float> (0.0f, 50.0f * sy, w, 300.0f * sy);
    g.setColour (Colour (0xff0b0b0a));
    g.fillRect (well);
    g.setColour (Colour (0xff000000));
    // The well's bottom is at 60 + 360 = 420 px, so a black line at row 420 and a faint light line
    // at row 421 form its lower lip.
    g.drawHorizontalLine ((int) well.getBottom(), 0.0f, w);
    g.setColour (Colour (0x30ffffff));
    g.drawHorizontalLine ((int) well.getBottom() + 1, 0.0f, w);

    // A recess behind the row of buttons.
    const auto tray = Rectangle<float> (6.0f * sx, 352.0f * sy, 540.0f * sx, 40.0f * sy);
    // In pixels the tray is about 7, 422.4, 628.4 × 48, which ends at 470.4, above the 2 px outer
    // border.
    g.setColour (Colour (0xff121110));
    g.fillRoundedRectangle (tray, 6.0f);
    g.setColour (Colour (0x30ffffff));
    // The light outline shifted 1 px down is drawn first, then the black outline at the true
    // position covers all of it except the lower edge, which reads as a bevel.
    g.drawRoundedRectangle (tray.translated (0.0f, 1.0f), 6.0f, 1.0f);
    g.setColour (Colour (0xff000000));
    g.drawRoundedRectangle (tray, 6.0f, 1.0f);

    g.setColour (Colours::black);
    g.drawRect (0.0f, 0.0f, w, h, 2.0f);
    g.setColour (gold.withAlpha (0.7f));
    // A gold line just inside the 2 px black border.
    g.drawRect (2.0f, 2.0f, w - 4.0f, h - 4.0f, 1.0f);
    return image;
}

juce::Image DialogArtwork::title (const EditorImageInfo& info, const juce::String& caption)
{
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    // The caption is centred in the whole image. The gradient runs from y 2 to 3 px above the
    // bottom, roughly the glyph span.
    const auto r = Rectangle<float> ((float) info.width, (float) info.height);
    const auto path = ArtKit::textPath (caption, captionFont (14.0f, 0.22f), r, juce::Justification::centred);
    ArtKit::softShadow (g, path, Colours::black, 1.5f, { 0.0f, 1.0f });
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xfff8e7b8), 2.0f, gold, (float) info.height - 3.0f));
    g.fillPath (path);
    return image;
}

juce::Image DialogArtwork::button (const EditorImageInfo& info, const juce::String& caption)
{
    // Frame k == 1 is drawn pressed and every other frame raised. Pressed means a tighter, fainter
    // shadow, a darker inverted gradient, a dark top line instead of a highlight, full-strength
    // gold and a caption moved 0.8 px down.
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        const bool down = k == 1;
        const auto r = Rectangle<float> ((float) info.width, (float) info.frameHeight()).reduced (2.0f, 2.0f);
        juce::Path key;
        key.addRoundedRectangle (r, 5.0f);
        ArtKit::softShadow (g, key, Colours::black.withAlpha (down ? 0.5f : 0.75f), down ? 1.0f : 1.6f, { 0.0f, down ? 0.4f : 1.2f });
        g.setGradientFill (juce::ColourGradient::vertical (down ? Colour (0xff141312) : Colour (0xff4c4843), r.getY(),
                                                           down ? Colour (0xff2a2724) : Colour (0xff1a1917), r.getBottom()));
        g.fillPath (key);
        g.setColour (down ? Colours::black.withAlpha (0.6f) : Colours::white.withAlpha (0.2f));
        g.drawHorizontalLine ((int) r.getY() + 1, r.getX() + 4.0f, r.getRight() - 4.0f);
        g.setColour (down ? gold : gold.withAlpha (0.75f));
        g.strokePath (key, juce::PathStrokeType (1.2f));

        const auto path = ArtKit::textPath (caption, captionFont (11.0f, 0.12f), r.translated (0.0f, down ? 0.8f : 0.0f), juce::Justification::centred);
        // Only the pressed frame gets an amber glow behind the caption, with no offset.
        if (down)
            ArtKit::softShadow (g, path, Colour (ControlArtwork::amber), 2.2f, {});
        g.setColour (down ? Colour (0xffffe2a8) : Colour (0xffe8e0cc));
        g.fillPath (path);
    });
}

juce::Image DialogArtwork::alertBackground (const EditorImageInfo& info)
{
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    ivoryCard (g, { 0.0f, 0.0f, (float) info.width, (float) info.height }, 51);
    // A faint band where the buttons sit.
    g.setColour (Colour (0x14402a08));
    // Fixed at y 150 and 38 px tall, with a 12 px margin on each side whatever the width.
    g.fillRoundedRectangle (12.0f, 150.0f, (float) info.width - 24.0f, 38.0f, 5.0f);
    return image;
}

juce::Image DialogArtwork::warningIcon (const EditorImageInfo& info)
{
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    juce::Path tri;
    // Apex at x 25. The exclamation bar, 22.8 + 4.4 / 2, and the dot, 22.5 + 5 / 2, are also
    // centred on x 25.
    tri.addTriangle (25.0f, 4.0f, 47.0f, 44.0f, 3.0f, 44.0f);
    tri = tri.createPathWithRoundedCorners (4.0f);
    ArtKit::softShadow (g, tri, Colours::black.withAlpha (0.5f), 1.5f, { 0.0f, 1.5f });
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xffffd45a), 4.0f, Colour (0xffe08a10), 44.0f));
    g.fillPath (tri);
    g.setColour (Colour (0xff2b1b0c));
    g.strokePath (tri, juce::PathStrokeType (2.0f));
    // This still uses the dark outline colour set above.
    g.fillRoundedRectangle (22.8f, 16.0f, 4.4f, 16.0f, 2.0f);
    g.fillEllipse (22.5f, 35.0f, 5.0f, 5.0f);
    return image;
}

juce::Image DialogArtwork::sadIcon (const EditorImageInfo& info)
{
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    const auto face = Rectangle<float> (4.0f, 4.0f, 42.0f, 42.0f);
    juce::Path outline;
    outline.addEllipse (face);
    ArtKit::softShadow (g, outline, Colours::black.withAlpha (0.5f), 1.5f, { 0.0f, 1.5f });
    // A radial gradient centred at (18, 14), up and to the left of the face centre (25, 25), gives
    // a lit-from-top-left look.
    g.setGradientFill (juce::ColourGradient (Colour (0xffffe08a), 18.0f, 14.0f, Colour (0xffd88a18), 46.0f, 46.0f, true));
    g.fillPath (outline);
    g.setColour (Colour (0xff2b1b0c));
    g.strokePath (outline, juce::PathStrokeType (2.0f));
    // The eye centres at x 18 and x 32 are symmetric about 25.
    g.fillEllipse (15.5f, 16.0f, 5.0f, 6.5f);
    g.fillEllipse (29.5f, 16.0f, 5.0f, 6.5f);
    juce::Path mouth;
    // JUCE measures arc angles clockwise from 12 o'clock, so ±0.33π traces the top of an ellipse
    // centred at y 38 that peaks at y 31: a frown.
    mouth.addCentredArc (25.0f, 38.0f, 10.0f, 7.0f, 0.0f, -pi * 0.33f, pi * 0.33f, true);
    g.strokePath (mouth, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

juce::Image DialogArtwork::aboutBackground (const EditorImageInfo& info, const juce::Image& amp)
{
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    const float w = (float) info.width;
    ivoryCard (g, { 0.0f, 0.0f, w, (float) info.height }, 61);

    const Colour ink (0xff2b1b0c);
    const auto logo = AmpArtwork::productLogo ({ 120.0f, 22.0f, 220.0f, 70.0f });
    g.setColour (Colours::white.withAlpha (0.7f));
    // A light copy 1 px lower, drawn under the dark logo, leaves a thin highlight along the bottom
    // edges.
    g.fillPath (logo, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (ink);
    g.fillPath (logo);

    // "Version" ends where the version label starts.
    ArtKit::text (g, "Version", captionFont (11.0f, 0.04f), { 20.0f, 105.0f, 66.0f, 16.0f }, juce::Justification::bottomRight, Colour (0xff323232));

    ArtKit::text (g, "Guitar amplifier and speaker cabinet simulator", ArtKit::font (ArtKit::Face::serif, 12.0f),
                  { 20.0f, 128.0f, w - 40.0f, 16.0f }, juce::Justification::centred, ink);

    // The amplifier itself, small, in a frame.
    const auto picture = Rectangle<float> (w * 0.5f - 130.0f, 152.0f, 260.0f, 200.0f);
    g.setColour (Colours::black.withAlpha (0.3f));
    g.fillRect (picture.translated (1.5f, 2.5f));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The previous colour had alpha 0.3, and drawImage uses the current opacity, so this resets it
    // to draw the picture fully opaque.
    g.setOpacity (1.0f);
    g.drawImage (amp, picture, juce::RectanglePlacement::stretchToFit);
    g.setColour (ink);
    g.drawRect (picture.expanded (1.0f), 1.0f);

    ArtKit::text (g, "Orvane", ArtKit::font (ArtKit::Face::serifBold, 11.0f), { 20.0f, 355.0f, w - 40.0f, 14.0f }, juce::Justification::centred, ink);
    return image;
}

juce::Image DialogArtwork::aboutCloseButton (const EditorImageInfo& info)
{
    auto image = ArtKit::blank (info);
    juce::Graphics g (image);
    // A 14 px circle centred at (7.5, 7.5); the cross's ends, 4.8 and 10.2, are symmetric about
    // 7.5. The colours have the same values as gold and ivory.
    const auto r = Rectangle<float> (0.5f, 0.5f, 14.0f, 14.0f);
    g.setColour (Colour (0xff2b1b0c));
    g.fillEllipse (r);
    g.setColour (Colour (0xffc99a3a));
    g.drawEllipse (r.reduced (0.5f), 1.0f);
    juce::Path cross;
    cross.startNewSubPath (4.8f, 4.8f);
    cross.lineTo (10.2f, 10.2f);
    cross.startNewSubPath (10.2f, 4.8f);
    cross.lineTo (4.8f, 10.2f);
    g.setColour (Colour (0xfff3ead6));
    g.strokePath (cross, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}
