/*
 * Draws the four microphone models on a boom arm for the pads' filmstrips. Each model is built as
 * a MicShape in its own units: a silhouette used to fit the picture and cast its shadow, the
 * swivel point, the lean when angled, and a paint function that draws the parts back to front.
 * paintFrame chooses the shape, mirrors the drawing for the right pad, rotates it when angled, and
 * scales it into a box taken from the pad's hit rectangle and the distance. It then draws the
 * shadow, boom, microphone and swivel knob in that order. strip runs paintFrame once per frame,
 * and placementFor turns a catalogue index into a Placement.
 */
#include "tools/imagegen/MicArtwork.h"

#include "tools/imagegen/ArtLayout.h"

#include <cmath>

using juce::Colour;
namespace Colours = juce::Colours;
using juce::Path;
using juce::Point;
using juce::Rectangle;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// One microphone drawn upright in its own units: head at the top, y down.
struct MicShape
{
    Path silhouette;
    Point<float> mount; // where the boom's swivel holds it
    float tiltRadians;  // lean when angled
    // Called after paintFrame has applied the shape-to-picture transform, so it draws in the same
    // units as the silhouette.
    std::function<void (juce::Graphics&)> paint;
};

// A neutral grey leaning slightly warm: satin (0.2f) gives red 0.2, green 0.196, blue 0.19.
Colour satin (float v) { return Colour::fromFloatRGBA (v, v * 0.98f, v * 0.95f, 1.0f); }

// The gradient spans this part's own bounds, so narrow and wide parts each get a full
// light-to-dark sweep.
void fillCylinder (juce::Graphics& g, const Path& p, Colour dark, Colour mid, Colour light)
{
    const auto b = p.getBounds();
    g.setGradientFill (ArtKit::cylinder (b, dark, mid, light, 0.3f));
    g.fillPath (p);
}

// Clips to the area and fills it with the hole colour. It then lays wire bars 0.45 × pitch wide
// every pitch, starting half a pitch in (pitch 2.2 gives 0.99-wide bars from 1.1), and shades the
// whole area on top. restoreState drops the clip again.
void meshOver (juce::Graphics& g, const Path& area, float pitch, Colour hole, Colour wire)
{
    const auto b = area.getBounds();
    g.saveState();
    g.reduceClipRegion (area);
    g.setColour (hole);
    g.fillPath (area);
    g.setColour (wire);
    for (float y = b.getY() + pitch * 0.5f; y < b.getBottom(); y += pitch)
        g.fillRect (b.getX(), y, b.getWidth(), pitch * 0.45f);
    for (float x = b.getX() + pitch * 0.5f; x < b.getRight(); x += pitch)
        g.fillRect (x, b.getY(), pitch * 0.45f, b.getHeight());
    // Round the mesh with the same light as the bodies.
    juce::ColourGradient shade = ArtKit::cylinder (b, Colour (0xb0000000), Colour (0x20000000), Colour (0x30ffffff), 0.3f);
    g.setGradientFill (shade);
    g.fillPath (area);
    g.restoreState();
}

