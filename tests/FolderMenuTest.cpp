#include "editor/FolderMenuPaths.h"
#include "editor/OrvaneIrMenu.h"
#include "editor/OrvaneOptionMenuTree.h"
#include "editor/OrvaneSaffrelPresetMenu.h"
#include "processor/CorvantaSaffrelAudioProcessor.h"
#include "PatchTestSupport.h"
#include "tests/DialogTestSupport.h"
#include "WavTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

using patchtest::TempFolder;

namespace
{
// A folder tree of files under a temporary folder.
class FileTree
{
public:
    FileTree (std::initializer_list<const char*> files)
    {
        for (const auto* f : files)
            add (f);
    }

    juce::File add (const juce::String& relative, const juce::String& content = "not a preset")
    {
        const auto file = temp.path().getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    juce::File file (const juce::String& relative) const { return temp.path().getChildFile (relative); }
    juce::String root() const { return temp.path().getFullPathName(); }
    juce::String path (const juce::String& relative) const { return root() + "/" + relative; }

private:
    TempFolder temp;
};

// A menu as text: "name{...}" for a sub-menu, "id:text" for an item, "+" when ticked.
std::string describe (const juce::PopupMenu& menu)
{
    std::string text;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! text.empty())
            text += " ";
        if (item.subMenu != nullptr)
            text += item.text.toStdString() + "{" + describe (*item.subMenu) + "}";
        else
            text += std::to_string (item.itemID) + ":" + item.text.toStdString() + (item.isTicked ? "+" : "");
    }
    return text;
}

std::string describeRoot (const OrvaneOptionMenuTree& menu)
{
    return menu.getRootMenu() != nullptr ? describe (*menu.getRootMenu()) : "(no menu)";
}

// Records every notification with the label's text at that moment.
struct PickRecorder : juce::Label::Listener
{
    void labelTextChanged (juce::Label* label) override
    {
        texts.push_back (label->getText());
        if (onChange)
            onChange();
    }
    std::vector<juce::String> texts;
    std::function<void()> onChange;
};

template <typename Menu>
std::unique_ptr<Menu> menuOver (const FileTree& tree, const juce::String& current = {})
{
    auto menu = std::make_unique<Menu> ("menu_");
    menu->setRootFolder (tree.root());
    menu->setWildcard ("*.csp");
    menu->setCurrentFile (current);
    return menu;
}

const std::initializer_list<const char*> abTree { "B/b1.csp", "A/a2.csp", "r1.csp", "A/a1.csp", "A/notes.txt", "r0.wav" };
}

