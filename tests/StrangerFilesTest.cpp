// Preset folders, projects and links as a stranger's preset pack or project
// brings them: deeply nested files, stored names that lead out of the preset
// folder, links out of it, and names that are not valid UTF-8.

#include "files/FolderBounds.h"
#include "files/PathText.h"
#include "editor/CorvantaSaffrelAudioProcessorEditor.h"
#include "editor/FolderWalk.h"
#include "editor/OrvaneAlertComponent.h"
#include "editor/OrvaneSaffrelOverwriteComponent2.h"
#include "editor/OrvaneSaffrelPresetBrowser.h"
#include "editor/OrvaneSaffrelPresetMenu.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "processor/ParamIndex.h"
#include "tests/DialogTestSupport.h"
#include "tests/FolderContents.h"
#include "tests/HostProcess.h"
#include "tests/IrTestFiles.h"
#include "tests/PatchTestSupport.h"
#include "tests/SmallDisk.h"
#include "tests/SpecialFiles.h"
#include "tests/TempFolder.h"
#include "tests/WavTestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <climits>
#include <memory>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace dialogtest;
using namespace foldercontents;
using specialfiles::isLink;
using specialfiles::linkStatus;
using specialfiles::linkText;
using specialfiles::makeLinkReading;

namespace
{
// A document the framework's recursive parser cannot take: each level costs
// it a stack frame (50,000 levels ran through 52,000 frames and the stack).
void writeNestedPreset (const juce::File& file, int levels = 50000)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orvanePatch version=\"1.0\">";
    text.reserve (text.size() + (size_t) levels * 7 + 32);
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    text += "</orvanePatch>\n";
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
}

// A file of the given name's bytes, made without the framework, whose string
// operations would decode a name that is not valid UTF-8 into another.
std::string writeNamedBytes (const juce::File& folder, const std::string& name, const WavTestFiles::Bytes& content)
{
    const auto path = folder.getFullPathName().toStdString() + "/" + name;
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (content.data()), (std::streamsize) content.size());
    EXPECT_TRUE (out.good()) << path;
    return path;
}

// A file in `folder` whose name is Latin-1 bytes, as an older archive holds
// it: not valid UTF-8.
juce::File latin1File (const juce::File& folder, const char* extension, const WavTestFiles::Bytes& content)
{
    const auto path = writeNamedBytes (folder, std::string ("caf\xe9 \xff") + extension, content);
    // As a string made from the name: the bytes kept.
    return juce::File (juce::String (juce::CharPointer_UTF8 (path.c_str())));
}

// A name holding an overlong NUL, which decodes as the end of the text.
std::string overlongName (const char* extension)
{
    return "a\xe0\x80\x80" + std::string (200, 'b') + extension;
}

// Removes a file of such a name itself: the temporary folders are deleted
// through the framework's listing, which passes over such names.
struct RemovedAtEnd
{
    ~RemovedAtEnd()
    {
        for (const auto& path : paths)
            ::unlink (path.c_str());
    }
    std::vector<std::string> paths;
};

WavTestFiles::Bytes validWav()
{
    return WavTestFiles::wav ({}, WavTestFiles::pcm16 ({ 16384, 8192, -4096, 0 }));
}

// What the kernel reports of the files in one folder being opened or read
// (inotify): a stat or a path's resolution is neither.
class OpenWatch
{
public:
    explicit OpenWatch (const juce::File& folder)
        : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0)
            watch = ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch()
    {
        if (fd >= 0)
            ::close (fd);
    }
    OpenWatch (const OpenWatch&) = delete;
    OpenWatch& operator= (const OpenWatch&) = delete;

    bool works() const noexcept { return fd >= 0 && watch >= 0; }

    // The names opened or read since the last call ("." for the folder itself).
    juce::StringArray take()
    {
        juce::StringArray names;
        alignas (inotify_event) char buffer[8192];
        for (;;)
        {
            const auto length = ::read (fd, buffer, sizeof (buffer));
            if (length <= 0)
                return names;
            for (char* p = buffer; p < buffer + length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);
                names.addIfNotAlreadyThere (event->len > 0 ? juce::String (event->name) : juce::String ("."));
                p += sizeof (inotify_event) + event->len;
            }
        }
    }

private:
    int fd = -1, watch = -1;
};

using Editor = CorvantaSaffrelAudioProcessorEditor;
} // namespace

