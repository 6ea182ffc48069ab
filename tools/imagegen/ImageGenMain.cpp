// Draws the editor's artwork and writes it as PNG files, the assembler file
// that embeds them in the plug-in, and optionally a contact sheet.
//
//   saffrel-imagegen --output DIR [--assembly FILE.S] [--contact-sheet FILE.png]
//                    [--zoom X,Y,W,H,SCALE FILE.png]   (a part of the contact sheet, enlarged)

#include "tools/imagegen/ArtworkSet.h"
#include "tools/imagegen/ArtKit.h"
#include "tools/imagegen/ContactSheet.h"

#include <cstdio>

namespace
{
// Returns true without writing when the file already holds exactly these bytes. A file that is
// missing or cannot be read falls through to replaceWithData, whose result is returned.
bool writeIfChanged (const juce::File& file, const juce::MemoryBlock& data)
{
    // Leaving unchanged files alone keeps their times, so nothing downstream rebuilds needlessly.
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == data)
        return true;

    return file.replaceWithData (data.getData(), data.getSize());
}

// Encodes into memory so the bytes can be compared with the file on disk before anything is
// written.
juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryBlock block;
    // false writes from the start of the block instead of appending to it.
    juce::MemoryOutputStream out (block, false);
    juce::PNGImageFormat().writeImageToStream (image, out);
    // Flushed so that every encoded byte is in the block before it is returned.
    out.flush();
    return block;
}

// Each image sits between the labels .Limage<i> and .Limage<i>_end. The path is escaped for
// backslashes and quotes, so Windows paths survive inside the .incbin string. The file names must
// match those main writes.
juce::String assemblyFor (const juce::File& folder)
{
    // The PNGs one after another from saffrelImageData, then a table of
    // (offset, size) pairs in catalogue order. Offsets keep the table free of relocations.
    juce::String s;
    s << "/* Written by saffrel-imagegen. */\n"
      << "    .section .rodata.saffrel_images,\"a\",@progbits\n"
      << "    .balign 16\n"
      << "    .globl saffrelImageData\n"
      << "    .hidden saffrelImageData\n"
      << "    .type saffrelImageData, @object\n"
      << "saffrelImageData:\n";
    // Entry i of the catalogue becomes image i in both the data and the table.
    for (int i = 0; i < numEditorImages; ++i)
    {
        const auto& info = editorImageCatalogue[(size_t) i];
        const auto file = folder.getChildFile (juce::String (info.name.data(), info.name.size()) + ".png");
        s << ".Limage" << i << ":\n"
          << "    .incbin \"" << file.getFullPathName().replace ("\\", "\\\\").replace ("\"", "\\\"") << "\"\n"
          << ".Limage" << i << "_end:\n";
    }
    s << "    .size saffrelImageData, . - saffrelImageData\n\n"
      << "    .balign 4\n"
      << "    .globl saffrelImageTable\n"
      << "    .hidden saffrelImageTable\n"
      << "    .type saffrelImageTable, @object\n"
      << "saffrelImageTable:\n";
    // The PNGs follow one another with no padding between them. Files of 1000 and 500 bytes give
    // the pairs (0, 1000) and (1000, 500).
    for (int i = 0; i < numEditorImages; ++i)
        s << "    .long .Limage" << i << " - saffrelImageData, .Limage" << i << "_end - .Limage" << i << "\n";
    s << "    .size saffrelImageTable, . - saffrelImageTable\n\n"
      << "    .section .note.GNU-stack,\"\",@progbits\n";
    return s;
}

// Returns 1 so callers can write return fail (...) or status = fail (...).
int fail (const char* message)
{
    std::fprintf (stderr, "imagegen: %s\n", message);
    return 1;
}
}

int main (int argc, char* argv[])
{
    juce::File outputFolder, assemblyFile, contactSheetFile, zoomFile;
    juce::StringArray zoom;

    // An unknown argument, or an option without its value, prints the usage and exits with 1.
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;

        if (arg == "--output" && hasValue)
            outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--assembly" && hasValue)
            assemblyFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--contact-sheet" && hasValue)
            contactSheetFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--zoom" && i + 2 < argc)
        {
            // Used only when there are exactly five numbers; any other count skips the zoom
            // silently.
            zoom = juce::StringArray::fromTokens (argv[++i], ",", {});
            zoomFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        }
        else
            return fail ("usage: saffrel-imagegen --output DIR [--assembly FILE.S] [--contact-sheet FILE.png]");
    }

    // A default-constructed File means the option was not given.
    if (outputFolder == juce::File())
        return fail ("no --output folder given");
    // Succeeds when the folder already exists.
    if (! outputFolder.createDirectory())
        return fail ("cannot create the output folder");

    // Stays 0 until the first failure; every later step is skipped once it is set.
    int status = 0;
    {
        const ArtworkSet art;
        if (! art.matchesCatalogue())
            return 1;

        // Stops at the first image that cannot be written.
        for (int i = 0; i < numEditorImages && status == 0; ++i)
        {
            const auto& info = editorImageCatalogue[(size_t) i];
            const auto file = outputFolder.getChildFile (juce::String (info.name.data(), info.name.size()) + ".png");
            if (! writeIfChanged (file, encodePng (art[(EditorImageId) i])))
                status = fail ("cannot write an image");
        }

        if (status == 0 && assemblyFile != juce::File())
        {
            // Always rewritten: the assembler does not track .incbin files, so
            // a fresh time stamp is what makes the images' object rebuild.
            if (! assemblyFile.replaceWithText (assemblyFor (outputFolder)))
                status = fail ("cannot write the assembler file");
        }

        // The contact sheet is rendered once and serves both the sheet file and the zoomed view.
        if (status == 0 && (contactSheetFile != juce::File() || zoomFile != juce::File()))
        {
            const auto sheet = ContactSheet::render (art);
            if (contactSheetFile != juce::File() && ! writeIfChanged (contactSheetFile, encodePng (sheet)))
                status = fail ("cannot write the contact sheet");

            if (zoomFile != juce::File() && zoom.size() == 5)
            {
                // The area is in contact-sheet pixels.
                const juce::Rectangle<int> area (zoom[0].getIntValue(), zoom[1].getIntValue(), zoom[2].getIntValue(), zoom[3].getIntValue());
                // The scale is clamped to 1..8; "10,20,30,40,4" gives a 120 × 160 image.
                const int scale = juce::jlimit (1, 8, zoom[4].getIntValue());
                auto enlarged = ArtKit::blank (area.getWidth() * scale, area.getHeight() * scale, true);
                juce::Graphics g (enlarged);
                // Low-quality resampling keeps each sheet pixel as a hard-edged block.
                g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
                g.drawImage (sheet, 0, 0, enlarged.getWidth(), enlarged.getHeight(), area.getX(), area.getY(), area.getWidth(), area.getHeight());
                if (! writeIfChanged (zoomFile, encodePng (enlarged)))
                    status = fail ("cannot write the zoomed view");
            }
        }
    }

    // Frees the JUCE singletons before exit.
    juce::DeletedAtShutdown::deleteAll();
    return status;
}
