/*
 * Builds the artwork for a guitar-amplifier editor: a room, a covered cabinet, a grille cloth and
 * a brushed metal control panel, plus filmstrip images for each control. The constructor paints
 * room, cabinet, grille and panel into `base` in that order, so each layer covers the one before
 * it. `background()` copies `base` and draws every knob at its middle position. `panelOnly` crops
 * `base` under a control's rectangle, and the knob, switch and button methods paste that crop
 * under every filmstrip frame, so each frame carries the exact panel pixels behind the control.
 * Positions come from `ArtLayout`, and the `ArtKit` helpers do the texturing, shadows, text and
 * filmstrip assembly.
 */
#include "tools/imagegen/AmpArtwork.h"

#include <cmath>

using juce::Colour;
namespace Colours = juce::Colours;
using juce::Point;
using juce::Rectangle;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Fixed rectangles in canvas pixels of the 650 by 500 image. The room shadow, cabinet texture,
// corner caps and panel metal are all sized or placed from these.
const Rectangle<float> ampBody { 14.0f, 34.0f, 622.0f, 420.0f };
const Rectangle<float> panelArea { 22.0f, 44.0f, 606.0f, 110.0f };
const Rectangle<float> grilleArea { 22.0f, 158.0f, 606.0f, 288.0f };
const Rectangle<float> cabPlate { 33.0f, 157.0f, 586.0f, 82.0f };
// Speaker centres are used only to shade the grille cloth; no speaker is drawn. `speakerRadius`
// divides each distance, so a normalised distance of 1 marks the cone's edge.
const Point<float> leftSpeaker { 175.0f, 346.0f };
const Point<float> rightSpeaker { 475.0f, 346.0f };
constexpr float speakerRadius = 92.0f;

// Two legend colours: lettering and engraved marks draw in `legendEdge` first and then `legend` on
// top, giving each mark its raised edge.
const Colour legend { AmpArtwork::legendColour };
const Colour legendEdge { AmpArtwork::legendEdgeColour };

// Positions of the amplifier switches' levers, relative to the switch's top.
constexpr float typeLeverY[] { 7.0f, 17.0f, 27.0f };
// The switch filmstrips index these arrays by frame, so the type switch can have at most three
// frames and the channel switch at most two. `paintPanel` places the legends at the same heights,
// which keeps each label level with its lever position.
constexpr float channelLeverY[] { 6.5f, 17.5f };

// Bold sans face at the given height, with a small extra letter spacing added for panel legends.
juce::Font legendFont (float height = 7.5f)
{
    return ArtKit::font (ArtKit::Face::sansBold, height).withExtraKerningFactor (0.06f);
}

// Angle 0 points straight up and grows clockwise because screen y runs downwards. For example, an
// angle of pi/2 with radius 10 about (0, 0) gives (10, 0), directly to the right.
Point<float> onCircle (Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Clamps `t` to 0..1 before blending, so a `t` of 1.3 returns `b` unchanged and a negative `t`
// returns `a`.
Colour mix (Colour a, Colour b, float t)
{
    return a.interpolatedWith (b, juce::jlimit (0.0f, 1.0f, t));
}
}

//==============================================================================
AmpArtwork::AmpArtwork()
{
    // The painting order matters: the grille's plate shadow falls on the cabinet, and the panel's
    // shadow and metal cover the grille's top edge.
    base = ArtKit::blank (650, 500, true);
    juce::Graphics g (base);
    paintRoom (g);
    paintCabinet (g);
    paintGrille (g);
    paintPanel (g);
}

void AmpArtwork::paintRoom (juce::Graphics& g) const
{
    // A dim wall lit from above, then oak planks running towards the viewer.
    auto wall = ArtKit::texture (650, 440, [] (int x, int y)
    {
        // Light falls off with distance from a point 40 px above the image's top centre and
        // bottoms out at 0.45 from 520 px away. For example, pixel (325, 0) is 40 px away, which
        // gives a light of 1 - 0.55 * 40 / 520, about 0.958.
        const float light = 1.0f - 0.55f * juce::jlimit (0.0f, 1.0f, std::hypot ((float) x - 325.0f, (float) y + 40.0f) / 520.0f);
        const float grain = 0.92f + 0.08f * ArtKit::valueNoise ((float) x, (float) y, 3.0f, 11);
        return Colour::fromFloatRGBA (0.16f * light * grain, 0.14f * light * grain, 0.13f * light * grain, 1.0f);
    });
    ArtKit::paste (g, wall, 0, 0);

    // The wall texture is 440 px tall, so the floor pasted at this row covers the wall's last 8
    // rows. The floor texture's 68 rows fill rows 432 to 499.
    constexpr float horizonY = 432.0f;
    const Point<float> vanishing { 325.0f, -420.0f };
    auto floor = ArtKit::texture (650, 68, [&] (int x, int yy)
    {
        const float y = (float) yy + horizonY;
        // Plank index from the line through the vanishing point.
        const float t = (y - vanishing.y) / (500.0f - vanishing.y);
        const float u = vanishing.x + ((float) x - vanishing.x) / t;
        const float plankWidth = 46.0f;
        // Planks are 46 units wide in `u`. The 1000 offset shifts where the plank boundaries fall.
        // `within` is the 0..1 position across a plank, and its outer 3 % on each side is darkened
        // to 0.45 to draw the seams.
        const float p = (u + 1000.0f) / plankWidth;
        const int plank = (int) std::floor (p);
        const float within = p - (float) plank;
        const float seam = (within < 0.03f || within > 0.97f) ? 0.45f : 1.0f;
        // Each plank takes a fixed tone from its index, so one board stays one shade along its
        // whole length. The grain's noise is also seeded per plank.
        const float tone = 0.82f + 0.3f * ArtKit::hash (plank, 0, 5);
        const float grain = 0.85f + 0.15f * std::sin (within * 40.0f + ArtKit::valueNoise (u, y * 3.0f, 9.0f, plank) * 6.0f);
        // The floor darkens to 0.55 at the horizon and brightens linearly to full at 60 px below
        // it, at row 492.
        const float depth = 0.55f + 0.45f * juce::jlimit (0.0f, 1.0f, (y - horizonY) / 60.0f);
        const float k = tone * grain * seam * depth;
        return Colour::fromFloatRGBA (0.52f * k, 0.33f * k, 0.19f * k, 1.0f);
    });
    ArtKit::paste (g, floor, 0, (int) horizonY);

    // Skirting board where the wall meets the floor.
    g.setColour (Colour (0xff1d1815));
    // The skirting board covers rows 422 to 431, just above the floor. A faint light line marks
    // its top edge.
    g.fillRect (0.0f, horizonY - 10.0f, 650.0f, 10.0f);
    g.setColour (Colour (0x22ffffff));
    g.fillRect (0.0f, horizonY - 10.0f, 650.0f, 1.0f);

    // The amplifier's shadow on the floor.
    juce::Path shadow;
    // The shadow spans rows 446 to 462 and so straddles the cabinet's bottom at 454. It is drawn
    // before the cabinet, so the body hides its upper half and only the part on the floor shows.
    shadow.addRoundedRectangle (ampBody.getX() - 4.0f, 446.0f, ampBody.getWidth() + 8.0f, 16.0f, 8.0f);
    ArtKit::softShadow (g, shadow, Colours::black.withAlpha (0.8f), 7.0f, { 0.0f, 2.0f });
}