//==============================================================================
TEST (FolderBounds, TellsWhatLiesBelowTheFolderOnceLinksAndDotsAreResolved)
{
    const TempFolder temp;
    const auto root = temp.file ("root");
    const auto outside = temp.file ("outside");
    ASSERT_TRUE (root.getChildFile ("Sub").createDirectory());
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (root.getChildFile ("Sub/in.csp").replaceWithText ("in"));
    ASSERT_TRUE (outside.getChildFile ("out.csp").replaceWithText ("out"));
    ASSERT_TRUE (temp.file ("rootless.csp").replaceWithText ("sibling with the root's name as a prefix"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (root.getChildFile ("in-link.csp"), "Sub/in.csp"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (root.getChildFile ("out-link.csp"), "../outside/out.csp"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (root.getChildFile ("Linked"), outside.getFullPathName()));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (root.getChildFile ("dangling.csp"), "Sub/none.csp"));
    const FolderBounds bounds (root);
    const auto at = [&root] (const std::string& relative) { return std::filesystem::path (root.getFullPathName().toStdString() + "/" + relative); };

    const struct { const char* path; bool existing, location; } cases[] {
        { "Sub/in.csp", true, true },
        { "in-link.csp", true, true },
        { "Sub/../Sub/in.csp", true, true },
        { "Sub/new.csp", false, true },              // not there yet: may be written
        { "New/Deeper/new.csp", false, true },       // below folders not made yet
        { "out-link.csp", false, false },
        { "Linked/out.csp", false, false },
        { "Linked/new.csp", false, false },
        { "../outside/out.csp", false, false },
        { "New/../../outside/new.csp", false, false },
        { "../rootless.csp", false, false },
        { "", false, false },                          // the folder itself is not below it
        { "dangling.csp", false, true },            // names the link itself; the writer refuses it
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (bounds.holdsExisting (at (c.path)), c.existing);
        EXPECT_EQ (bounds.holdsLocation (at (c.path)), c.location);
    }
    EXPECT_FALSE (bounds.holdsExisting (std::filesystem::path ("/etc/passwd")));
    EXPECT_FALSE (FolderBounds (juce::File()).holdsLocation (at ("Sub/in.csp"))) << "no folder holds nothing";
    // A folder that is not there yet holds what would be made below it.
    EXPECT_TRUE (FolderBounds (temp.file ("later")).holdsLocation (temp.file ("later/a/b.csp")));
}

TEST (PathText, OnlyStrictUtf8IsValid)
{
    const struct { const char* bytes; bool valid; } cases[] {
        { "plain/ascii.wav", true },
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8.wav", true },   // e acute, euro sign, a guitar
        { "caf\xe9 \xff.wav", false },                                // Latin-1
        { "\xc0\xaf", false },                                        // an overlong "/"
        { "\xe0\x80\xaf", false },                                    // the same in three bytes
        { "\xed\xa0\x80", false },                                    // a surrogate
        { "\xf4\x90\x80\x80", false },                                // above U+10FFFF
        { "\xc3", false },                                            // cut short
        { "\x80", false },                                            // a lone continuation byte
    };
    for (const auto& c : cases)
        EXPECT_EQ (PathText::isValidUtf8 (c.bytes), c.valid) << juce::String::toHexString (c.bytes, (int) std::strlen (c.bytes));
}

//==============================================================================
// The window over a preset folder in a temporary home, with a folder beside it
// that stands for the rest of the disk.
class StrangerPresets : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_TRUE (presetFolder.createDirectory());
        ASSERT_TRUE (outside.createDirectory());
        processor->setParameter (ParamIndex::gateAtt, 0.3f);
    }

    void TearDown() override
    {
        closeWindow();
        DialogTest::TearDown();
    }

    // The window as a project reopens it: the stored name current, the
    // refresh that compares the file with the settings due.
    void openWindow (const juce::String& presetName)
    {
        processor->setPresetName (presetName);
        processor->setCurrentProgram (0);
        editor.reset (dynamic_cast<Editor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->stopTimer();
        refresh();
    }

    void refresh()
    {
        for (int i = 0; i <= Editor::presetRefreshTicks; ++i)
            editor->timerCallback();
    }

    void closeWindow()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    OrvaneSaffrelPresetMenu& menu() { return child<OrvaneSaffrelPresetMenu> (*editor, "presetMenu_"); }
    OrvaneAlertComponent& alert() { return child<OrvaneAlertComponent> (*editor, "alert_"); }

    // A preset of other settings than the processor's, so that loading it shows.
    void writeOtherPreset (const juce::File& file)
    {
        CorvantaSaffrelAudioProcessor writer;
        writer.setParameter (ParamIndex::gateAtt, 0.7f);
        ASSERT_TRUE (writer.savePresetFile (file));
    }

    patchtest::ScopedTempHome home;
    juce::File presetFolder = CorvantaSaffrelAudioProcessor::getPresetFolder();
    juce::File outside = home.home().getChildFile ("outside");
    std::unique_ptr<CorvantaSaffrelAudioProcessor> processor = std::make_unique<CorvantaSaffrelAudioProcessor>();
    std::unique_ptr<Editor> editor;
};

TEST_F (StrangerPresets, ANestedPresetNamedByAProjectOrSteppedToIsCheckedWithoutCrashing)
{
    ASSERT_NO_FATAL_FAILURE (writeNestedPreset (presetFolder.getChildFile ("Deep.csp")));
    ASSERT_NO_FATAL_FAILURE (writeOtherPreset (presetFolder.getChildFile ("Other.csp")));

    // A project names it: the window's check reads it on its first ticks.
    juce::MemoryBlock state;
    {
        CorvantaSaffrelAudioProcessor project;
        project.setParameter (ParamIndex::gateAtt, 0.3f);
        project.setPresetName ("Deep.csp");
        state = patchtest::stateOf (project);
    }
    processor->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (processor->getPresetName(), "Deep.csp");
    ASSERT_NO_FATAL_FAILURE (openWindow (processor->getPresetName()));
    // No preset document in it differs from the settings: no mark, nothing loaded.
    EXPECT_EQ (menu().getText(), "Deep");
    EXPECT_FLOAT_EQ (processor->getParameter (ParamIndex::gateAtt), 0.3f);

    // Stepping on loads the other preset; stepping back onto the nested one
    // loads nothing and checks it again.
    for (const auto& [item, text] : { std::pair { "Other.csp", "Other" }, std::pair { "Deep.csp", "Deep" } })
    {
        click (button (*editor, "presetIncButton_"));
        refresh();
        EXPECT_EQ (menu().getCurrentItem(), item);
        EXPECT_EQ (menu().getText(), text);
        EXPECT_FLOAT_EQ (processor->getParameter (ParamIndex::gateAtt), 0.7f);
    }
    // The loader refuses it as it always did.
    EXPECT_EQ (menu().loadFile (processor.get(), "Deep.csp"), PresetLoadResult::notPatch);
}

TEST_F (StrangerPresets, StoredNamesThatLeadOutOfThePresetFolderAreNeverOpened)
{
    OpenWatch watch (outside);
    if (! watch.works())
        GTEST_SKIP() << "no inotify here to see files being opened";

    const auto stranger = outside.getChildFile ("stranger.csp");
    ASSERT_NO_FATAL_FAILURE (writeOtherPreset (stranger));
    ASSERT_NO_FATAL_FAILURE (writeNestedPreset (outside.getChildFile ("deep.csp")));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presetFolder.getChildFile ("Linked.csp"), stranger.getFullPathName()));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presetFolder.getChildFile ("Folder"), outside.getFullPathName()));
    // The watch sees reading: reading the file ourselves is reported.
    watch.take();
    ASSERT_GT (bytesOf (stranger).getSize(), 0u);
    ASSERT_EQ (watch.take().joinIntoString (" "), "stranger.csp");

    const auto root = presetFolder.getFullPathName();
    const juce::StringArray names {
        "../../../../outside/stranger.csp",                         // relative, through ".."
        "../../../../outside/deep.csp",
        stranger.getFullPathName(),                                  // absolute
        root + "/../../../../outside/stranger.csp",                  // absolute, holding the root's own path
        "Linked.csp",                                                // a link out of the folder
        "Folder/stranger.csp",                                       // below a linked folder
        "Folder/deep.csp",
    };
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        ASSERT_NO_FATAL_FAILURE (openWindow (name));
        // A preset that is not there: the name with its mark, the settings kept.
        EXPECT_TRUE (menu().isModified());
        EXPECT_EQ (menu().loadFile (processor.get(), name), PresetLoadResult::notPatch);
        click (button (*editor, "presetIncButton_"));   // nothing listed to step to
        EXPECT_FLOAT_EQ (processor->getParameter (ParamIndex::gateAtt), 0.3f);
        // "Save Preset" asks for a name rather than offering to overwrite it.
        editor->handleFileMenuResult (1);
        EXPECT_TRUE (child<OrvaneSaffrelPresetBrowser> (*editor, "savePresetBrowser_").isVisible());
        clearModalStack();
        closeWindow();
        EXPECT_EQ (watch.take().joinIntoString (" "), "") << "opened or read outside the preset folder";
    }
}