// The parts overlap by 2 units at each joint (head ends at 36 and the neck starts at 34, the neck
// ends at 58 and the body starts at 56, and so on), so no gap shows between them.
MicShape dynamic57()
{
    MicShape m;
    Path head, neck, body, tail;
    head.addRoundedRectangle (-16.0f, 0.0f, 32.0f, 36.0f, 8.0f, 8.0f, true, true, false, false);
    neck.startNewSubPath (-16.0f, 34.0f);
    neck.lineTo (16.0f, 34.0f);
    neck.lineTo (11.0f, 58.0f);
    neck.lineTo (-11.0f, 58.0f);
    neck.closeSubPath();
    body.addRoundedRectangle (-11.5f, 56.0f, 23.0f, 74.0f, 2.0f);
    tail.addRoundedRectangle (-10.5f, 128.0f, 21.0f, 12.0f, 3.0f);

    m.silhouette.addPath (head);
    m.silhouette.addPath (neck);
    m.silhouette.addPath (body);
    m.silhouette.addPath (tail);
    // Non-zero winding keeps the overlapping parts filled; even-odd would cut holes where they
    // overlap.
    m.silhouette.setUsingNonZeroWinding (true);
    m.mount = { 0.0f, 104.0f };
    m.tiltRadians = 0.62f;
    m.paint = [=] (juce::Graphics& g)
    {
        // Painted tail first and head last, so each part covers the joint of the one drawn before
        // it.
        fillCylinder (g, tail, Colour (0xff4a4a4a), Colour (0xffb8b8b4), Colour (0xfff6f6f2));
        fillCylinder (g, body, satin (0.07f), satin (0.22f), satin (0.45f));
        fillCylinder (g, neck, satin (0.06f), satin (0.2f), satin (0.42f));
        meshOver (g, head, 2.2f, Colour (0xff0c0c0c), Colour (0xff6a6a68));
        g.setColour (Colours::black.withAlpha (0.8f));
        g.strokePath (head, juce::PathStrokeType (0.9f));
        // The grille's seam and a silver band at its foot.
        g.setGradientFill (ArtKit::cylinder ({ -16.0f, 33.0f, 32.0f, 3.0f }, Colour (0xff505050), Colour (0xffc0c0bc), Colour (0xffffffff), 0.3f));
        g.fillRect (-16.0f, 33.0f, 32.0f, 3.0f);
        g.setColour (Colours::white.withAlpha (0.12f));
        // A faint line across the body at y 82.
        g.fillRect (-11.5f, 82.0f, 23.0f, 1.0f);
    };
    return m;
}

// A tall head rounded only at the top, a dark band, and a body tapering from 38 to 27 units wide.
MicShape dynamic441()
{
    MicShape m;
    Path head, band, body, tail;
    head.addRoundedRectangle (-19.0f, 0.0f, 38.0f, 48.0f, 14.0f, 14.0f, true, true, false, false);
    band.addRectangle (-19.0f, 47.0f, 38.0f, 8.0f);
    body.startNewSubPath (-19.0f, 54.0f);
    body.lineTo (19.0f, 54.0f);
    body.lineTo (13.5f, 140.0f);
    body.lineTo (-13.5f, 140.0f);
    body.closeSubPath();
    tail.addRoundedRectangle (-12.5f, 138.0f, 25.0f, 12.0f, 3.0f);

    m.silhouette.addPath (head);
    m.silhouette.addPath (band);
    m.silhouette.addPath (body);
    m.silhouette.addPath (tail);
    m.silhouette.setUsingNonZeroWinding (true);
    m.mount = { 0.0f, 112.0f };
    m.tiltRadians = 0.62f;
    m.paint = [=] (juce::Graphics& g)
    {
        const Colour champagneDark (0xff5e5443), champagne (0xffb9ab8c), champagneLight (0xfff4ecd8);
        fillCylinder (g, tail, Colour (0xff3c3c3c), Colour (0xffa8a8a4), Colour (0xffeeeeea));
        fillCylinder (g, body, champagneDark, champagne, champagneLight);
        // Long vent slots across the head.
        fillCylinder (g, head, champagneDark, champagne, champagneLight);
        g.saveState();
        g.reduceClipRegion (head);
        // Slots start at y 7 and are spaced 4.2 apart while below 44, which gives nine slots (7 to
        // 40.6). The clip set just above keeps their ends inside the rounded head.
        for (float y = 7.0f; y < 44.0f; y += 4.2f)
        {
            g.setColour (Colour (0xff0d0c0a));
            g.fillRoundedRectangle (-15.0f, y, 30.0f, 2.2f, 1.1f);
        }
        g.restoreState();
        g.setColour (Colours::black.withAlpha (0.7f));
        g.strokePath (head, juce::PathStrokeType (0.9f));
        // The band is filled after the head's outline is stroked, so it covers the outline's lower
        // end.
        fillCylinder (g, band, Colour (0xff050505), Colour (0xff1e1e1e), Colour (0xff505050));
        // The five-position switch in the dark band.
        g.setColour (Colour (0xffc8c0a8));
        g.fillRoundedRectangle (-4.0f, 49.0f, 8.0f, 4.0f, 1.0f);
        g.setColour (Colours::black.withAlpha (0.6f));
        g.strokePath (body, juce::PathStrokeType (0.7f));
        g.setColour (Colour (0xff2a2418));
        g.fillRect (-10.0f, 92.0f, 20.0f, 1.0f);
    };
    return m;
}