void AmpArtwork::paintCabinet (juce::Graphics& g) const
{
    juce::Path body;
    body.addRoundedRectangle (ampBody, 12.0f);

    // Black pebbled covering.
    auto tolex = ArtKit::texture ((int) ampBody.getWidth(), (int) ampBody.getHeight(), [] (int x, int y)
    {
        const float pebble = ArtKit::valueNoise ((float) x, (float) y, 1.6f, 3);
        const float broad = ArtKit::valueNoise ((float) x, (float) y, 30.0f, 4);
        const float v = 0.075f + 0.05f * pebble * pebble + 0.02f * broad;
        return Colour::fromFloatRGBA (v * 1.06f, v * 0.98f, v * 0.92f, 1.0f);
    });
    g.saveState();
    g.reduceClipRegion (body);
    ArtKit::paste (g, tolex, (int) ampBody.getX(), (int) ampBody.getY());

    // Light from above: a sheen along the top, darker towards the floor.
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0x28ffffff), ampBody.getY(), Colour (0x00000000), ampBody.getY() + 40.0f));
    g.fillRect (ampBody);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0x00000000), 300.0f, Colour (0x70000000), ampBody.getBottom()));
    g.fillRect (ampBody);
    g.restoreState();

    // Rounded edges of the box.
    g.setColour (Colour (0x40ffffff));
    g.drawRoundedRectangle (ampBody.reduced (1.0f), 11.0f, 1.0f);
    g.setColour (Colours::black);
    g.drawRoundedRectangle (ampBody, 12.0f, 1.2f);

    // Metal corner protectors.
    const auto corner = [&g] (Point<float> at, float rotation)
    {
        // The cap is built in local coordinates with the box corner at the origin and its arms
        // running along +x and +y. Each call rotates it by a quarter turn before moving it onto a
        // corner. With pi/2 the arm along +x turns to +y, so the top-right cap at (636, 34) covers
        // x 614..636 and y 34..56, inside the body.
        juce::Path cap;
        cap.startNewSubPath (0.0f, 0.0f);
        cap.lineTo (22.0f, 0.0f);
        cap.quadraticTo (22.0f, 6.0f, 16.0f, 7.0f);
        cap.lineTo (9.0f, 9.0f);
        cap.lineTo (7.0f, 16.0f);
        cap.quadraticTo (6.0f, 22.0f, 0.0f, 22.0f);
        cap.closeSubPath();
        juce::Path rounded = cap.createPathWithRoundedCorners (5.0f);
        const auto transform = juce::AffineTransform::rotation (rotation).translated (at);
        rounded.applyTransform (transform);
        ArtKit::softShadow (g, rounded, Colours::black.withAlpha (0.7f), 2.0f, { 0.5f, 1.5f });
        const auto b = rounded.getBounds();
        juce::ColourGradient chrome (Colour (0xfff4f4f0), b.getX(), b.getY(), Colour (0xff5c5c5c), b.getRight(), b.getBottom(), false);
        chrome.addColour (0.45, Colour (0xffb8b8b4));
        chrome.addColour (0.55, Colour (0xff77777a));
        g.setGradientFill (chrome);
        g.fillPath (rounded);
        g.setColour (Colours::black.withAlpha (0.5f));
        g.strokePath (rounded, juce::PathStrokeType (0.8f));
        // The screw point goes through the same transform as the cap, so on every corner it stays
        // near the cap's inner corner.
        ArtKit::screw (g, Point<float> (6.5f, 6.5f).transformedBy (transform), 1.7f, 0.6f);
    };
    corner ({ ampBody.getX(), ampBody.getY() }, 0.0f);
    corner ({ ampBody.getRight(), ampBody.getY() }, pi * 0.5f);
    corner ({ ampBody.getRight(), ampBody.getBottom() }, pi);
    corner ({ ampBody.getX(), ampBody.getBottom() }, pi * 1.5f);
}