TEST_F (StrangerPresets, TheMenusListOnlyWhatLiesInsideThePresetFolderAndNamesThatAreUtf8)
{
    ASSERT_NO_FATAL_FAILURE (writeOtherPreset (presetFolder.getChildFile ("Sub/Real.csp")));
    ASSERT_NO_FATAL_FAILURE (writeOtherPreset (outside.getChildFile ("stranger.csp")));
    {
        CorvantaSaffrelAudioProcessor writer;
        const auto xml = writer.createStateXml (true)->toString();
        latin1File (presetFolder, ".csp", WavTestFiles::Bytes (xml.toRawUTF8(), xml.toRawUTF8() + xml.getNumBytesAsUTF8()));
    }
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presetFolder.getChildFile ("Inside.csp"), "Sub/Real.csp"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presetFolder.getChildFile ("Out.csp"), outside.getChildFile ("stranger.csp").getFullPathName()));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presetFolder.getChildFile ("Gone.csp"), "Sub/Gone.csp"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presetFolder.getChildFile ("Folder"), outside.getFullPathName()));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presetFolder.getChildFile ("Again"), "Sub"));

    RemovedAtEnd overlongFiles;
    overlongFiles.paths.push_back (writeNamedBytes (presetFolder, overlongName (".csp"), validWav()));

    OrvaneSaffrelPresetMenu presets ("presetMenu_");
    presets.rebuildMenu();
    juce::StringArray listed;
    for (int i = 0; i < presets.getNextItemId() - 1; ++i)
        listed.add (presets.getItemPath (i).fromFirstOccurrenceOf (presetFolder.getFullPathName() + "/", false, false));
    EXPECT_EQ (listed, juce::StringArray ("Sub/Real.csp", "Inside.csp"));

    // The response menu lists the response's folder, links out of it included,
    // but never a name it could not store.
    irtest::writeValidWav (outside.getChildFile ("room.wav"));
    latin1File (outside, ".wav", validWav());
    overlongFiles.paths.push_back (writeNamedBytes (outside, overlongName (".wav"), validWav()));
    irtest::writeValidWav (presetFolder.getChildFile ("far.wav"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (outside.getChildFile ("linked.wav"), presetFolder.getChildFile ("far.wav").getFullPathName()));
    FolderWalk walk (outside);
    EXPECT_EQ (walk.list (outside, "*.wav").files, juce::StringArray ("linked.wav", "room.wav"));
}