// mountArea is added only to the silhouette, so the fit and shadow take in the shock mount, which
// paint draws as rings and cords. It spans x −36 to 33 and y 79 to 127.
MicShape condenser()
{
    MicShape m;
    Path basket, ring, body, foot, mountArea;
    basket.addRoundedRectangle (-24.0f, 0.0f, 48.0f, 60.0f, 24.0f, 24.0f, true, true, false, false);
    ring.addRectangle (-24.5f, 59.0f, 49.0f, 5.0f);
    body.addRectangle (-22.0f, 63.0f, 44.0f, 75.0f);
    foot.startNewSubPath (-22.0f, 137.0f);
    foot.lineTo (22.0f, 137.0f);
    foot.lineTo (17.0f, 150.0f);
    foot.lineTo (-17.0f, 150.0f);
    foot.closeSubPath();
    // Shock mount: two rings round the body on elastic cords, joined by a side bar.
    constexpr float ringY[] { 84.0f, 122.0f };
    constexpr float ringHalfWidth = 33.0f, ringHalfHeight = 5.0f;
    mountArea.addRectangle (-ringHalfWidth - 3.0f, ringY[0] - ringHalfHeight, ringHalfWidth * 2.0f + 3.0f, ringY[1] - ringY[0] + 2.0f * ringHalfHeight);

    m.silhouette.addPath (basket);
    m.silhouette.addPath (ring);
    m.silhouette.addPath (body);
    m.silhouette.addPath (foot);
    m.silhouette.addPath (mountArea);
    m.silhouette.setUsingNonZeroWinding (true);
    // The left end of the side bar, midway between the two rings: (−34.5, 103).
    m.mount = { -ringHalfWidth - 1.5f, (ringY[0] + ringY[1]) * 0.5f };
    m.tiltRadians = 0.42f;
    m.paint = [=] (juce::Graphics& g)
    {
        // Arc angles run clockwise from 12 o'clock. The back half runs from −π/2 to π/2 over the
        // top; the front half runs from π/2 to 3π/2 under the bottom, each 33 by 5 units.
        const auto arc = [&] (float y, bool front)
        {
            Path p;
            p.addCentredArc (0.0f, y, ringHalfWidth, ringHalfHeight, 0.0f,
                             front ? pi * 0.5f : -pi * 0.5f, front ? pi * 1.5f : pi * 0.5f, true);
            return p;
        };
        const juce::PathStrokeType ringStroke (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (Colour (0xff0c0c0c));
        // Painter's order makes the rings wrap the body. The back halves and rear cords go first,
        // the body covers them, and the front cords and front halves are drawn after it.
        for (float y : ringY)
            g.strokePath (arc (y, false), ringStroke);
        // Cords behind the body.
        g.setColour (Colour (0xff9a7a40));
        for (float y : ringY)
            for (float side : { -1.0f, 1.0f })
                g.drawLine (side * (ringHalfWidth - 4.0f), y - ringHalfHeight + 1.0f, side * 10.0f, y - 9.0f, 1.1f);

        const Colour nickelDark (0xff4a4a48), nickel (0xffb4b2ac), nickelLight (0xfffcfcf8);
        fillCylinder (g, body, nickelDark, nickel, nickelLight);
        fillCylinder (g, foot, nickelDark, nickel, nickelLight);
        meshOver (g, basket, 1.8f, Colour (0xff1a1a1a), Colour (0xff9a9890));
        // The double basket's ribs.
        g.saveState();
        g.reduceClipRegion (basket);
        g.setColour (Colour (0x90e8e6e0));
        for (float x : { -12.0f, 0.0f, 12.0f })
            g.fillRect (x - 0.6f, 0.0f, 1.2f, 60.0f);
        g.fillRect (-24.0f, 30.0f, 48.0f, 1.2f);
        g.restoreState();
        g.setColour (Colours::black.withAlpha (0.7f));
        g.strokePath (basket, juce::PathStrokeType (0.9f));
        fillCylinder (g, ring, Colour (0xff606060), Colour (0xffd8d8d4), Colour (0xffffffff));
        // Gold badge.
        g.setGradientFill (juce::ColourGradient (Colour (0xfffff0b0), -3.0f, 73.0f, Colour (0xff9a6a1a), 3.0f, 80.0f, false));
        g.fillEllipse (-4.0f, 72.0f, 8.0f, 8.0f);
        g.setColour (Colours::black.withAlpha (0.5f));
        g.strokePath (body, juce::PathStrokeType (0.7f));

        // Cords in front, then the rings' front halves and the side bar.
        g.setColour (Colour (0xffd8b468));
        for (float y : ringY)
            for (float side : { -1.0f, 1.0f })
                g.drawLine (side * (ringHalfWidth - 3.0f), y + ringHalfHeight - 1.0f, side * 21.0f, y + 9.0f, 1.3f);
        for (float y : ringY)
        {
            g.setColour (Colour (0xff050505));
            g.strokePath (arc (y, true), juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (Colour (0xff5a5a58));
            // A thin grey arc 0.8 units above each front half, as a highlight on the ring.
            g.strokePath (arc (y - 0.8f, true), juce::PathStrokeType (0.8f));
        }
        // The side bar runs from x −36 to −32 and reaches 1.5 units past each ring.
        const auto bar = Rectangle<float> (-ringHalfWidth - 3.0f, ringY[0] - 1.5f, 4.0f, ringY[1] - ringY[0] + 3.0f);
        g.setGradientFill (ArtKit::cylinder (bar, Colour (0xff050505), Colour (0xff2a2a2a), Colour (0xff707070), 0.3f));
        g.fillRoundedRectangle (bar, 1.5f);
    };
    return m;
}

// The yoke is one closed outline tracing its outer and inner edges, 6 units thick, with arms that
// reach up to the pill's middle at y 50.
MicShape ribbon()
{
    MicShape m;
    Path pill, yoke, stem;
    pill.addRoundedRectangle (-23.0f, 0.0f, 46.0f, 104.0f, 23.0f);
    // U-shaped yoke holding the pill at its sides.
    yoke.startNewSubPath (-31.0f, 50.0f);
    yoke.lineTo (-25.0f, 50.0f);
    yoke.lineTo (-25.0f, 112.0f);
    yoke.quadraticTo (-25.0f, 118.0f, -19.0f, 118.0f);
    yoke.lineTo (19.0f, 118.0f);
    yoke.quadraticTo (25.0f, 118.0f, 25.0f, 112.0f);
    yoke.lineTo (25.0f, 50.0f);
    yoke.lineTo (31.0f, 50.0f);
    yoke.lineTo (31.0f, 114.0f);
    yoke.quadraticTo (31.0f, 125.0f, 20.0f, 125.0f);
    yoke.lineTo (-20.0f, 125.0f);
    yoke.quadraticTo (-31.0f, 125.0f, -31.0f, 114.0f);
    yoke.closeSubPath();
    stem.addRoundedRectangle (-5.0f, 124.0f, 10.0f, 26.0f, 2.0f);

    m.silhouette.addPath (pill);
    m.silhouette.addPath (yoke);
    m.silhouette.addPath (stem);
    m.silhouette.setUsingNonZeroWinding (true);
    m.mount = { 0.0f, 144.0f };
    m.tiltRadians = 0.45f;
    m.paint = [=] (juce::Graphics& g)
    {
        fillCylinder (g, stem, Colour (0xff3a3a3a), Colour (0xffa0a09c), Colour (0xffeeeeea));
        // Dark bronze mesh with chrome ribs and the ribbon's window.
        meshOver (g, pill, 2.0f, Colour (0xff100c08), Colour (0xff5a4a36));
        g.saveState();
        g.reduceClipRegion (pill);
        // Chrome ribs every 9 units from y 10 while below 100: ten ribs, 10 to 91.
        for (float y = 10.0f; y < 100.0f; y += 9.0f)
        {
            g.setGradientFill (ArtKit::cylinder ({ -23.0f, y, 46.0f, 2.0f }, Colour (0xff505050), Colour (0xffc8c8c4), Colour (0xffffffff), 0.3f));
            g.fillRect (-23.0f, y, 46.0f, 1.6f);
        }
        g.setColour (Colour (0x70d8b060));
        g.fillRect (-2.0f, 14.0f, 4.0f, 76.0f);
        g.restoreState();
        // The wide gradient stroke gives a chrome rim; the thin dark stroke after it draws the
        // rim's edge.
        g.setGradientFill (ArtKit::cylinder (pill.getBounds(), Colour (0xff303030), Colour (0xffbcbcb8), Colour (0xffffffff), 0.3f));
        g.strokePath (pill, juce::PathStrokeType (2.4f));
        g.setColour (Colours::black.withAlpha (0.7f));
        g.strokePath (pill, juce::PathStrokeType (0.6f));
        fillCylinder (g, yoke, Colour (0xff2a2a2a), Colour (0xff9c9a94), Colour (0xfff4f4f0));
        g.setColour (Colours::black.withAlpha (0.6f));
        g.strokePath (yoke, juce::PathStrokeType (0.6f));
        // Pivot screws of the yoke.
        for (float side : { -1.0f, 1.0f })
            ArtKit::screw (g, { side * 28.0f, 56.0f }, 3.4f, 0.7f);
    };
    return m;
}

// The return after the switch covers values outside the four enumerators.
MicShape shapeFor (MicArtwork::Model model)
{
    switch (model)
    {
        case MicArtwork::Model::dynamic57:  return dynamic57();
        case MicArtwork::Model::dynamic441: return dynamic441();
        case MicArtwork::Model::condenser:  return condenser();
        case MicArtwork::Model::ribbon:     return ribbon();
    }
    return dynamic57();
}
}

// micIndex must lie in 0 to 15 for the tables below. Bits 2 to 3 give the type, bit 1 the side and
// bit 0 the angle. For example, 5 gives type 1, left (5/2 = 2 is even), angled, so angledLeft[1] =
// 116 × 140; 6 gives type 1, right, straight, so 82 × 150.
MicArtwork::Placement MicArtwork::placementFor (int micIndex)
{
    // Hit rectangles of the editor's pads, by type and angle (left, right).
    struct Knob { int w, h; };
    constexpr Knob straight[4] { { 81, 140 }, { 82, 150 }, { 85, 150 }, { 85, 150 } };
    constexpr Knob angledLeft[4] { { 93, 120 }, { 116, 140 }, { 85, 150 }, { 85, 150 } };
    constexpr Knob angledRight[4] { { 93, 120 }, { 114, 140 }, { 85, 150 }, { 85, 150 } };

    const int type = micIndex / 4;
    const bool right = ((micIndex / 2) % 2) == 1;
    const bool angled = (micIndex % 2) == 1;
    const auto knob = ! angled ? straight[type] : (right ? angledRight[type] : angledLeft[type]);
    return { (Model) type, right, angled, knob.w, knob.h };
}

void MicArtwork::paintFrame (juce::Graphics& g, int width, int height, const Placement& placement, float distance)
{
    const auto shape = shapeFor (placement.model);

    // Drawn for the left pad (head at the right edge, boom from the left);
    // the right pad's picture is the mirror image.
    g.saveState();
    // Scales x by −1, then shifts by the width, so x maps to width − x.
    if (placement.rightSide)
        g.addTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated ((float) width, 0.0f));

    const float kw = (float) placement.knobWidth, kh = (float) placement.knobHeight;
    // The head follows the pad's hit rectangle down by the pad height and
    // shrinks so that it still fits the frame at the far end.
    const float endScale = juce::jmin (0.75f, ((float) height - (float) ArtLayout::padHeight - 2.0f) / kh);
    // The scale falls linearly from 1 at distance 0 to endScale at distance 1; halfway, with
    // endScale 0.75, it is 0.875.
    const float s = 1.0f - distance * (1.0f - endScale);
    const float top = (float) ArtLayout::padHeight * distance;
    // The box keeps the pad's width at the frame's right edge and moves down by padHeight ×
    // distance.
    const auto box = Rectangle<float> (kw * s, kh * s).withCentre ({ (float) width - kw * 0.5f, top + kh * s * 0.5f });

    const auto rotation = juce::AffineTransform::rotation (placement.angled ? shape.tiltRadians : 0.0f);
    auto outline = shape.silhouette;
    outline.applyTransform (rotation);
    // Proportions are kept, with a margin of 2 × s.
    const auto fit = outline.getTransformToScaleToFit (box.reduced (2.0f * s), true);
    const auto toPicture = rotation.followedBy (fit);
    // For a rotation plus uniform scale, the square root of |determinant| is the scale. A fit of
    // 0.5 gives a determinant of 0.25 and a unit of 0.5, so the boom tube is 3.5 pixels wide.
    const float unit = std::sqrt (std::abs (toPicture.getDeterminant()));

    // Boom arm from the window's edge to the swivel.
    const auto swivel = shape.mount.transformedBy (toPicture);
    const float tube = 7.0f * unit;
    Path boom;
    // The tube starts at x −4, so its rounded left end lies outside the frame, and it ends at the
    // swivel.
    boom.addRoundedRectangle (-4.0f, swivel.y - tube * 0.5f, swivel.x + 4.0f, tube, tube * 0.4f);

    // Boom and microphone form one path, so one shadow falls with no doubled darkness where they
    // overlap.
    Path all (boom);
    outline.applyTransform (fit);
    all.addPath (outline);
    all.setUsingNonZeroWinding (true);
    // Shadow on the cloth: sharper and darker when the microphone is close.
    ArtKit::softShadow (g, all, Colours::black.withAlpha (0.55f - 0.2f * distance), 3.0f + 4.0f * distance,
                        { 4.0f + 6.0f * distance, 6.0f + 8.0f * distance });

    // Light along the top edge of the tube, dark along the bottom.
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xffe8e8e4), swivel.y - tube * 0.5f, Colour (0xff3a3a38), swivel.y + tube * 0.5f));
    g.fillPath (boom);
    g.setColour (Colours::white.withAlpha (0.55f));
    // A highlight line on the upper tube, never thinner than 0.6.
    g.fillRect (0.0f, swivel.y - tube * 0.28f, swivel.x, juce::jmax (0.6f, tube * 0.12f));
    g.setColour (Colours::black.withAlpha (0.6f));
    g.strokePath (boom, juce::PathStrokeType (0.6f));

    {
        // The transform is pushed and popped around paint, so the knob below is drawn in picture
        // units again.
        g.saveState();
        g.addTransform (toPicture);
        shape.paint (g);
        g.restoreState();
    }

    // The swivel knob clamping the microphone to the boom.
    const float r = 5.5f * unit;
    const auto knob = Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (swivel);
    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillEllipse (knob.translated (0.6f, 1.0f));
    g.setGradientFill (juce::ColourGradient (Colour (0xff5a5752), knob.getX(), knob.getY(), Colour (0xff0a0a0a), knob.getRight(), knob.getBottom(), false));
    g.fillEllipse (knob);
    g.setGradientFill (juce::ColourGradient (Colour (0xfff4f4f0), knob.getX(), knob.getY(), Colour (0xff55524c), knob.getRight(), knob.getBottom(), false));
    g.fillEllipse (knob.reduced (r * 0.55f));

    // Undoes the mirror set at the start.
    g.restoreState();
}

// Frame k gets distance k / (frames − 1), so the first frame is 0 and the last is 1; with 33
// frames, frame 16 is 0.5. frames must be at least 2.
juce::Image MicArtwork::strip (const EditorImageInfo& info, const Placement& placement)
{
    return ArtKit::filmstrip (info, [&] (juce::Graphics& g, int k)
    {
        paintFrame (g, info.width, info.frameHeight(), placement, (float) k / (float) (info.frames - 1));
    });
}