void AmpArtwork::paintGrille (juce::Graphics& g) const
{
    juce::Path grille;
    grille.addRoundedRectangle (grilleArea, 3.0f);

    // Oxblood basket weave with an occasional gold thread, darker where the
    // speakers sit behind the cloth.
    const auto area = grilleArea.toNearestInt();
    // `area` is `grilleArea` rounded to whole pixels, and the texture is generated in its local
    // coordinates.
    auto cloth = ArtKit::texture (area.getWidth(), area.getHeight(), [&] (int x, int y)
    {
        const int cell = 4;
        // Four-pixel cells alternate like a checkerboard between horizontal and vertical threads,
        // which gives the basket weave. `along` runs the length of the thread and `across` runs
        // over its width.
        const int cx = x / cell, cy = y / cell;
        const bool horizontal = ((cx + cy) & 1) == 0;
        const int along = horizontal ? x % cell : y % cell;
        const int across = horizontal ? y % cell : x % cell;
        // The thread is brightest in the middle of its length: at `along` 0 the sine term is 0 and
        // the value is 0.78, and at `along` 2 it is 1.0. Rows 0 and 3 across each thread are cut
        // to 72 % so the threads separate.
        float thread = 0.78f + 0.22f * std::sin ((float) along / (float) cell * pi);
        thread *= (across == 0 || across == cell - 1) ? 0.72f : 1.0f;
        // About one cell in seventy whose hash exceeds 0.985 is marked as a gold fleck. Later only
        // 30 % of the gold is blended in, so the flecks stay faint.
        const float fleck = ArtKit::hash (cx, cy, 21) > 0.985f ? 1.0f : 0.0f;

        // Adding the area's origin converts texture coordinates to canvas coordinates, so
        // distances can be measured against the speaker centres. The nearer speaker decides the
        // shading.
        const Point<float> p ((float) (x + area.getX()), (float) (y + area.getY()));
        const float dl = p.getDistanceFrom (leftSpeaker) / speakerRadius;
        const float dr = p.getDistanceFrom (rightSpeaker) / speakerRadius;
        const float d = juce::jmin (dl, dr);
        // Cone shadow, a brighter surround ring and a dark dust cap.
        float behind = 1.0f;
        // Inside the cone the cloth is 0.62 at the centre and rises to 0.80 at the edge. For
        // example, at d = 0.5 it is 0.62 + 0.18 * 0.25 = 0.665. The band from 0.93 to 1.04 is
        // lifted by 12 % for the surround, and inside 0.2 the value is cut by a further 18 % for
        // the dust cap.
        if (d < 1.0f)
            behind = 0.62f + 0.18f * d * d;
        if (d > 0.93f && d < 1.04f)
            behind *= 1.12f;
        if (d < 0.2f)
            behind *= 0.82f;

        const float broad = 0.9f + 0.1f * ArtKit::valueNoise ((float) x, (float) y, 40.0f, 8);
        const float v = thread * behind * broad;
        const Colour red = Colour::fromFloatRGBA (0.36f * v, 0.10f * v, 0.085f * v, 1.0f);
        const Colour gold = Colour::fromFloatRGBA (0.62f * v, 0.47f * v, 0.22f * v, 1.0f);
        return mix (red, gold, fleck * 0.3f);
    });

    g.saveState();
    g.reduceClipRegion (grille);
    ArtKit::paste (g, cloth, area.getX(), area.getY());
    // Shade the cloth under the panel's lip.
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0x90000000), grilleArea.getY(), Colour (0x00000000), grilleArea.getY() + 14.0f));
    g.fillRect (grilleArea);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0x00000000), 380.0f, Colour (0x60000000), grilleArea.getBottom()));
    g.fillRect (grilleArea);
    g.restoreState();

    // Cream piping around the cloth.
    g.setColour (Colour (0xff0a0908));
    g.drawRoundedRectangle (grilleArea.expanded (1.5f), 4.0f, 1.5f);
    g.setColour (Colour (0xffd8c9a3));
    g.drawRoundedRectangle (grilleArea.expanded (0.5f), 3.5f, 1.0f);

    // Smoked plate carrying the cabinet controls.
    // It reaches down in the middle to carry the mono/stereo button.
    const auto tab = (ArtLayout::monoStereoButton + ArtLayout::cabContainer.getPosition()).toFloat().expanded (8.0f, 4.0f);
    juce::Path outline;
    // The outline runs round the plate and dips down around the tab between `tab`'s sides. It
    // forms a single downward tab when the tab's bottom lies below the plate's bottom and its
    // sides lie within the plate's width.
    outline.startNewSubPath (cabPlate.getTopLeft());
    outline.lineTo (cabPlate.getTopRight());
    outline.lineTo (cabPlate.getBottomRight());
    outline.lineTo (tab.getRight(), cabPlate.getBottom());
    outline.lineTo (tab.getBottomRight());
    outline.lineTo (tab.getBottomLeft());
    outline.lineTo (tab.getX(), cabPlate.getBottom());
    outline.lineTo (cabPlate.getBottomLeft());
    outline.closeSubPath();
    const auto plate = outline.createPathWithRoundedCorners (5.0f);
    ArtKit::softShadow (g, plate, Colours::black.withAlpha (0.6f), 3.0f, { 0.0f, 2.0f });
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xe0121110), cabPlate.getY(), Colour (0xe8070606), cabPlate.getBottom()));
    g.fillPath (plate);
    g.setColour (Colour (0x30ffffff));
    g.strokePath (plate, juce::PathStrokeType (1.0f));
    g.setColour (Colour (0x14ffffff));
    // A faint hairline 2 px below the plate's top, inset 6 px at each end, reads as a bevel.
    g.drawHorizontalLine ((int) cabPlate.getY() + 2, cabPlate.getX() + 6.0f, cabPlate.getRight() - 6.0f);

    // The maker's badge on the cloth, between the speakers.
    drawChromeLogo (g, makerLogo ({ 270.0f, 402.0f, 110.0f, 30.0f }), true);
}