//==============================================================================
namespace
{
// Names as strangers' packs and older archives hold them, as bytes, and
// whether each is valid UTF-8. Only those are listed anywhere.
struct StrangeName
{
    const char* what;
    std::string bytes;
    bool valid;
};

std::vector<StrangeName> strangeNames()
{
    const std::string a40 (40, 'A');
    std::string overlongNuls;
    for (int i = 0; i < 125; ++i)
        overlongNuls += "\xc0\x80";
    return {
        { "an overlong NUL in two bytes",         "\xc0\x80" + a40,               false },
        { "an overlong NUL in three bytes",       "\xe0\x80\x80" + a40,           false },
        { "an overlong NUL in four bytes",        "\xf0\x80\x80\x80" + a40,       false },
        { "an overlong DEL",                      "\xc1\xbf" + a40,               false },
        { "an overlong slash",                    "up\xc0\xaf" + a40,             false },
        { "a lone continuation byte, cp1252's euro sign", "80\x80 Amp Clean Preset", false },
        { "a 5-byte form",                        "\xf8\x88\x80\x80\x80" + a40,   false },
        { "a 6-byte form",                        "\xfc\x84\x80\x80\x80\x80" + a40, false },
        { "Latin-1 a grave",                      "Voil\xe0 - Clean Crunch",      false },
        { "Latin-1 A grave in front",             "\xc0 la carte lead",           false },
        { "cp1252's right quote",                 "It\x92s Crunch",               false },
        { "overlong NULs to 251 bytes",           overlongNuls + "A",             false },
        { "a lone BF",                            "\xbf" + a40,                   false },
        { "a surrogate",                          "\xed\xa0\x80" + a40,           false },
        { "past U+10FFFF",                        "\xf4\x90\x80\x80" + a40,       false },
        { "Latin-1 e acute at the end",           "Clean Caf\xe9",                false },
        { "e acute, euro sign and a guitar",      "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8", true },
        { "plain",                                "Plain Crunch",                 true },
    };
}

// Files (and folders) of every strange name in a folder, made and removed
// without the framework.
class StrangeNamesIn
{
public:
    StrangeNamesIn (const juce::File& folder, const std::string& extension, bool withFolders)
    {
        for (const auto& name : strangeNames())
        {
            const auto path = folder.getFullPathName().toStdString() + "/" + name.bytes;
            if (std::ofstream (path + extension, std::ios::binary) << "x")
                files.push_back (path + extension);
            else
                ADD_FAILURE() << name.what << ": cannot be made";
            if (withFolders && ::mkdir (path.c_str(), 0700) == 0)
                folders.push_back (path);
            if (name.valid)
            {
                validFiles.add (juce::String::fromUTF8 ((name.bytes + extension).c_str()));
                if (withFolders)
                    validFolders.add (juce::String::fromUTF8 (name.bytes.c_str()));
            }
        }
        validFiles.sort (false);
        validFolders.sort (false);
    }
    ~StrangeNamesIn()
    {
        for (const auto& path : files)
            ::unlink (path.c_str());
        for (const auto& path : folders)
            ::rmdir (path.c_str());
    }

    juce::StringArray validFiles, validFolders;

private:
    std::vector<std::string> files, folders;
};

// The names a browser lists, files and folders apart, once its scan is done.
struct BrowserListing
{
    juce::StringArray files, folders;
};

BrowserListing listingOf (juce::FileBrowserComponent& browser)
{
    auto* display = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (browser.getDisplayComponent());
    BrowserListing listing;
    if (display == nullptr)
        return listing;
    auto& list = display->directoryContentsList;
    EXPECT_TRUE (runUntil ([&] { return ! list.isStillLoading(); })) << "the listing never finished";
    for (int i = 0; i < list.getNumFiles(); ++i)
        (list.getFile (i).isDirectory() ? listing.folders : listing.files).add (list.getFile (i).getFileName());
    listing.files.sort (false);
    listing.folders.sort (false);
    return listing;
}
} // namespace

// The framework's strings take such a name as the bytes it is, in a block that
// holds them (the sanitizer build sees any byte written or read past it), and
// stepping through it character by character never passes its end.
TEST (StrangerNames, AStringOfAnyNameHoldsItsBytesAndStepsWithinThem)
{
    for (const auto& name : strangeNames())
    {
        SCOPED_TRACE (name.what);
        const juce::String text (juce::CharPointer_UTF8 (name.bytes.c_str()));
        EXPECT_EQ (std::string (text.toRawUTF8()), name.bytes);
        EXPECT_EQ (text.getNumBytesAsUTF8(), name.bytes.size());
        EXPECT_EQ (juce::String (text), text);

        const auto* end = text.toRawUTF8() + name.bytes.size();
        int steps = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            ASSERT_LT (p.getAddress(), end);
            ++steps;
        }
        EXPECT_LE (steps, (int) name.bytes.size());
    }
}

