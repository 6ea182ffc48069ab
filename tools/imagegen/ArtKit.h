#pragma once

#include "resources/EditorImageCatalogue.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Drawing helpers shared by the artwork painters: the fonts (loaded from the
// machine's DejaVu files so output never depends on font configuration),
// image and filmstrip making, text as paths, soft shadows and textures.
class ArtKit
{
public:
    enum class Face { sans, sansBold, serif, serifBold, mono, monoBold };

    static juce::Font font (Face face, float height);

    // Draws an image at full opacity whatever colour the context was last given
    // (the framework draws images with the current colour's alpha).
    static void paste (juce::Graphics& g, const juce::Image& image, int x, int y);

    static juce::Image blank (int width, int height, bool rgb);
    static juce::Image blank (const EditorImageInfo& info);

    // Paints every frame of a filmstrip: the callback draws frame `k` with its
    // top-left at the origin and is clipped to that frame.
    using FramePainter = std::function<void (juce::Graphics&, int frame)>;
    static juce::Image filmstrip (const EditorImageInfo& info, const FramePainter& paintFrame);

    // A line of text as an outline, placed in `area` with `justification`.
    static juce::Path textPath (const juce::String& text, const juce::Font& font,
                                juce::Rectangle<float> area, juce::Justification justification);

    static void text (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                      juce::Rectangle<float> area, juce::Justification justification, juce::Colour colour);

    // Text with a one-pixel light edge below it, as if engraved or printed on metal.
    static void embossedText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                              juce::Rectangle<float> area, juce::Justification justification,
                              juce::Colour colour, juce::Colour edge);

    // A soft shadow of `shape`: filled, blurred by `radius` pixels and drawn with `colour` at `offset`.
    static void softShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour,
                            float radius, juce::Point<float> offset);

    static void blurAlpha (juce::Image& image, int radius);

    // Glow around a point light: a radial gradient from `colour` to transparent.
    static void glow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour);

    // A per-pixel texture; `shade` returns the colour of pixel (x, y).
    static juce::Image texture (int width, int height, const std::function<juce::Colour (int x, int y)>& shade);

    // Deterministic value noise in 0..1, smooth over `scale` pixels.
    static float valueNoise (float x, float y, float scale, int seed);
    static float hash (int x, int y, int seed);

    // A cylindrical shading across `area`'s width (for bodies seen from the side).
    static juce::ColourGradient cylinder (juce::Rectangle<float> area, juce::Colour dark, juce::Colour mid,
                                          juce::Colour light, float highlightAt = 0.32f);

    static void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);
};