void AmpArtwork::paintPanel (juce::Graphics& g) const
{
    juce::Path panel;
    panel.addRoundedRectangle (panelArea, 4.0f);
    // The panel's shadow is painted before the metal, so only the offset and blurred part outside
    // the panel stays visible.
    ArtKit::softShadow (g, panel, Colours::black.withAlpha (0.9f), 3.0f, { 0.0f, 1.5f });

    // Brushed saffron-gold metal.
    const auto area = panelArea.toNearestInt();
    auto metal = ArtKit::texture (area.getWidth(), area.getHeight(), [&] (int x, int y)
    {
        const float fy = (float) y / (float) area.getHeight();
        // Scaling y by 70 before noise of scale 70 makes each row vary slowly along x but change
        // from row to row, which gives horizontal brush streaks. `sheen` dims the panel by 18 %
        // from top to bottom and adds a gentle sine swell across x with a period of 360 px.
        const float streak = ArtKit::valueNoise ((float) x, (float) y * 70.0f, 70.0f, 17);
        const float fine = ArtKit::hash (x, y, 18);
        const float sheen = 1.0f - 0.18f * fy + 0.06f * std::sin ((float) x / 180.0f * pi);
        const float v = sheen * (0.93f + 0.06f * streak + 0.025f * fine);
        return Colour::fromFloatRGBA (0.84f * v, 0.64f * v, 0.27f * v, 1.0f);
    });
    g.saveState();
    g.reduceClipRegion (panel);
    ArtKit::paste (g, metal, area.getX(), area.getY());
    g.restoreState();

    g.setColour (Colour (0x80fff6d8));
    // A pale line on the panel's second row, inset 3 px, catches the light on the top edge.
    g.drawHorizontalLine (area.getY() + 1, panelArea.getX() + 3.0f, panelArea.getRight() - 3.0f);
    g.setColour (Colour (0xa0000000));
    g.drawRoundedRectangle (panelArea, 4.0f, 1.0f);

    // The last screw argument is derived from the position so the four screws differ. For example,
    // (30, 52) gives 1.5 + 5.72 = 7.22.
    for (auto p : { Point<float> (30.0f, 52.0f), Point<float> (620.0f, 52.0f), Point<float> (30.0f, 146.0f), Point<float> (620.0f, 146.0f) })
        ArtKit::screw (g, p, 2.6f, p.x * 0.05f + p.y * 0.11f);

    // Product logo at the panel's left.
    const auto logo = productLogo ({ 34.0f, 52.0f, 68.0f, 40.0f });
    g.setColour (legendEdge);
    // The logo is filled twice, in the edge colour 0.8 px lower and then in the legend colour on
    // top, to look embossed like the other legends.
    g.fillPath (logo, juce::AffineTransform::translation (0.0f, 0.8f));
    g.setColour (legend);
    g.fillPath (logo);

    // Section headings with rules.
    const auto heading = [&] (const juce::String& text, float x0, float x1)
    {
        const auto font = legendFont (6.5f).withExtraKerningFactor (0.25f);
        const float centre = (x0 + x1) * 0.5f;
        // The heading's width is measured from its text path. Half of that width plus 5 px leaves
        // a gap around the centred word. The two rules run from 4 px inside each end up to the
        // gap. For PREAMP over 109..428 the centre is 268.5.
        const float half = ArtKit::textPath (text, font, { 0.0f, 0.0f, 200.0f, 10.0f }, juce::Justification::left).getBounds().getWidth() * 0.5f + 5.0f;
        ArtKit::embossedText (g, text, font, { x0, 53.0f, x1 - x0, 8.0f }, juce::Justification::centred, legend, legendEdge);
        g.setColour (legend.withAlpha (0.8f));
        g.fillRect (x0 + 4.0f, 56.6f, centre - half - x0 - 4.0f, 0.8f);
        g.fillRect (centre + half, 56.6f, x1 - 4.0f - centre - half, 0.8f);
    };
    heading ("PREAMP", 109.0f, 428.0f);
    heading ("EFFECTS", 445.0f, 620.0f);

    // The speed and depth scales carry an extra line above their labels that groups them under the
    // tremolo.
    paintScale (g, ArtLayout::ampGainKnob, "GAIN", {});
    paintScale (g, ArtLayout::ampLowKnob, "LOW", {});
    paintScale (g, ArtLayout::ampMidKnob, "MID", {});
    paintScale (g, ArtLayout::ampHighKnob, "HIGH", {});
    paintScale (g, ArtLayout::ampPresKnob, "PRES", {});
    paintScale (g, ArtLayout::ampMasterKnob, "VOL", {});
    paintScale (g, ArtLayout::fxSpeedKnob, "SPEED", "TREM");
    paintScale (g, ArtLayout::fxDepthKnob, "DEPTH", "TREM");
    paintScale (g, ArtLayout::fxReverbKnob, "REVERB", {});

    // Amplifier family and channel switches: a slot each and the legends beside it.
    const auto small = legendFont (7.0f);
    // Each lever legend sits 3 px right of its switch. It is centred on that position's lever
    // height by an 8 px box that starts 4 px above it, so the labels line up with the frames drawn
    // by `ampTypeSwitch` and `ampChannelSwitch`.
    const auto type = ArtLayout::ampTypeSwitch.toFloat();
    const char* typeNames[] { "A", "B", "C" };
    for (int i = 0; i < 3; ++i)
        ArtKit::embossedText (g, typeNames[i], small, { type.getRight() + 3.0f, type.getY() + typeLeverY[i] - 4.0f, 20.0f, 8.0f },
                              juce::Justification::centredLeft, legend, legendEdge);
    const auto channel = ArtLayout::ampChannelSwitch.toFloat();
    const char* channelNames[] { "CLN", "OVD" };
    for (int i = 0; i < 2; ++i)
        ArtKit::embossedText (g, channelNames[i], small, { channel.getRight() + 3.0f, channel.getY() + channelLeverY[i] - 4.0f, 24.0f, 8.0f },
                              juce::Justification::centredLeft, legend, legendEdge);
    for (auto r : { type, channel })
    {
        juce::Path slot;
        // The slot is 5 px wide and centred on the switch, with a 3 px margin at the top and the
        // bottom. The lever frames are pasted over this area, so the slot shows in `base` and in
        // every frame's ground.
        slot.addRoundedRectangle (r.getCentreX() - 2.5f, r.getY() + 3.0f, 5.0f, r.getHeight() - 6.0f, 2.5f);
        g.setColour (Colour (0xff1a120a));
        g.fillPath (slot);
        g.setColour (legendEdge);
        g.drawRoundedRectangle (slot.getBounds().expanded (0.6f).translated (0.0f, 0.4f), 3.0f, 0.6f);
        g.setColour (legend.withAlpha (0.7f));
        g.drawRoundedRectangle (r.reduced (0.5f), 2.0f, 0.6f);
    }

    // Divider between the preamp and the effects.
    g.setColour (legend.withAlpha (0.8f));
    // The divider at x = 438 falls in the gap between the preamp heading, which ends at 428, and
    // the effects heading, which starts at 445.
    g.fillRect (438.0f, 52.0f, 0.8f, 94.0f);
    g.setColour (legendEdge);
    g.fillRect (438.8f, 52.0f, 0.8f, 94.0f);

    // Effect switch legends.
    const auto sync = ArtLayout::fxSyncButton.toFloat();
    // SYNC sits 9 px above its button, and FX with ON/OFF below it sits under the effects switch,
    // each in a 40 px box centred on the control.
    ArtKit::embossedText (g, "SYNC", small, { sync.getCentreX() - 20.0f, sync.getY() - 9.0f, 40.0f, 8.0f },
                          juce::Justification::centred, legend, legendEdge);
    const auto fx = ArtLayout::fxOnSwitch.toFloat();
    ArtKit::embossedText (g, "FX", small, { fx.getCentreX() - 20.0f, fx.getBottom() + 2.0f, 40.0f, 8.0f },
                          juce::Justification::centred, legend, legendEdge);
    ArtKit::embossedText (g, "ON/OFF", legendFont (6.0f), { fx.getCentreX() - 20.0f, fx.getBottom() + 9.5f, 40.0f, 7.0f },
                          juce::Justification::centred, legend, legendEdge);
    for (auto r : { sync, fx })
    {
        g.setColour (Colour (0x50000000));
        g.drawRoundedRectangle (r.expanded (0.5f), 2.5f, 1.0f);
    }

    // Power switch: ON and OFF by the toggle, POWER under the switch.
    const auto power = ArtLayout::ampOnSwitch.toFloat();
    ArtKit::embossedText (g, "ON", legendFont (6.5f), { power.getX() + 6.0f, power.getY() + 2.0f, 28.0f, 7.0f },
                          juce::Justification::centred, legend, legendEdge);
    ArtKit::embossedText (g, "OFF", legendFont (6.5f), { power.getX() + 6.0f, power.getBottom() - 9.0f, 28.0f, 7.0f },
                          juce::Justification::centred, legend, legendEdge);
    ArtKit::embossedText (g, "POWER", legendFont (7.0f), { power.getX(), power.getBottom() + 1.0f, power.getWidth(), 8.0f },
                          juce::Justification::centred, legend, legendEdge);
    // Toggle plate and the pilot lamp's bezel.
    const Point<float> toggle (power.getX() + 20.0f, power.getY() + 24.0f);
    const Point<float> lamp (power.getX() + 55.0f, power.getY() + 24.0f);
    ArtKit::screw (g, toggle.translated (0.0f, 0.0f), 7.5f, 0.0f);
    juce::Path bezel;
    bezel.addEllipse (Rectangle<float> (22.0f, 22.0f).withCentre (lamp));
    ArtKit::softShadow (g, bezel, Colours::black.withAlpha (0.6f), 2.0f, { 0.5f, 1.5f });
    juce::ColourGradient chrome (Colour (0xfff2f0ea), lamp.x - 10.0f, lamp.y - 10.0f, Colour (0xff4e4c48), lamp.x + 10.0f, lamp.y + 10.0f, false);
    chrome.addColour (0.5, Colour (0xffa8a6a0));
    g.setGradientFill (chrome);
    g.fillPath (bezel);
    g.setColour (Colours::black.withAlpha (0.6f));
    g.strokePath (bezel, juce::PathStrokeType (0.8f));
}