// Every name above stands in the preset folder, in the documents folder and in
// a folder the response browser is taken to, as files and as folders: the
// window opens, both browsers list them and the menus walk them without
// reading or writing out of bounds (the sanitizer build runs this too), and
// each lists only the names that are valid UTF-8.
TEST_F (StrangerPresets, NoNameOnDiskUpsetsTheWindowItsBrowsersOrItsMenus)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto pack = home.home().getChildFile ("pack");
    ASSERT_TRUE (pack.createDirectory());
    const StrangeNamesIn presets (presetFolder, ".csp", true);
    const StrangeNamesIn responses (documents, ".wav", true);
    const StrangeNamesIn packed (pack, ".wav", false);

    // The window builds both browsers, which start listing their folders at once.
    ASSERT_NO_FATAL_FAILURE (openWindow ("Plain Crunch.csp"));
    auto& saveBrowser = child<OrvaneSaffrelPresetBrowser> (*editor, "savePresetBrowser_");
    auto& irBrowser = child<OrvaneFileBrowser> (*editor, "irBrowser_");
    ASSERT_NE (saveBrowser.getFileBrowser(), nullptr);
    ASSERT_NE (irBrowser.getFileBrowser(), nullptr);

    // "Save Preset As..." and the footer's load button.
    editor->handleFileMenuResult (2);
    ASSERT_TRUE (saveBrowser.isVisible());
    auto saved = listingOf (*saveBrowser.getFileBrowser());
    EXPECT_EQ (saved.files, presets.validFiles);
    EXPECT_EQ (saved.folders, presets.validFolders);
    clearModalStack();

    click (button (*editor, "irLoadButton_"));
    ASSERT_TRUE (irBrowser.isVisible());
    auto& irList = *irBrowser.getFileBrowser();
    ASSERT_EQ (irList.getRoot(), documents);
    auto loaded = listingOf (irList);
    EXPECT_EQ (loaded.files, responses.validFiles);
    auto documentsFolders = responses.validFolders;
    documentsFolders.add ("Orvane");
    documentsFolders.sort (false);
    EXPECT_EQ (loaded.folders, documentsFolders);

    // Taken to another folder of them, and back up through the parent button.
    irList.setRoot (pack);
    EXPECT_EQ (listingOf (irList).files, packed.validFiles);
    irList.goUp();
    EXPECT_EQ (irList.getRoot(), home.home());
    EXPECT_TRUE (listingOf (irList).folders.contains ("pack"));
    clearModalStack();

    // The menus walk the same folders.
    OrvaneSaffrelPresetMenu presetMenu ("presetMenu_");
    presetMenu.rebuildMenu();
    juce::StringArray listedPresets;
    for (int i = 0; i < presetMenu.getNextItemId() - 1; ++i)
        listedPresets.add (presetMenu.getItemPath (i).fromLastOccurrenceOf ("/", false, false));
    listedPresets.sort (false);
    EXPECT_EQ (listedPresets, presets.validFiles);
    FolderWalk walk (pack);
    EXPECT_EQ (walk.list (pack, "*.wav").files, packed.validFiles);
}

// The headless host opens the same window over the same folders.
TEST (StrangerHost, NoNameOnDiskUpsetsTheSnapshotsWindow)
{
    const patchtest::ScopedTempHome home;
    const auto presets = CorvantaSaffrelAudioProcessor::getPresetFolder();
    ASSERT_TRUE (presets.createDirectory());
    const StrangeNamesIn presetNames (presets, ".csp", true);
    const StrangeNamesIn responseNames (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), ".wav", true);
    const auto png = home.home().getChildFile ("window.png");

    const auto run = runHost ({ "snapshot", png.getFullPathName() });
    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitCode, 0u) << run.output;
    const auto image = juce::ImageFileFormat::loadFrom (png);
    EXPECT_EQ (image.getWidth(), 650);
    EXPECT_EQ (image.getHeight(), 500);
}