TEST (FolderMenu, ConstructionDefaults)
{
    const OrvaneOptionMenuTree tree ("tree_");
    EXPECT_EQ (tree.getName(), "tree_");
    EXPECT_EQ (tree.getText(), "");
    EXPECT_EQ (tree.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (tree.findColour (juce::Label::textColourId).getARGB(), 0xffffffffu);
    EXPECT_FALSE (tree.isEditableOnSingleClick() || tree.isEditableOnDoubleClick());
    EXPECT_FALSE (tree.getWantsKeyboardFocus());
    EXPECT_EQ (tree.getRootFolder(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
    EXPECT_EQ (tree.getWildcard(), "*");
    EXPECT_TRUE (tree.isRecursive());
    EXPECT_EQ (tree.getCurrentId(), 0);
    EXPECT_EQ (tree.getNextItemId(), 1);
    EXPECT_EQ (tree.getRootMenu(), nullptr);

    // The preset menu starts at the processor's preset folder.
    const OrvaneSaffrelPresetMenu presets ("presetMenu_");
    EXPECT_EQ (presets.getRootFolder(), CorvantaSaffrelAudioProcessor::getPresetFolder().getFullPathName());
    EXPECT_EQ (presets.getWildcard(), "*.csp");
    EXPECT_FALSE (presets.isModified());

    const OrvaneIrMenu ir ("irMenu_");
    EXPECT_EQ (ir.getRootFolder(), "");
    EXPECT_EQ (ir.getCurrentItem(), "");
    EXPECT_FALSE (ir.isRecursive());
    EXPECT_EQ (ir.getWildcard(), "*.wav");
}

TEST (FolderMenu, IdsRunFromTheDeepestFoldersToTheRootsOwnFiles)
{
    const FileTree tree (abTree);
    const auto menu = menuOver<OrvaneOptionMenuTree> (tree, "r1.csp");

    EXPECT_EQ (describeRoot (*menu), "A{1:a1.csp 2:a2.csp} B{3:b1.csp} 4:r1.csp+");
    EXPECT_EQ (menu->getText(), "r1");
    EXPECT_EQ (menu->getCurrentId(), 4);
    EXPECT_EQ (menu->getNextItemId(), 5);
    EXPECT_EQ (menu->getNumMenus(), 3);
    EXPECT_EQ (menu->getMenuCount(), 3);
    const char* const relative[] = { "A/a1.csp", "A/a2.csp", "B/b1.csp", "r1.csp" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (menu->getItemPath (i), tree.path (relative[i]));
        EXPECT_EQ (menu->getItemName (i), juce::File (tree.path (relative[i])).getFileNameWithoutExtension());
    }
    EXPECT_EQ (menu->getItemPath (4), "");
    EXPECT_EQ (menu->getItemName (-1), "");

    // A folder inside A is finished before A's own files.
    const FileTree deeper ({ "A/C/c1.csp", "A/a1.csp", "B/b1.csp", "r1.csp" });
    const auto nested = menuOver<OrvaneOptionMenuTree> (deeper, "A/C/c1.csp");
    EXPECT_EQ (describeRoot (*nested), "A{C{1:c1.csp+} 2:a1.csp} B{3:b1.csp} 4:r1.csp");
    EXPECT_EQ (nested->getText(), "c1");
    EXPECT_EQ (nested->getNumMenus(), 4);
}

TEST (FolderMenu, ListingsAreSortedByNameIgnoringCase)
{
    // Created in the reverse of the expected order; the file system lists them as it likes.
    const FileTree tree ({ "Gamma/z.csp", "beta/x.csp", "Alpha/y.csp", "_u.csp", "rock.csp", "Rock.csp",
                           "LOUD.CSP", "C.csp", "b.csp", "a.csp" });
    const auto menu = menuOver<OrvaneOptionMenuTree> (tree);
    // The wildcard ignores case, as JUCE's listing does; names compare as upper case,
    // so "_" (after "Z") follows the letters, as on a Windows file system.
    EXPECT_EQ (describeRoot (*menu),
               "Alpha{1:y.csp} beta{2:x.csp} Gamma{3:z.csp} 4:a.csp 5:b.csp 6:C.csp 7:LOUD.CSP 8:Rock.csp 9:rock.csp 10:_u.csp");
}

TEST (FolderMenu, SteppingWrapsAroundWithoutNotifying)
{
    const FileTree tree (abTree);
    struct Case { int from; bool next; int expected; };
    const Case cases[] = { { 4, true, 1 }, { 1, false, 4 }, { 2, true, 3 }, { 3, false, 2 }, { 0, true, 1 }, { 0, false, 4 } };
    const char* const names[] = { "", "a1", "a2", "b1", "r1" };
    for (const auto& c : cases)
    {
        const auto menu = menuOver<OrvaneOptionMenuTree> (tree, "Missing.csp");
        PickRecorder recorder;
        menu->addListener (&recorder);
        menu->selectItem (c.from);
        c.next ? menu->selectNextItem() : menu->selectPreviousItem();
        EXPECT_EQ (menu->getCurrentId(), c.expected) << c.from << (c.next ? " next" : " previous");
        EXPECT_EQ (menu->getText(), names[c.expected]);
        EXPECT_TRUE (recorder.texts.empty());
        menu->removeListener (&recorder);
    }

    // Ids outside the items are ignored.
    const auto menu = menuOver<OrvaneOptionMenuTree> (tree, "A/a2.csp");
    for (const int id : { 0, 5, -1 })
    {
        menu->selectItem (id);
        EXPECT_EQ (menu->getCurrentId(), 2);
        EXPECT_EQ (menu->getCurrentItem(), "A/a2.csp");
    }

    // With no items both do nothing.
    const FileTree empty ({ "notes.txt" });
    const auto none = menuOver<OrvaneOptionMenuTree> (empty, "x.csp");
    none->selectNextItem();
    none->selectPreviousItem();
    EXPECT_EQ (none->getCurrentId(), 0);
    EXPECT_EQ (none->getText(), "x");
    EXPECT_EQ (describeRoot (*none), "");
}

TEST (FolderMenu, NamesLoseOnlyTheirLastExtension)
{
    const FileTree tree ({ "my.preset.old.csp" });
    const auto menu = menuOver<OrvaneOptionMenuTree> (tree, "my.preset.old.csp");
    EXPECT_EQ (menu->getText(), "my.preset.old");
    EXPECT_EQ (describeRoot (*menu), "1:my.preset.old.csp+");

    struct Case { const char* path; const char* name; };
    const Case cases[] = { { "Clean/Bright.csp", "Bright" }, { "a.b/c", "c" }, { "plain", "plain" },
                           { "dir/.csp", "" }, { "x.", "x" }, { "", "" } };
    for (const auto& c : cases)
        EXPECT_EQ (FolderMenuPaths::nameWithoutExtension (c.path), c.name) << c.path;
}

TEST (FolderMenu, GivenPathsTakeThePlatformsSeparator)
{
    const FileTree tree (abTree);
    const auto menu = menuOver<OrvaneSaffrelPresetMenu> (tree, "A\\a2.csp");
    EXPECT_EQ (menu->getCurrentItem(), "A/a2.csp");
    EXPECT_EQ (menu->getText(), "a2");
    EXPECT_EQ (menu->getCurrentId(), 2);

    menu->setRootFolder ("C:\\Presets\\Mine");
    EXPECT_EQ (menu->getRootFolder(), "C:/Presets/Mine");
    EXPECT_EQ (menu->getSelectedPath(), "C:/Presets/Mine/A/a2.csp");
}

TEST (PresetMenu, FileOutsideTheTreeShowsItsNameMarked)
{
    const FileTree tree (abTree);
    const auto menu = menuOver<OrvaneSaffrelPresetMenu> (tree, "Other/x.csp");
    EXPECT_EQ (menu->getText(), "x*");
    EXPECT_TRUE (menu->isModified());
    EXPECT_EQ (menu->getCurrentItem(), "Other/x.csp");
    EXPECT_EQ (describeRoot (*menu), "A{1:a1.csp 2:a2.csp} B{3:b1.csp} 4:r1.csp");
    menu->markModified();
    EXPECT_EQ (menu->getText(), "x*");

    menu->setCurrentFile ("B/b1.csp");
    EXPECT_EQ (menu->getText(), "b1");
    EXPECT_FALSE (menu->isModified());
    menu->markModified();
    menu->markModified();
    EXPECT_EQ (menu->getText(), "b1*");

    // The flag alone: the text stays, and the next mark is added again.
    menu->setModified (false);
    EXPECT_EQ (menu->getText(), "b1*");
    menu->markModified();
    EXPECT_EQ (menu->getText(), "b1**");

    // The general menu shows the name without a mark.
    const auto plain = menuOver<OrvaneOptionMenuTree> (tree, "Other/x.csp");
    EXPECT_EQ (plain->getText(), "x");
}

TEST (PresetMenu, PickNotifiesOfANewItemOrOfAnotherShownText)
{
    const FileTree tree (abTree);
    const auto menu = menuOver<OrvaneSaffrelPresetMenu> (tree, "B/b1.csp");
    PickRecorder recorder;
    menu->addListener (&recorder);

    // The first pick notifies even of the item already shown.
    menu->handlePick (3);
    ASSERT_EQ (recorder.texts.size(), 1u);
    EXPECT_EQ (menu->getCurrentItem(), "B/b1.csp");

    // The same item again, nothing changed: nobody hears of it.
    menu->handlePick (3);
    EXPECT_EQ (recorder.texts.size(), 1u);

    // Marked modified: the pick notifies again and clears the mark.
    menu->markModified();
    menu->handlePick (3);
    ASSERT_EQ (recorder.texts.size(), 2u);
    EXPECT_EQ (recorder.texts[1], "b1");
    EXPECT_EQ (menu->getText(), "b1");
    EXPECT_FALSE (menu->isModified());

    // Another item: the listeners hear of it while the old name still shows.
    menu->handlePick (1);
    ASSERT_EQ (recorder.texts.size(), 3u);
    EXPECT_EQ (recorder.texts[2], "b1");
    EXPECT_EQ (menu->getText(), "a1");
    EXPECT_EQ (menu->getCurrentItem(), "A/a1.csp");
    EXPECT_EQ (menu->getCurrentId(), 1);

    // Stepped away and back to the last pick by the menu: the text changes, so it notifies.
    menu->selectNextItem();
    EXPECT_EQ (menu->getText(), "a2");
    menu->handlePick (1);
    ASSERT_EQ (recorder.texts.size(), 4u);
    EXPECT_EQ (recorder.texts[3], "a1");

    // Ids that are no item are ignored.
    menu->markModified();
    for (const int id : { 0, 5 })
        menu->handlePick (id);
    EXPECT_EQ (recorder.texts.size(), 4u);
    EXPECT_EQ (menu->getText(), "a1*");
    EXPECT_TRUE (menu->isModified());
    menu->removeListener (&recorder);
}

TEST (PresetMenu, SameNamedFilesInTwoFoldersAreDistinctItems)
{
    const FileTree tree ({ "A/same.csp", "B/same.csp" });
    const auto menu = menuOver<OrvaneSaffrelPresetMenu> (tree);
    EXPECT_EQ (describeRoot (*menu), "A{1:same.csp} B{2:same.csp}");

    PickRecorder recorder;
    menu->addListener (&recorder);
    menu->handlePick (1);
    EXPECT_EQ (menu->getCurrentItem(), "A/same.csp");
    EXPECT_EQ (menu->getText(), "same");
    menu->handlePick (2);
    EXPECT_EQ (menu->getCurrentItem(), "B/same.csp");
    EXPECT_EQ (menu->getText(), "same");
    EXPECT_EQ (recorder.texts.size(), 2u);
    menu->removeListener (&recorder);

    menu->setCurrentFile ("A/same.csp");
    EXPECT_EQ (menu->getCurrentId(), 1);
    menu->setCurrentFile ("B/same.csp");
    EXPECT_EQ (menu->getCurrentId(), 2);
}

TEST (PresetMenu, CurrentItemMatchesCaseSensitively)
{
    const FileTree tree ({ "Clean/Rock.csp" });
    const auto menu = menuOver<OrvaneSaffrelPresetMenu> (tree, "clean/rock.csp");
    EXPECT_EQ (menu->getText(), "rock*");
    EXPECT_TRUE (menu->isModified());
    EXPECT_EQ (menu->getCurrentId(), 0);
    EXPECT_EQ (describeRoot (*menu), "Clean{1:Rock.csp}");

    menu->setCurrentFile ("Clean/Rock.csp");
    EXPECT_EQ (menu->getText(), "Rock");
    EXPECT_EQ (describeRoot (*menu), "Clean{1:Rock.csp+}");
}

TEST (FolderMenu, AListenerMayDeleteTheMenu)
{
    const FileTree tree (abTree);
    for (const bool samePick : { false, true })
    {
        auto menu = menuOver<OrvaneSaffrelPresetMenu> (tree, "r1.csp");
        if (samePick)
        {
            menu->handlePick (4);
            menu->markModified();
        }
        PickRecorder recorder;
        recorder.onChange = [&menu] { menu.reset(); };
        menu->addListener (&recorder);
        menu->handlePick (4);
        EXPECT_EQ (menu, nullptr);
        EXPECT_EQ (recorder.texts.size(), 1u);
    }
}

TEST (FolderMenu, RelativeItemKeepsARepeatOfTheRootsText)
{
    // A sub-folder path that spells out the root's path again.
    FileTree tree ({ "x.csp" });
    const auto nested = tree.root().substring (1) + "/x.csp";
    tree.add (nested);
    const auto menu = menuOver<OrvaneSaffrelPresetMenu> (tree);
    ASSERT_EQ (menu->getNextItemId(), 3);
    menu->handlePick (1);
    EXPECT_EQ (menu->getCurrentItem(), nested);
    EXPECT_EQ (menu->getSelectedPath(), tree.path (nested));

    struct Case { const char* root; const char* path; const char* relative; };
    const Case cases[] = { { "/r", "/r/a/x.csp", "a/x.csp" }, { "/r", "/r/r/x.csp", "r/x.csp" },
                           { "/r", "/r/q/r/x.csp", "q/r/x.csp" }, { "", "/x.csp", "x.csp" } };
    for (const auto& c : cases)
        EXPECT_EQ (FolderMenuPaths::relativeTo (c.root, c.path), c.relative) << c.path;
}

TEST (FolderMenu, SelectedPathNeedsARootAndAnItem)
{
    struct Case { const char* root; const char* item; const char* expected; };
    const Case cases[] = { { "", "x.csp", "" }, { "/r", "", "" }, { "", "", "" }, { "/r", "A/x.csp", "/r/A/x.csp" } };
    for (const auto& c : cases)
    {
        OrvaneOptionMenuTree menu ("menu_");
        menu.setRootFolder (c.root);
        menu.setCurrentFile (c.item);
        EXPECT_EQ (menu.getSelectedPath(), c.expected) << c.root << " + " << c.item;
    }
}

TEST (FolderMenu, FoldersThatAppearAfterTheCountGetNoMenu)
{
    // Counts, then lets the tree change before the folders are listed.
    struct ChangingTree : OrvaneOptionMenuTree
    {
        ChangingTree (FileTree& t, int extra) : OrvaneOptionMenuTree ("menu_"), tree (t), extraCount (extra) {}
        int countFolders (const juce::File& folder) const override
        {
            const auto counted = OrvaneOptionMenuTree::countFolders (folder) + extraCount;
            if (extraCount == 0)
                for (const char* f : { "A/D/d.csp", "B/b.csp", "C/c.csp" })
                    tree.add (f);
            return counted;
        }
        FileTree& tree;
        int extraCount;
    };

    // Three folders that appeared (A/D, B, C) find no menu; two counted folders
    // that vanished leave their menus empty, and the root's is still the one shown.
    struct Case { int extraCount; int menusMade; };
    for (const auto& c : { Case { 0, 2 }, Case { 2, 4 } })
    {
        FileTree tree ({ "A/a.csp", "r.csp" });
        ChangingTree menu (tree, c.extraCount);
        menu.setRootFolder (tree.root());
        menu.setCurrentFile ("r.csp");
        EXPECT_EQ (menu.getNumMenus(), c.menusMade);
        EXPECT_EQ (menu.getMenuCount(), 2);
        EXPECT_EQ (describeRoot (menu), "A{1:a.csp} 2:r.csp+");
        EXPECT_EQ (menu.getText(), "r");
    }
}

TEST (FolderMenu, SymbolicLinksBackIntoTheTreeAreNotFollowed)
{
    FileTree tree ({ "A/a.csp", "B/b.csp", "r.csp" });
    const TempFolder outside;
    outside.file ("e.csp").replaceWithText ("x");
    ASSERT_TRUE (juce::File::createSymbolicLink (tree.file ("A/loop"), tree.root(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (tree.file ("B/up"), "..", false));
    ASSERT_TRUE (juce::File::createSymbolicLink (tree.file ("Link"), outside.path().getFullPathName(), false));

    const auto menu = menuOver<OrvaneOptionMenuTree> (tree, "Link/e.csp");
    EXPECT_EQ (describeRoot (*menu), "A{1:a.csp} B{2:b.csp} Link{3:e.csp+} 4:r.csp");
    EXPECT_LE (menu->getMenuCount(), menu->getNumMenus());
}

TEST (FolderMenu, LinksNeverListAFolderTwice)
{
    // Outside the tree: X and Y link to each other; L1 and L2 both lead to X.
    // Inside it, A/toB leads to B, which is listed where it lies.
    FileTree tree ({ "A/a.csp", "B/b.csp", "r.csp" });
    const TempFolder outside;
    outside.file ("X/x.csp").create();
    outside.file ("Y/y.csp").create();
    ASSERT_TRUE (juce::File::createSymbolicLink (outside.file ("X/toY"), outside.file ("Y").getFullPathName(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (outside.file ("Y/toX"), "../X", false));
    ASSERT_TRUE (juce::File::createSymbolicLink (tree.file ("A/toB"), tree.path ("B"), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (tree.file ("L1"), outside.file ("X").getFullPathName(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (tree.file ("L2"), outside.file ("X").getFullPathName(), false));

    const auto menu = menuOver<OrvaneOptionMenuTree> (tree, "L1/toY/y.csp");
    EXPECT_EQ (describeRoot (*menu), "A{1:a.csp} B{2:b.csp} L1{toY{3:y.csp+} 4:x.csp} 5:r.csp");
    EXPECT_EQ (menu->getNumMenus(), 5);
    EXPECT_EQ (menu->getMenuCount(), 5);
}

TEST (FolderMenu, DeepChainIsListedSixteenLevelsDown)
{
    // 2,000 nested folders "d" with a preset on each of the first 20 levels.
    FileTree tree ({});
    juce::String relative;
    for (int level = 0; level < 2000; ++level)
    {
        if (level < 20)
            tree.add (relative + "p" + juce::String (level) + ".csp");
        relative += "d/";
    }
    // Removed from the deepest folder up, one call each: a recursive delete
    // would list every level through ever longer paths.
    struct ChainRemover
    {
        ~ChainRemover()
        {
            std::error_code error;
            for (auto folder = deepest; folder != top.getParentDirectory(); folder = folder.getParentDirectory())
                std::filesystem::remove (folder.getFullPathName().toStdString(), error);
        }
        juce::File deepest, top;
    } remover { tree.file (relative), tree.file ("d") };
    ASSERT_TRUE (tree.file (relative).createDirectory());

    // The sixteenth level's preset gets the first id, the root's the seventeenth.
    std::string expected = "1:p16.csp+";
    for (int level = 15; level >= 0; --level)
        expected = "d{" + expected + "} " + std::to_string (17 - level) + ":p" + std::to_string (level) + ".csp";

    auto menu = menuOver<OrvaneSaffrelPresetMenu> (tree, juce::String::repeatedString ("d/", 16) + "p16.csp");
    EXPECT_EQ (describeRoot (*menu), expected);
    EXPECT_EQ (menu->getNumMenus(), 17);
    EXPECT_EQ (menu->getMenuCount(), 17);
    EXPECT_EQ (menu->getText(), "p16");
    EXPECT_FALSE (menu->isModified());

    // One level further down lies outside the listing: the name is shown marked.
    menu->setCurrentFile (juce::String::repeatedString ("d/", 17) + "p17.csp");
    EXPECT_EQ (menu->getText(), "p17*");
    EXPECT_EQ (menu->getNextItemId(), 18);
}

TEST (FolderMenu, WalkReadsAtMostTwentyThousandEntriesInAll)
{
    // Entries read: the root's four (A, B, Z, r.csp), A's 19,990, then only 6 of
    // B's 20 before the budget is spent; Z is not entered.
    FileTree tree ({ "r.csp", "Z/z.csp" });
    for (int i = 0; i < 19990; ++i)
        ASSERT_TRUE (tree.file ("A/a" + juce::String (i) + ".csp").create());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (tree.file ("B/b" + juce::String (i) + ".csp").create());

    const auto menu = menuOver<OrvaneOptionMenuTree> (tree);
    const auto* root = menu->getRootMenu();
    ASSERT_NE (root, nullptr);
    std::vector<int> itemsPerSubMenu;
    for (juce::PopupMenu::MenuItemIterator it (*root); it.next();)
        if (it.getItem().subMenu != nullptr)
            itemsPerSubMenu.push_back (it.getItem().subMenu->getNumItems());
    EXPECT_EQ (itemsPerSubMenu, (std::vector<int> { 19990, 6 }));
    EXPECT_EQ (menu->getNextItemId(), 19990 + 6 + 1 + 1);
    EXPECT_EQ (menu->getItemPath (menu->getNextItemId() - 2), tree.path ("r.csp"));
    EXPECT_LE (menu->getMenuCount(), menu->getNumMenus());
}

TEST (FolderMenu, OrdinaryCollectionsAreListedWhole)
{
    // 40 folders of 50 sub-folders, a preset in each of those and in the root; and
    // a chain exactly sixteen levels deep.
    FileTree tree ({ "root.csp" });
    for (int t = 0; t < 40; ++t)
        for (int s = 0; s < 50; ++s)
            ASSERT_TRUE (tree.file ("T" + juce::String (t) + "/S" + juce::String (s) + "/p.csp").create());
    const auto deepest = juce::String::repeatedString ("d/", 16) + "deep.csp";
    tree.add (deepest);

    const auto menu = menuOver<OrvaneSaffrelPresetMenu> (tree, deepest);
    EXPECT_EQ (menu->getNextItemId(), 2000 + 2 + 1);
    EXPECT_EQ (menu->getMenuCount(), 1 + 40 + 2000 + 16);
    EXPECT_EQ (menu->getNumMenus(), menu->getMenuCount());
    EXPECT_EQ (menu->getText(), "deep");
    EXPECT_EQ (menu->getItemPath (menu->getNextItemId() - 2), tree.path ("root.csp"));
}

TEST (IrMenu, ShowsTheResponseOfItsFolderInWhiteAndAnyOtherTextInGrey)
{
    const FileTree tree ({ "Room.WAV", "kick.wav", "notes.txt", "sub/deep.wav" });
    OrvaneIrMenu menu ("irMenu_");
    const auto colour = [&menu] { return menu.findColour (juce::Label::textColourId).getARGB(); };

    menu.setCurrentIrFile ("");
    EXPECT_EQ (menu.getText(), "(Load Impulse Response...)");
    EXPECT_EQ (colour(), 0xff555555u);
    EXPECT_EQ (menu.getSelectedPath(), "");

    menu.setCurrentIrFile (tree.path ("kick.wav"));
    EXPECT_EQ (menu.getText(), "kick");
    EXPECT_EQ (colour(), 0xffffffffu);
    EXPECT_EQ (menu.getRootFolder(), tree.root());
    EXPECT_EQ (menu.getCurrentItem(), "kick.wav");
    EXPECT_EQ (menu.getSelectedPath(), tree.path ("kick.wav"));
    // One folder, no sub-menus, WAV files only.
    EXPECT_EQ (describeRoot (menu), "1:kick.wav+ 2:Room.WAV");

    menu.selectNextItem();
    EXPECT_EQ (menu.getText(), "Room");
    EXPECT_EQ (menu.getSelectedPath(), tree.path ("Room.WAV"));

    menu.setCurrentIrFile (tree.path ("gone.wav"));
    EXPECT_EQ (menu.getText(), "gone");
    EXPECT_EQ (colour(), 0xff555555u);
    EXPECT_EQ (menu.getSelectedPath(), tree.path ("gone.wav"));

    // No response: the last folder's items are gone too, so stepping shows none of them.
    menu.setCurrentIrFile ("");
    menu.selectNextItem();
    EXPECT_EQ (menu.getText(), "(Load Impulse Response...)");
    EXPECT_EQ (menu.getSelectedPath(), "");
    EXPECT_EQ (menu.getNextItemId(), 1);
}

//==============================================================================
namespace
{
struct PresetMenuFiles : ::testing::Test
{
    FileTree tree { "A/a1.csp" };
    OrvaneSaffrelPresetMenu menu { "presetMenu_" };
    CorvantaSaffrelAudioProcessor processor;

    PresetMenuFiles() { menu.setRootFolder (tree.root()); }
};
}

TEST_F (PresetMenuFiles, SavedPresetLoadsAndChecksUnchangedUntilAParameterChanges)
{
    processor.setParameter (ParamIndex::gateAtt, 0.4f);
    menu.saveFile (&processor, "New/Sub/Mine.csp");
    ASSERT_TRUE (tree.file ("New/Sub/Mine.csp").existsAsFile());
    EXPECT_EQ (menu.getCurrentItem(), "New/Sub/Mine.csp");
    EXPECT_EQ (menu.getText(), "Mine");
    EXPECT_FALSE (menu.isModified());
    EXPECT_TRUE (tree.file ("New/Sub/Mine.csp").loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    CorvantaSaffrelAudioProcessor other;
    EXPECT_EQ (menu.loadFile (&other, menu.getCurrentItem()), PresetLoadResult::presetLoaded);
    EXPECT_FLOAT_EQ (other.getParameter (ParamIndex::gateAtt), 0.4f);
    menu.checkModified (&other);
    EXPECT_EQ (menu.getText(), "Mine");
    EXPECT_FALSE (menu.isModified());

    other.setParameter (ParamIndex::ampGain, 0.123f);
    menu.checkModified (&other);
    EXPECT_EQ (menu.getText(), "Mine*");
    EXPECT_TRUE (menu.isModified());

    // A full path inside the root becomes relative; an existing file is replaced.
    menu.saveFile (&other, tree.path ("A/a1.csp"));
    EXPECT_EQ (menu.getCurrentItem(), "A/a1.csp");
    EXPECT_EQ (menu.getText(), "a1");
    EXPECT_FALSE (menu.isModified());
    EXPECT_EQ (processor.loadPresetFile (tree.path ("A/a1.csp")), PresetLoadResult::presetLoaded);
    EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::ampGain), 0.123f);
}

TEST_F (PresetMenuFiles, LoadFileTakesOnlyAnExistingFile)
{
    processor.setParameter (ParamIndex::gateAtt, 0.7f);
    ASSERT_TRUE (processor.savePresetFile (tree.file ("A/a1.csp")));
    processor.setParameter (ParamIndex::gateAtt, 0.1f);
    patchtest::clearFlags (processor);

    struct Case { bool withProcessor; juce::String name; };
    const Case refused[] = { { false, "A/a1.csp" }, { true, "" }, { true, "missing.csp" }, { true, "A" },
                             { true, tree.root() } };
    for (const auto& c : refused)
        EXPECT_EQ (menu.loadFile (c.withProcessor ? &processor : nullptr, c.name), PresetLoadResult::notPatch) << c.name;
    EXPECT_FALSE (patchtest::anyFlag (processor));
    EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::gateAtt), 0.1f);

    for (const auto& name : { juce::String ("A/a1.csp"), juce::String ("A\\a1.csp"), tree.path ("A/a1.csp") })
    {
        processor.setParameter (ParamIndex::gateAtt, 0.1f);
        EXPECT_EQ (menu.loadFile (&processor, name), PresetLoadResult::presetLoaded) << name;
        EXPECT_FLOAT_EQ (processor.getParameter (ParamIndex::gateAtt), 0.7f);
    }

    // The label is not touched.
    EXPECT_EQ (menu.getText(), "");
}

TEST_F (PresetMenuFiles, OlderBinaryPresetIsCheckedThroughTheOlderFormat)
{
    patchtest::LegacyRecordBuilder record;
    record.setValue (ParamIndex::ampGain, 0.4f);
    const auto file = tree.file ("Old/old.csp");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (record.writeTo (file));
    ASSERT_EQ (file.getSize(), 476);

    EXPECT_EQ (menu.loadFile (&processor, "Old/old.csp"), PresetLoadResult::legacyPresetLoaded);
    menu.setCurrentFile ("Old/old.csp");
    menu.checkModified (&processor);
    EXPECT_EQ (menu.getText(), "old");

    // Not XML, so only the older format can tell the difference.
    processor.setParameter (ParamIndex::ampGain, 0.9f);
    menu.checkModified (&processor);
    EXPECT_EQ (menu.getText(), "old*");
}

TEST_F (PresetMenuFiles, CheckModifiedNeedsAProcessorAndAnExistingFile)
{
    tree.add ("junk.csp", "neither XML nor an older preset");
    menu.setCurrentFile ("junk.csp");
    menu.checkModified (&processor);
    EXPECT_EQ (menu.getText(), "junk");

    // Differences that nothing can see: no processor, or the file is gone.
    processor.setParameter (ParamIndex::ampGain, 0.9f);
    ASSERT_TRUE (processor.savePresetFile (tree.file ("A/a1.csp")));
    menu.setCurrentFile ("A/a1.csp");
    processor.setParameter (ParamIndex::ampGain, 0.2f);
    menu.checkModified (nullptr);
    EXPECT_EQ (menu.getText(), "a1");
    ASSERT_TRUE (tree.file ("A/a1.csp").deleteFile());
    menu.checkModified (&processor);
    EXPECT_EQ (menu.getText(), "a1");
}

TEST_F (PresetMenuFiles, FailedSaveLeavesTheNameAndTheMarkAndSaysSo)
{
    int reports = 0;
    menu.onSaveFailed = [&reports] { ++reports; };
    menu.setCurrentFile ("A/a1.csp");
    menu.markModified();

    // No processor: nothing at all.
    EXPECT_FALSE (menu.saveFile (nullptr, "Other.csp"));
    EXPECT_FALSE (tree.file ("Other.csp").exists());
    EXPECT_EQ (reports, 0);

    // A folder that cannot be made, and a folder of the preset's name (which
    // stays a folder, even an empty one): reported, the label left as it was.
    tree.add ("Blocked", "a file where a folder should be");
    ASSERT_TRUE (tree.file ("Empty").createDirectory());
    for (const auto* name : { "Blocked/x.csp", "Empty" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (menu.saveFile (&processor, name));
        EXPECT_EQ (menu.getCurrentItem(), "A/a1.csp");
        EXPECT_EQ (menu.getText(), "a1*");
        EXPECT_TRUE (menu.isModified());
    }
    EXPECT_EQ (reports, 2);
    EXPECT_TRUE (tree.file ("Blocked").existsAsFile());
    EXPECT_TRUE (tree.file ("Empty").isDirectory());
}

//==============================================================================
// The pop-up needs a display (tests/run-with-display.sh gives one). It opens
// without waiting; its result arrives from the message loop once it closes.
namespace
{
bool hasDisplay() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

juce::MouseEvent clickOn (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, {}, now, 1, false };
}

// Clicks the label and returns its pop-up, which must be up by the time the
// click returns. A click that waited for the menu instead would wait for ever:
// a timer closes the menu after a while, so that such a test fails rather than hangs.
juce::Component* openMenu (juce::Label& label)
{
    auto waiting = std::make_shared<bool> (true);
    juce::Timer::callAfterDelay (3000, [waiting]
    {
        if (*waiting)
            juce::PopupMenu::dismissAllActiveMenus();
    });
    label.mouseDown (clickOn (label));
    *waiting = false;
    auto* window = juce::Component::getCurrentlyModalComponent();
    EXPECT_NE (window, nullptr) << "no pop-up menu is showing once the click returned";
    return window;
}

// Moves down `steps` items and takes the one reached, as the keyboard does.
void choose (juce::Component& menuWindow, int steps)
{
    for (int i = 0; i < steps; ++i)
        menuWindow.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

// Runs the loop until the pop-up has gone and its result has been handed on.
void runUntilClosed()
{
    EXPECT_TRUE (dialogtest::runUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }));
    dialogtest::runFor (50);
}

// With no window manager to give focus back, a pop-up would take a lost focus
// for a switch to another application and close itself.
void putOnScreen (juce::Component& window)
{
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    window.setWantsKeyboardFocus (true);
    window.grabKeyboardFocus();
}

void skipWithoutDisplay()
{
    if (hasDisplay())
        return;
    if (std::getenv ("SAFFREL_ON_DISPLAY") != nullptr)
        FAIL() << "no display on tests/run-with-display.sh";
    GTEST_SKIP() << "needs a display (tests/run-with-display.sh)";
}
}

// A label on a window of its own, listened to.
struct PopupFixture : ::testing::Test
{
    void SetUp() override
    {
        skipWithoutDisplay();
        if (IsSkipped() || HasFatalFailure())
            return;
        window.setSize (200, 40);
        putOnScreen (window);
        menu = addMenu();
        menu->addListener (&recorder);
    }
    void TearDown() override
    {
        if (menu != nullptr)
            menu->removeListener (&recorder);
        juce::PopupMenu::dismissAllActiveMenus();
        dialogtest::runFor (20);
    }

    std::unique_ptr<OrvaneSaffrelPresetMenu> addMenu()
    {
        auto label = menuOver<OrvaneSaffrelPresetMenu> (tree, "r1.csp");
        window.addAndMakeVisible (*label);
        label->setBounds (0, 0, 200, 40);
        return label;
    }

    const FileTree tree { abTree };
    juce::Component window;
    std::unique_ptr<OrvaneSaffrelPresetMenu> menu;
    PickRecorder recorder;
};

TEST_F (PopupFixture, DismissedMenuPicksNothing)
{
    menu->markModified();
    ASSERT_NE (openMenu (*menu), nullptr);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runUntilClosed();
    EXPECT_TRUE (recorder.texts.empty());
    EXPECT_EQ (menu->getText(), "r1*");
}

TEST_F (PopupFixture, ChosenItemIsHandedToThePickOnceTheMenuCloses)
{
    // Down past the sub-menus A and B to r1.csp, then return: the first pick notifies.
    menu->markModified();
    auto* popup = openMenu (*menu);
    ASSERT_NE (popup, nullptr);
    choose (*popup, 3);
    EXPECT_TRUE (recorder.texts.empty()) << "the pick arrives from the message loop, not inside the key press";
    runUntilClosed();
    EXPECT_EQ (recorder.texts.size(), 1u);
    EXPECT_EQ (menu->getText(), "r1");
    EXPECT_FALSE (menu->isModified());

    // The menu opens again after a pick; the same item picked again while the
    // label shows another text notifies again.
    menu->markModified();
    popup = openMenu (*menu);
    ASSERT_NE (popup, nullptr);
    choose (*popup, 3);
    runUntilClosed();
    EXPECT_EQ (recorder.texts.size(), 2u);
    EXPECT_EQ (menu->getText(), "r1");
}

TEST_F (PopupFixture, LabelDeletedWhileItsMenuIsUpGetsNoPick)
{
    // The editor closing while the pop-up is up, before or after an item was
    // chosen: the result then arrives for a label that is gone, and is dropped.
    for (const bool chosen : { false, true })
    {
        SCOPED_TRACE (chosen ? "an item chosen" : "nothing chosen");
        auto label = addMenu();
        PickRecorder heard;
        label->addListener (&heard);
        auto* popup = openMenu (*label);
        ASSERT_NE (popup, nullptr);
        if (chosen)
            choose (*popup, 3);
        label->removeListener (&heard);
        label.reset();
        runUntilClosed();
        EXPECT_TRUE (heard.texts.empty());
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

TEST_F (PopupFixture, ClosingAnotherEditorLeavesThisMenuOpen)
{
    // Another plug-in's window, with folder menus of its own, closes while this menu is up.
    auto processor = std::make_unique<CorvantaSaffrelAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> other (processor->createEditorIfNeeded());
    auto* popup = openMenu (*menu);
    ASSERT_NE (popup, nullptr);
    processor->editorBeingDeleted (other.get());
    other.reset();
    dialogtest::runFor (100);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), popup);
    juce::PopupMenu::dismissAllActiveMenus();
    runUntilClosed();
    EXPECT_TRUE (recorder.texts.empty());
}

TEST_F (PopupFixture, EditorMenusHandThePickToTheEditorUnlessItClosedMeanwhile)
{
    // The window's own preset and response menus: an item chosen reaches the
    // processor once the menu closes; with the window closed between the choice
    // and its arrival, nothing changes and nothing is touched.
    patchtest::ScopedTempHome home;
    const auto presetFolder = CorvantaSaffrelAudioProcessor::getPresetFolder();
    ASSERT_TRUE (presetFolder.createDirectory().wasOk());
    ASSERT_TRUE (CorvantaSaffrelAudioProcessor().savePresetFile (presetFolder.getChildFile ("Alpha.csp")));
    const auto responses = home.home().getChildFile ("responses");
    ASSERT_TRUE (responses.createDirectory().wasOk());
    const auto response = WavTestFiles::wav ({}, WavTestFiles::pcm16 ({ 16384, 8192, -4096, 0 }));
    for (const char* name : { "Hall.wav", "Room.wav" })
        ASSERT_TRUE (responses.getChildFile (name).replaceWithData (response.data(), response.size()));
    const auto room = responses.getChildFile ("Room.wav").getFullPathName();
    const auto hall = responses.getChildFile ("Hall.wav").getFullPathName();

    const struct { const char* menu; bool closed; } cases[] {
        { "presetMenu_", false }, { "presetMenu_", true }, { "irMenu_", false }, { "irMenu_", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.menu) + (c.closed ? ", window closed" : ", window open"));
        CorvantaSaffrelAudioProcessor processor;
        processor.setIrPath (room);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        putOnScreen (*editor);
        auto* popup = openMenu (dialogtest::child<juce::Label> (*editor, c.menu));
        ASSERT_NE (popup, nullptr);
        // The first item: Alpha.csp, or Hall.wav before Room.wav.
        choose (*popup, 1);
        if (c.closed)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
        runUntilClosed();

        // A loaded preset brings its own (empty) response path.
        const bool presetLoaded = ! c.closed && c.menu == juce::String ("presetMenu_");
        const bool responsePicked = ! c.closed && c.menu == juce::String ("irMenu_");
        EXPECT_EQ (processor.getPresetName(), presetLoaded ? "Alpha.csp" : "Clean Reverb.csp");
        if (! presetLoaded)
        {
            EXPECT_EQ (processor.getIrPath(), responsePicked ? hall : room);
        }
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
    }
}