void AmpArtwork::paintScale (juce::Graphics& g, juce::Rectangle<int> knob, const juce::String& label, const juce::String& overLabel) const
{
    const auto centre = ArtLayout::knobCentre (knob);
    const auto numbers = ArtKit::font (ArtKit::Face::sansBold, 6.3f);

    // There are 21 ticks across the sweep. Even ticks are major: longer, thicker and numbered `i /
    // 2`, so the numbers run from 0 to 10. Each tick is drawn in the edge colour 0.7 px lower and
    // then in the legend colour.
    for (int i = 0; i <= 20; ++i)
    {
        const float angle = ArtLayout::knobStartRadians + ArtLayout::knobSweepRadians * (float) i / 20.0f;
        const bool major = (i % 2) == 0;
        const auto inner = onCircle (centre, major ? 14.2f : 14.6f, angle);
        const auto outer = onCircle (centre, major ? 17.2f : 16.2f, angle);
        g.setColour (legendEdge);
        g.drawLine ({ inner.translated (0.0f, 0.7f), outer.translated (0.0f, 0.7f) }, major ? 1.1f : 0.7f);
        g.setColour (legend);
        g.drawLine ({ inner, outer }, major ? 1.1f : 0.7f);

        if (major)
        {
            const auto at = onCircle (centre, 20.6f, angle);
            ArtKit::embossedText (g, juce::String (i / 2), numbers, Rectangle<float> (12.0f, 7.0f).withCentre (at),
                                  juce::Justification::centred, legend, legendEdge);
        }
    }

    const auto font = legendFont (7.5f);
    // The label sits 10 px above the knob's rectangle, and an optional second line sits 8 px above
    // that.
    const float labelY = (float) knob.getY() - 10.0f;
    ArtKit::embossedText (g, label, font, { centre.x - 30.0f, labelY, 60.0f, 8.0f }, juce::Justification::centred, legend, legendEdge);
    if (overLabel.isNotEmpty())
        ArtKit::embossedText (g, overLabel, legendFont (6.5f), { centre.x - 30.0f, labelY - 8.0f, 60.0f, 7.0f },
                              juce::Justification::centred, legend, legendEdge);
}