TEST_F (StrangerPresets, WindowSavesNeverWriteThroughALinkOutOfThePresetFolder)
{
    const auto bashrc = outside.getChildFile (".bashrc");
    ASSERT_TRUE (bashrc.replaceWithText ("export PATH=$HOME/bin:$PATH\n"));
    ASSERT_NO_FATAL_FAILURE (writeOtherPreset (presetFolder.getChildFile ("Sub/Real.csp")));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presetFolder.getChildFile ("Lead.csp"), bashrc.getFullPathName()));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presetFolder.getChildFile ("Ahead.csp"), "../../../../outside/later.csp"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presetFolder.getChildFile ("Gone.csp"), "Sub/Gone.csp"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presetFolder.getChildFile ("Folder"), outside.getFullPathName()));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (presetFolder.getChildFile ("Inside.csp"), "Sub/Real.csp"));
    const auto outsideBefore = namesIn (outside, true);
    const auto presetsBefore = namesIn (presetFolder, true);
    const auto bashrcBefore = bytesOf (bashrc);
    const auto realBefore = bytesOf (presetFolder.getChildFile ("Sub/Real.csp"));

    ASSERT_NO_FATAL_FAILURE (openWindow ("Lead.csp"));
    auto& browser = child<OrvaneSaffrelPresetBrowser> (*editor, "savePresetBrowser_");
    auto& question = child<OrvaneSaffrelOverwriteComponent2> (browser, "overwriteComponent_");

    // Each name typed in the save browser, in the folder it opens in.
    for (const auto* name : { "Lead", "Ahead", "Gone", "Folder/New", "Folder/.bashrc" })
    {
        SCOPED_TRACE (name);
        editor->handleFileMenuResult (2);
        ASSERT_TRUE (browser.isVisible());
        browser.getFileBrowser()->setRoot (presetFolder);
        browser.getFileBrowser()->setFileName (name);
        browser.timerCallback();
        click (button (browser, "OK"));
        if (question.isVisible())
            click (button (question, "OK"));
        // Refused as a write-protected file is: the message, the name and mark kept.
        EXPECT_TRUE (alert().isVisible());
        EXPECT_EQ (alert().getMessage(), Editor::presetNotSavedText);
        EXPECT_EQ (processor->getPresetName(), "Lead.csp");
        EXPECT_EQ (menu().getText(), "Lead*");
        click (button (alert(), "OK"));
        EXPECT_TRUE (browser.isVisible()) << "open for another name";
        click (button (browser, "CANCEL"));

        EXPECT_EQ (bytesOf (bashrc), bashrcBefore);
        EXPECT_EQ (namesIn (outside, true), outsideBefore);
        EXPECT_EQ (namesIn (presetFolder, true), presetsBefore);
    }

    // A link to a preset inside the folder is written through and stays a link.
    editor->handleFileMenuResult (2);
    browser.getFileBrowser()->setRoot (presetFolder);
    browser.getFileBrowser()->setFileName ("Inside");
    browser.timerCallback();
    click (button (browser, "OK"));
    ASSERT_TRUE (question.isVisible());
    click (button (question, "OK"));
    EXPECT_FALSE (alert().isVisible());
    EXPECT_EQ (processor->getPresetName(), "Inside.csp");
    EXPECT_TRUE (isLink (presetFolder.getChildFile ("Inside.csp")));
    EXPECT_EQ (linkText (presetFolder.getChildFile ("Inside.csp")), "Sub/Real.csp");
    EXPECT_NE (bytesOf (presetFolder.getChildFile ("Sub/Real.csp")), realBefore);
    CorvantaSaffrelAudioProcessor reader;
    ASSERT_EQ (reader.loadPresetFile (presetFolder.getChildFile ("Sub/Real.csp").getFullPathName()), PresetLoadResult::presetLoaded);
    EXPECT_FLOAT_EQ (reader.getParameter (ParamIndex::gateAtt), 0.3f);
    EXPECT_EQ (namesIn (outside, true), outsideBefore);
}

//==============================================================================
TEST (StrangerPaths, AResponseNameThatIsNotUtf8IsRefusedAndAUtf8OneIsKeptToTheByte)
{
    const TempFolder folder;
    const auto latin1 = latin1File (folder.path(), ".wav", validWav());
    const auto accented = folder.file (juce::String::fromUTF8 ("caf\xc3\xa9 \xc3\xbc \xe2\x82\xac.wav"));
    irtest::writeValidWav (accented);
    ASSERT_TRUE (latin1.existsAsFile()) << "the system keeps the name's bytes";
    ASSERT_FALSE (PathText::isValidUtf8 (latin1.getFullPathName()));

    CorvantaSaffrelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // What the window asks of every file it is given (browser, menu, steppers).
    EXPECT_FALSE (processor.isUsableIrFile (latin1.getFullPathName()));
    EXPECT_TRUE (processor.isUsableIrFile (accented.getFullPathName()));

    // A path that reaches the processor anyway gives no response.
    processor.setIrPath (latin1.getFullPathName());
    processor.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (processor.getIrLoader().tookResponseFromFile());

    // A valid name goes through the state byte for byte and loads again.
    processor.setIrPath (accented.getFullPathName());
    const auto state = patchtest::stateOf (processor);
    CorvantaSaffrelAudioProcessor reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (std::string (reopened.getIrPath().toRawUTF8()), std::string (accented.getFullPathName().toRawUTF8()));
    reopened.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (reopened.getIrLoader().tookResponseFromFile());
}

//==============================================================================
// The headless host given what a careless user or a stranger's project hands it.
namespace
{
// A character device of its own (the null device's numbers), in place of the
// system's: a host that deleted what stands at its output would delete this
// one. Needs the right to make devices; without it, an empty file.
juce::File makeDevice (const juce::File& file)
{
    if (::mknod (file.getFullPathName().toRawUTF8(), S_IFCHR | 0600, makedev (1, 3)) != 0)
        return {};
    return file;
}

bool hostSaid (const HostRun& run, const juce::String& text) { return run.output.contains (text); }

// The state of a processor whose preset name is `presetName`, written to `file`.
void writeStateNaming (const juce::File& file, const juce::String& presetName)
{
    CorvantaSaffrelAudioProcessor project;
    project.setPresetName (presetName);
    const auto state = patchtest::stateOf (project);
    ASSERT_TRUE (file.replaceWithData (state.getData(), state.getSize()));
}
} // namespace

TEST (StrangerHost, ASnapshotOfAProjectNamingANestedPresetShowsTheWindow)
{
    const patchtest::ScopedTempHome home;
    const auto presets = CorvantaSaffrelAudioProcessor::getPresetFolder();
    ASSERT_TRUE (presets.createDirectory());
    ASSERT_NO_FATAL_FAILURE (writeNestedPreset (presets.getChildFile ("Deep.csp")));
    const auto state = home.home().getChildFile ("project.state");
    ASSERT_NO_FATAL_FAILURE (writeStateNaming (state, "Deep.csp"));
    const auto png = home.home().getChildFile ("window.png");

    const auto run = runHost ({ "snapshot", png.getFullPathName(), "--state-in", state.getFullPathName() });
    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitCode, 0u) << run.output;
    const auto image = juce::ImageFileFormat::loadFrom (png);
    EXPECT_EQ (image.getWidth(), 650);
    EXPECT_EQ (image.getHeight(), 500);
}

TEST (StrangerHost, SavesNeverWriteThroughALinkOutOfTheirFolder)
{
    const TempFolder temp;
    const auto saves = temp.file ("saves");
    const auto outside = temp.file ("outside");
    ASSERT_TRUE (saves.createDirectory());
    ASSERT_TRUE (outside.createDirectory());
    const auto bashrc = outside.getChildFile (".bashrc");
    ASSERT_TRUE (bashrc.replaceWithText ("export PATH=$HOME/bin:$PATH\n"));
    ASSERT_TRUE (saves.getChildFile ("real.bin").replaceWithText ("old"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (saves.getChildFile ("out.csp"), bashrc.getFullPathName()));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (saves.getChildFile ("up.csp"), "../outside/.bashrc"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (saves.getChildFile ("ahead.csp"), "../outside/later.csp"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (saves.getChildFile ("gone.csp"), "none.csp"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (saves.getChildFile ("inside.bin"), "real.bin"));
    const auto outsideBefore = namesIn (outside, true);
    const auto savesBefore = namesIn (saves, true);
    const auto bashrcBefore = bytesOf (bashrc);
    const auto out = temp.file ("out.wav");

    for (const auto* option : { "--save-preset", "--state-out" })
        for (const auto* name : { "out.csp", "up.csp", "ahead.csp", "gone.csp" })
        {
            SCOPED_TRACE (juce::String (option) + " " + name);
            const auto target = saves.getChildFile (name);
            const auto linked = linkText (target);
            const auto run = runHost ({ "render", "pluck", out.getFullPathName(), "--layout", "1x1", option, target.getFullPathName() });
            ASSERT_TRUE (run.finished) << run.output;
            EXPECT_EQ (run.exitCode, 1u) << run.output;
            EXPECT_TRUE (hostSaid (run, "saffrel-host: cannot write " + target.getFullPathName())) << run.output;
            EXPECT_EQ (linkText (target), linked);
            EXPECT_EQ (namesIn (outside, true), outsideBefore);
            EXPECT_EQ (namesIn (saves, true), savesBefore);
        }
    EXPECT_EQ (bytesOf (bashrc), bashrcBefore);

    // A link to a file beside it is written through and stays a link.
    for (const auto* option : { "--save-preset", "--state-out" })
    {
        SCOPED_TRACE (option);
        ASSERT_TRUE (saves.getChildFile ("real.bin").replaceWithText ("old"));
        const auto run = runHost ({ "render", "pluck", out.getFullPathName(), "--layout", "1x1", option,
                                    saves.getChildFile ("inside.bin").getFullPathName() });
        ASSERT_TRUE (run.finished) << run.output;
        EXPECT_EQ (run.exitCode, 0u) << run.output;
        EXPECT_EQ (linkText (saves.getChildFile ("inside.bin")), "real.bin");
        EXPECT_GT (saves.getChildFile ("real.bin").getSize(), 100);
    }
}

TEST (StrangerHost, RenderAndSnapshotWriteTheirFileWholeOrLeaveWhatWasThere)
{
    const TempFolder temp;
    const auto work = temp.file ("work");
    const auto outside = temp.file ("outside");
    ASSERT_TRUE (work.createDirectory());
    ASSERT_TRUE (outside.createDirectory());
    const auto fifo = specialfiles::makeFifo (work.getChildFile ("pipe"));
    const auto folder = work.getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("kept.txt").replaceWithText ("kept"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (work.getChildFile ("up.out"), "../outside/later.out"));
    ASSERT_TRUE (outside.getChildFile ("old.out").replaceWithText ("old"));
    ASSERT_NO_FATAL_FAILURE (makeLinkReading (work.getChildFile ("out.out"), outside.getChildFile ("old.out").getFullPathName()));
    std::vector<juce::File> targets { fifo, folder, work.getChildFile ("up.out"), work.getChildFile ("out.out") };
    if (const auto device = makeDevice (work.getChildFile ("null")); device != juce::File())
        targets.push_back (device);
    else
        std::cout << "[ INFO     ] no device node can be made here; the other paths are checked\n";

    for (const auto& target : targets)
        for (const auto* command : { "render", "snapshot" })
        {
            SCOPED_TRACE (juce::String (command) + " onto " + target.getFileName());
            const auto mode = linkStatus (target);
            const auto linked = linkText (target);
            const auto folderTree = namesIn (temp.path(), true);
            const specialfiles::Watchdog dog ({ fifo });
            juce::StringArray args { command };
            if (juce::String (command) == "render")
                args.addArray ({ "pluck", target.getFullPathName(), "--layout", "1x1" });
            else
                args.add (target.getFullPathName());
            const auto run = runHost (args);
            ASSERT_TRUE (run.finished) << run.output;
            EXPECT_EQ (run.exitCode, 1u) << run.output;
            EXPECT_TRUE (hostSaid (run, "saffrel-host: cannot write " + target.getFullPathName())) << run.output;
            EXPECT_EQ (linkStatus (target), mode);
            EXPECT_EQ (linkText (target), linked);
            EXPECT_EQ (namesIn (temp.path(), true), folderTree);
            EXPECT_FALSE (dog.hadToRelease());
        }
    EXPECT_EQ (outside.getChildFile ("old.out").loadFileAsString(), "old");
    EXPECT_EQ (folder.getChildFile ("kept.txt").loadFileAsString(), "kept");

    // A full disk: the new file does not fit, the old one stays whole.
    const SmallDisk disk (temp.file ("disk"), 2048);
    if (! disk.isMounted())
        GTEST_SKIP() << "no tmpfs can be mounted here for a full disk";
    for (const auto* command : { "render", "snapshot" })
    {
        SCOPED_TRACE (juce::String (command) + " onto a full disk");
        const auto file = disk.file (juce::String ("old-") + command);
        const auto argsFor = [&] () -> juce::StringArray
        {
            if (juce::String (command) == "render")
                return { "render", "pluck", file.getFullPathName(), "--layout", "1x1" };
            return { "snapshot", file.getFullPathName() };
        };
        const auto first = runHost (argsFor());
        ASSERT_EQ (first.exitCode, 0u) << first.output;
        const auto oldBytes = bytesOf (file);
        ASSERT_GT (oldBytes.getSize(), 8192u);
        ASSERT_TRUE (disk.fill (4096));
        const auto names = namesIn (temp.file ("disk"), true);

        const auto run = runHost (argsFor());
        ASSERT_TRUE (run.finished) << run.output;
        EXPECT_EQ (run.exitCode, 1u) << run.output;
        EXPECT_TRUE (hostSaid (run, "saffrel-host: cannot write " + file.getFullPathName())) << run.output;
        EXPECT_FALSE (hostSaid (run, "rendered")) << run.output;
        EXPECT_EQ (bytesOf (file), oldBytes);
        EXPECT_EQ (namesIn (temp.file ("disk"), true), names);
        ASSERT_TRUE (disk.empty());
    }
}

TEST (StrangerHost, AnInputThatIsNoRegularFileIsRefusedAtOnce)
{
    const TempFolder temp;
    const auto fifo = specialfiles::makeFifo (temp.file ("pipe.wav"));
    const auto folder = temp.file ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    const auto out = temp.file ("out.wav");

    for (const auto& input : { fifo, folder, juce::File ("/dev/zero") })
    {
        SCOPED_TRACE (input.getFullPathName());
        const specialfiles::Watchdog dog ({ fifo });
        const auto run = runHost ({ "render", input.getFullPathName(), out.getFullPathName() });
        ASSERT_TRUE (run.finished) << run.output;
        EXPECT_EQ (run.exitCode, 1u) << run.output;
        EXPECT_TRUE (hostSaid (run, "saffrel-host: input file not readable: " + input.getFullPathName())) << run.output;
        EXPECT_FALSE (dog.hadToRelease()) << "the host waited on the FIFO";
        EXPECT_FALSE (out.exists());
    }
    EXPECT_TRUE (specialfiles::isFifo (fifo));
}

TEST (StrangerHost, AResponsePathThatIsNotUtf8IsRefusedAndAUtf8OneIsKeptToTheByte)
{
    const TempFolder temp;
    const auto latin1 = latin1File (temp.path(), ".wav", validWav());
    ASSERT_TRUE (latin1.existsAsFile());
    const auto out = temp.file ("out.wav");
    const auto state = temp.file ("s.state");

    for (const auto* command : { "render", "snapshot" })
    {
        SCOPED_TRACE (command);
        juce::StringArray args { command };
        if (juce::String (command) == "render")
            args.addArray ({ "pluck", out.getFullPathName(), "--state-out", state.getFullPathName() });
        else
            args.add (out.getFullPathName());
        args.addArray ({ "--ir", latin1.getFullPathName() });
        const auto run = runHost (args);
        ASSERT_TRUE (run.finished) << run.output;
        EXPECT_EQ (run.exitCode, 1u) << run.output;
        EXPECT_TRUE (hostSaid (run, "saffrel-host: impulse-response path is not valid UTF-8: ")) << run.output;
        EXPECT_FALSE (out.exists());
        EXPECT_FALSE (state.exists());
    }

    // A name in UTF-8 goes into the state as it is, and the state plays it again.
    const auto accented = temp.file (juce::String::fromUTF8 ("caf\xc3\xa9 \xc3\xbc.wav"));
    irtest::writeValidWav (accented);
    const auto saved = runHost ({ "render", "pluck", out.getFullPathName(), "--ir", accented.getFullPathName(),
                                  "--state-out", state.getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0u) << saved.output;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (state.loadFileAsData (bytes));
    CorvantaSaffrelAudioProcessor reopened;
    reopened.setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_EQ (std::string (reopened.getIrPath().toRawUTF8()), std::string (accented.getFullPathName().toRawUTF8()));
    reopened.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (reopened.getIrLoader().tookResponseFromFile());
}