//==============================================================================
void AmpArtwork::drawKnob (juce::Graphics& g, Point<float> centre, float radius, float proportion, bool onDarkGround)
{
    // `proportion` runs 0..1 across the same sweep that `paintScale` marks, so 0.5 points at the
    // scale's 5.
    const float angle = ArtLayout::knobStartRadians + ArtLayout::knobSweepRadians * proportion;
    const auto skirt = Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);

    juce::Path outline;
    outline.addEllipse (skirt);
    // A knob on a dark ground gets a denser shadow and, further down, a light rim instead of a
    // black one so its edge still shows.
    ArtKit::softShadow (g, outline, Colours::black.withAlpha (onDarkGround ? 0.9f : 0.65f), radius * 0.18f + 1.0f,
                        { radius * 0.06f, radius * 0.14f });

    // Black skirt with knurled edge that turns with the knob.
    juce::ColourGradient plastic (Colour (0xff45403b), skirt.getX(), skirt.getY(), Colour (0xff050505), skirt.getRight(), skirt.getBottom(), false);
    g.setGradientFill (plastic);
    g.fillEllipse (skirt);
    // The ridges start at the pointer angle, so the knurling turns with the knob from frame to
    // frame. Each ridge is lit by its angle, brightest where `a` is -pi/4, towards the upper left.
    const int ridges = radius > 10.0f ? 36 : 24;
    for (int i = 0; i < ridges; ++i)
    {
        const float a = angle + 2.0f * pi * (float) i / (float) ridges;
        const float lit = 0.5f + 0.5f * std::cos (a + pi * 0.25f);
        g.setColour (Colours::white.withAlpha (0.05f + 0.16f * lit));
        g.drawLine ({ onCircle (centre, radius * 0.8f, a), onCircle (centre, radius * 0.98f, a) }, juce::jmax (0.5f, radius * 0.05f));
    }
    g.setColour (onDarkGround ? Colour (0xff8a8780) : Colour (0xff000000));
    g.drawEllipse (skirt.reduced (0.3f), onDarkGround ? 0.8f : 0.6f);

    // Machined aluminium cap.
    const auto cap = skirt.reduced (radius * 0.3f);
    juce::ColourGradient alu (Colour (0xfff7f5ef), cap.getX(), cap.getY(), Colour (0xff7c7972), cap.getRight(), cap.getBottom(), false);
    alu.addColour (0.45, Colour (0xffd2cfc7));
    g.setGradientFill (alu);
    g.fillEllipse (cap);
    for (float r = cap.getWidth() * 0.5f - 0.5f; r > 1.0f; r -= 1.1f)
    {
        g.setColour (Colours::black.withAlpha (0.05f));
        g.drawEllipse (Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre), 0.4f);
    }
    // A radial white highlight centred up and to the left of the middle, with radius 0.4 of the
    // knob's, is laid over the cap.
    juce::ColourGradient info (Colours::white.withAlpha (0.65f), centre.x - radius * 0.25f, centre.y - radius * 0.3f,
                               Colours::white.withAlpha (0.0f), centre.x - radius * 0.25f + radius * 0.4f, centre.y - radius * 0.3f, true);
    g.setGradientFill (info);
    g.fillEllipse (cap);
    g.setColour (Colours::black.withAlpha (0.55f));
    g.drawEllipse (cap, 0.6f);

    // Pointer: a black line across the cap continued in cream on the skirt.
    const float width = juce::jmax (1.1f, radius * 0.13f);
    g.setColour (Colour (0xff151515));
    g.drawLine ({ onCircle (centre, radius * 0.12f, angle), onCircle (centre, radius * 0.68f, angle) }, width);
    g.setColour (Colours::black);
    g.drawLine ({ onCircle (centre, radius * 0.66f, angle), onCircle (centre, radius * 0.99f, angle) }, width + 1.0f);
    g.setColour (Colour (0xfff6ecc8));
    g.drawLine ({ onCircle (centre, radius * 0.7f, angle), onCircle (centre, radius * 0.96f, angle) }, width);
}

//==============================================================================
juce::Path AmpArtwork::makerLogo (juce::Rectangle<float> area)
{
    // "Orvane" in a slanted serif with a swash under it.
    auto word = ArtKit::textPath ("Orvane", ArtKit::font (ArtKit::Face::serifBold, 40.0f).withExtraKerningFactor (-0.02f),
                                  { 0.0f, 0.0f, 300.0f, 60.0f }, juce::Justification::centred);
    // The shear moves lower points left, so the letters lean to the right.
    word.applyTransform (juce::AffineTransform::shear (-0.22f, 0.0f));
    const auto wb = word.getBounds();
    juce::Path swash;
    // The swash runs from 18 % across the word to 4 px beyond its right edge, just under the
    // baseline. It is stroked into an outline so it can be filled together with the letters.
    swash.startNewSubPath (wb.getX() + wb.getWidth() * 0.18f, wb.getBottom() + 3.0f);
    swash.cubicTo (wb.getX() + wb.getWidth() * 0.45f, wb.getBottom() - 1.0f,
                   wb.getX() + wb.getWidth() * 0.75f, wb.getBottom() + 6.0f,
                   wb.getRight() + 4.0f, wb.getBottom() - 2.0f);
    juce::Path swashOutline;
    juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (swashOutline, swash);
    word.addPath (swashOutline);
    // Non-zero winding fills overlapping letter and swash outlines as one shape instead of
    // cancelling them. The final transform scales the whole path to fit `area` and keeps its
    // proportions.
    word.setUsingNonZeroWinding (true);
    word.applyTransform (word.getTransformToScaleToFit (area, true));
    return word;
}

juce::Path AmpArtwork::productLogo (juce::Rectangle<float> area)
{
    const auto small = ArtKit::font (ArtKit::Face::sansBold, 10.0f).withExtraKerningFactor (0.42f);
    auto top = ArtKit::textPath ("CORVANTA", small, { 0.0f, 0.0f, 200.0f, 12.0f }, juce::Justification::centred);
    auto name = ArtKit::textPath ("Saffrel", ArtKit::font (ArtKit::Face::serifBold, 34.0f), { 0.0f, 11.0f, 200.0f, 36.0f },
                                  juce::Justification::centred);
    name.applyTransform (juce::AffineTransform::shear (-0.2f, 0.0f).translated (4.5f, 0.0f));
    const auto nb = name.getBounds();
    const auto tb = top.getBounds();
    // The small upper line is stretched horizontally about its own centre to 96 % of the name's
    // width, then shifted so both are centred on the same x.
    top.applyTransform (juce::AffineTransform::scale (nb.getWidth() / tb.getWidth() * 0.96f, 1.0f, tb.getCentreX(), 0.0f)
                            .translated (nb.getCentreX() - tb.getCentreX(), 0.0f));
    juce::Path logo (top);
    logo.addPath (name);
    juce::Path rule;
    // A thin rule is placed under the name, 2.5 px below it and inset 2 px at each end, before the
    // whole logo is fitted to `area`.
    rule.addRectangle (nb.getX() + 2.0f, nb.getBottom() + 2.5f, nb.getWidth() - 4.0f, 1.4f);
    logo.addPath (rule);
    logo.setUsingNonZeroWinding (true);
    logo.applyTransform (logo.getTransformToScaleToFit (area, true));
    return logo;
}

void AmpArtwork::drawChromeLogo (juce::Graphics& g, const juce::Path& logo, bool withShadow)
{
    const auto b = logo.getBounds();
    if (withShadow)
        ArtKit::softShadow (g, logo, Colours::black.withAlpha (0.85f), 2.5f, { 1.0f, 2.5f });

    g.setColour (Colour (0xff151310));
    // The dark stroke goes on before the fill, so only its outer half stays visible as an outline.
    // The gradient's dark stop at the middle reads as a horizon reflected in the chrome.
    g.strokePath (logo, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    juce::ColourGradient chrome = juce::ColourGradient::vertical (Colour (0xfffdfcf6), b.getY(), Colour (0xffe8e2d0), b.getBottom());
    chrome.addColour (0.42, Colour (0xffbfb8a6));
    chrome.addColour (0.5, Colour (0xff5b554a));
    chrome.addColour (0.62, Colour (0xffa9a18c));
    g.setGradientFill (chrome);
    g.fillPath (logo);
    g.setColour (Colours::white.withAlpha (0.35f));
    // A faint white outline offset up and to the left catches the light on the edges.
    g.strokePath (logo, juce::PathStrokeType (0.5f), juce::AffineTransform::translation (-0.3f, -0.4f));
}

//==============================================================================
juce::Image AmpArtwork::background() const
{
    // The opaque controls cover their rectangles, so the background shows them
    // at rest as well; that keeps a control that fails to decode from leaving a hole.
    auto image = base.convertedToFormat (juce::Image::ARGB);
    juce::Graphics g (image);
    for (auto r : { ArtLayout::ampGainKnob, ArtLayout::ampLowKnob, ArtLayout::ampMidKnob, ArtLayout::ampHighKnob,
                    ArtLayout::ampPresKnob, ArtLayout::ampMasterKnob, ArtLayout::fxSpeedKnob, ArtLayout::fxDepthKnob,
                    ArtLayout::fxReverbKnob })
    {
        g.saveState();
        // Each knob is clipped to its own rectangle so its shadow cannot spill onto the panel
        // outside. Radius 12.5 and proportion 0.5 match the middle frame of `knobStrip`.
        g.reduceClipRegion (r);
        drawKnob (g, ArtLayout::knobCentre (r), 12.5f, 0.5f, false);
        g.restoreState();
    }
    return image;
}

juce::Image AmpArtwork::panelOnly (juce::Rectangle<int> where) const
{
    // `createCopy` detaches the crop from `base`'s pixel data, so painting frames onto it leaves
    // `base` unchanged.
    return base.getClippedImage (where).createCopy();
}

juce::Image AmpArtwork::knobStrip (const EditorImageInfo& info, juce::Rectangle<int> where) const
{
    // The filmstrip frame must be exactly the size of the knob's rectangle. The centre is made
    // local because each frame is painted in the crop's own coordinates.
    jassert (info.width == where.getWidth() && info.frameHeight() == where.getHeight());
    const auto ground = panelOnly (where);
    const auto centre = ArtLayout::knobCentre (where) - where.getPosition().toFloat();

    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        ArtKit::paste (g, ground, 0, 0);
        // Frame `k` maps to `k / (frames - 1)`, so the first and last frames reach the ends of the
        // sweep. With 101 frames, frame 50 gives 0.5.
        drawKnob (g, centre, 12.5f, (float) k / (float) (info.frames - 1), false);
    });
}

namespace
{
void drawLever (juce::Graphics& g, float x, float y)
{
    // A chrome slide lever seen from the front.
    const auto body = Rectangle<float> (9.0f, 6.0f).withCentre ({ x, y });
    juce::Path lever;
    lever.addRoundedRectangle (body, 1.5f);
    ArtKit::softShadow (g, lever, Colours::black.withAlpha (0.8f), 1.2f, { 0.3f, 1.2f });
    juce::ColourGradient chrome = juce::ColourGradient::vertical (Colour (0xfffbfaf6), body.getY(), Colour (0xff54524e), body.getBottom());
    chrome.addColour (0.5, Colour (0xffb1afa9));
    g.setGradientFill (chrome);
    g.fillPath (lever);
    g.setColour (Colours::black.withAlpha (0.7f));
    g.strokePath (lever, juce::PathStrokeType (0.6f));
    g.setColour (Colours::black.withAlpha (0.35f));
    g.fillRect (body.getX() + 1.5f, y - 0.4f, body.getWidth() - 3.0f, 0.8f);
}
}

juce::Image AmpArtwork::ampTypeSwitch (const EditorImageInfo& info) const
{
    const auto ground = panelOnly (ArtLayout::ampTypeSwitch);
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        ArtKit::paste (g, ground, 0, 0);
        // Only the lever's height changes between frames. The x of 6.5 is the same for both
        // switches.
        drawLever (g, 6.5f, typeLeverY[k]);
    });
}

juce::Image AmpArtwork::ampChannelSwitch (const EditorImageInfo& info) const
{
    const auto ground = panelOnly (ArtLayout::ampChannelSwitch);
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        ArtKit::paste (g, ground, 0, 0);
        drawLever (g, 6.5f, channelLeverY[k]);
    });
}

juce::Image AmpArtwork::ampOnSwitch (const EditorImageInfo& info) const
{
    const auto ground = panelOnly (ArtLayout::ampOnSwitch);
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        ArtKit::paste (g, ground, 0, 0);
        // Frame 1 is on, and any other frame draws the off state.
        const bool on = k == 1;

        // Bat-handle toggle: up is on.
        const Point<float> pivot (20.0f, 24.0f);
        // The handle tapers from 5.2 px wide at the pivot to 3.2 px at the tip, with a ball at the
        // tip. Its tip is 15 px above the pivot when on and 15 px below it when off.
        const float tipY = on ? 9.0f : 39.0f;
        juce::Path bat;
        bat.startNewSubPath (pivot.x - 2.6f, pivot.y);
        bat.lineTo (pivot.x - 1.6f, tipY);
        bat.lineTo (pivot.x + 1.6f, tipY);
        bat.lineTo (pivot.x + 2.6f, pivot.y);
        bat.closeSubPath();
        bat.addEllipse (Rectangle<float> (6.0f, 4.6f).withCentre ({ pivot.x, tipY }));
        ArtKit::softShadow (g, bat, Colours::black.withAlpha (0.75f), 1.5f, { 1.0f, 2.0f });
        // The chrome gradient runs across the handle's width, from x - 3 to x + 3, so the
        // highlight stays along the handle in either position.
        juce::ColourGradient chrome (Colour (0xff5a5852), pivot.x - 3.0f, 0.0f, Colour (0xff3a3935), pivot.x + 3.0f, 0.0f, false);
        chrome.addColour (0.35, Colour (0xfffdfcf8));
        chrome.addColour (0.6, Colour (0xff9c9a94));
        g.setGradientFill (chrome);
        g.fillPath (bat);
        g.setColour (Colours::black.withAlpha (0.6f));
        g.strokePath (bat, juce::PathStrokeType (0.5f));
        g.setColour (Colour (0xff1d1b18));
        g.fillEllipse (Rectangle<float> (4.0f, 4.0f).withCentre (pivot));

        // Jewel pilot lamp: deep red when off, glowing when on.
        const Point<float> lamp (55.0f, 24.0f);
        const auto jewel = Rectangle<float> (15.0f, 15.0f).withCentre (lamp);
        if (on)
        {
            // When on, a glow is painted first and a radial gradient runs from pale yellow near
            // the centre to red at the edge. When off, a dark red gradient is used without any
            // glow.
            ArtKit::glow (g, lamp, 17.0f, Colour (0x90ff4a18));
            juce::ColourGradient hot (Colour (0xfffff0b0), lamp.x - 1.5f, lamp.y - 2.0f, Colour (0xffb0200c), jewel.getRight(), jewel.getBottom(), true);
            hot.addColour (0.35, Colour (0xffff7a2a));
            g.setGradientFill (hot);
        }
        else
        {
            juce::ColourGradient cold (Colour (0xff8a2a1c), lamp.x - 2.0f, lamp.y - 2.0f, Colour (0xff2a0604), jewel.getRight(), jewel.getBottom(), true);
            g.setGradientFill (cold);
        }
        g.fillEllipse (jewel);
        // Facets of the jewel.
        for (int i = 0; i < 8; ++i)
        {
            // Eight faint spokes from 2.5 to 7.2 px stay inside the 7.5 px radius of the jewel.
            // They are brighter when the lamp is lit.
            const float a = 2.0f * pi * (float) i / 8.0f;
            g.setColour (Colours::white.withAlpha (on ? 0.22f : 0.1f));
            g.drawLine ({ onCircle (lamp, 2.5f, a), onCircle (lamp, 7.2f, a) }, 0.5f);
        }
        g.setColour (Colours::white.withAlpha (0.7f));
        g.fillEllipse (Rectangle<float> (3.0f, 2.2f).withCentre (lamp.translated (-2.5f, -3.2f)));
        g.setColour (Colours::black.withAlpha (0.6f));
        g.drawEllipse (jewel, 0.8f);
    });
}

namespace
{
void drawPushButton (juce::Graphics& g, Rectangle<float> r, bool on, bool round)
{
    juce::Path cap;
    // Round buttons are ellipses and the others are rounded rectangles, so the same shading serves
    // both shapes.
    if (round)
        cap.addEllipse (r);
    else
        cap.addRoundedRectangle (r, 2.0f);

    ArtKit::softShadow (g, cap, Colours::black.withAlpha (0.7f), 1.0f, { 0.3f, 1.0f });
    if (on)
    {
        // Both states use a radial gradient centred slightly up and to the left of the middle. The
        // highlight ellipse at 36 % across and 28 % down is stronger when the button is lit.
        juce::ColourGradient lit (Colour (0xffffe9a0), r.getCentreX() - 1.0f, r.getCentreY() - 1.5f, Colour (0xffd2600c), r.getRight(), r.getBottom(), true);
        lit.addColour (0.4, Colour (0xffffa428));
        g.setGradientFill (lit);
    }
    else
    {
        juce::ColourGradient dark (Colour (0xff6e4a22), r.getCentreX() - 1.0f, r.getCentreY() - 1.5f, Colour (0xff24160a), r.getRight(), r.getBottom(), true);
        g.setGradientFill (dark);
    }
    g.fillPath (cap);
    g.setColour (Colours::white.withAlpha (on ? 0.75f : 0.35f));
    g.fillEllipse (Rectangle<float> (r.getWidth() * 0.3f, r.getHeight() * 0.2f).withCentre ({ r.getX() + r.getWidth() * 0.36f, r.getY() + r.getHeight() * 0.28f }));
    g.setColour (Colours::black.withAlpha (0.8f));
    g.strokePath (cap, juce::PathStrokeType (0.7f));
}
}

juce::Image AmpArtwork::fxOnSwitch (const EditorImageInfo& info) const
{
    const auto ground = panelOnly (ArtLayout::fxOnSwitch);
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        ArtKit::paste (g, ground, 0, 0);
        if (k == 1)
            ArtKit::glow (g, { 7.0f, 7.0f }, 9.0f, Colour (0x70ffa020));
        drawPushButton (g, { 2.0f, 2.0f, 10.0f, 10.0f }, k == 1, true);
    });
}

juce::Image AmpArtwork::fxSyncButton (const EditorImageInfo& info) const
{
    const auto ground = panelOnly (ArtLayout::fxSyncButton);
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        ArtKit::paste (g, ground, 0, 0);
        if (k == 1)
            ArtKit::glow (g, { 7.0f, 6.5f }, 9.0f, Colour (0x70ffa020));
        drawPushButton (g, { 2.0f, 2.0f, 10.0f, 9.0f }, k == 1, false);
    });
}
