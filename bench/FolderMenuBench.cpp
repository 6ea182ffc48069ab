#include "editor/OrvaneSaffrelPresetMenu.h"

#include <benchmark/benchmark.h>

// The preset menu lists its whole tree at every click and at every
// setCurrentFile (three times after a program change). The tree here: 1000
// presets in 50 folders (10 folders of 4 sub-folders each, 20 presets in
// every folder). Beside it, the same count with the two findChildFiles
// listings per folder (sub-folders, then files) of a plain build, without menus.
// And a root holding a chain of 2,000 nested folders, which the bounded walk
// lists sixteen levels down.
namespace
{
constexpr int topFolders = 10;
constexpr int subFoldersEach = 4;
constexpr int presetsPerFolder = 20;

class BenchPresetTree
{
public:
    BenchPresetTree()
    {
        root.createDirectory();
        for (int t = 0; t < topFolders; ++t)
        {
            const auto top = root.getChildFile ("Folder " + juce::String (t));
            fill (top);
            for (int s = 0; s < subFoldersEach; ++s)
                fill (top.getChildFile ("Sub " + juce::String (s)));
        }
    }
    ~BenchPresetTree() { root.deleteRecursively(); }

    juce::String path() const { return root.getFullPathName(); }
    const juce::File& folder() const noexcept { return root; }

private:
    static void fill (const juce::File& folder)
    {
        folder.createDirectory();
        for (int p = 0; p < presetsPerFolder; ++p)
            folder.getChildFile ("Preset " + juce::String (p) + ".csp").replaceWithText ("<orvanePatch/>");
    }

    juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("saffrel-menu-bench", "", false) };
};

class BenchFolderChain
{
public:
    static constexpr int levels = 2000;

    BenchFolderChain()
    {
        auto folder = root;
        for (int level = 0; level < levels; ++level)
            folder = folder.getChildFile ("d");
        folder.createDirectory();
    }
    ~BenchFolderChain() { root.deleteRecursively(); }

    juce::String path() const { return root.getFullPathName(); }

private:
    juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("saffrel-chain-bench", "", false) };
};

void listFolder (const juce::File& folder, int& entries)
{
    for (const auto& sub : folder.findChildFiles (juce::File::findDirectories, false, "*"))
    {
        listFolder (sub, entries);
        ++entries;
    }
    entries += folder.findChildFiles (juce::File::findFiles, false, "*.csp").size();
}
}

// Each iteration lists the tree at `root` again, as a click on the menu does;
// `listed` tells whether the last listing came out as it should.
template <typename Listed>
void rebuildPresetMenu (benchmark::State& state, const juce::String& root, const juce::String& current,
                        Listed listed, const char* unlisted)
{
    OrvaneSaffrelPresetMenu menu ("presetMenu_");
    menu.setRootFolder (root);
    for (auto _ : state)
        menu.setCurrentFile (current);
    if (! listed (menu))
        state.SkipWithError (unlisted);
}

static void BM_PresetMenuRebuild (benchmark::State& state)
{
    const BenchPresetTree tree;
    rebuildPresetMenu (state, tree.path(), "Folder 7/Sub 2/Preset 13.csp", [] (const OrvaneSaffrelPresetMenu& menu)
                       { return menu.getNextItemId() == 1001 && menu.getMenuCount() == 51 && ! menu.isModified(); },
                       "the tree was not listed whole");
}
BENCHMARK (BM_PresetMenuRebuild)->Unit (benchmark::kMillisecond);

static void BM_PresetTreeListingOnly (benchmark::State& state)
{
    const BenchPresetTree tree;
    for (auto _ : state)
    {
        int entries = tree.folder().findChildFiles (juce::File::findDirectories, true, "*").size();
        listFolder (tree.folder(), entries);
        benchmark::DoNotOptimize (entries);
    }
}
BENCHMARK (BM_PresetTreeListingOnly)->Unit (benchmark::kMillisecond);

static void BM_PresetMenuRebuildOverADeepChain (benchmark::State& state)
{
    const BenchFolderChain chain;
    rebuildPresetMenu (state, chain.path(), "p.csp", [] (const OrvaneSaffrelPresetMenu& menu)
                       { return menu.getMenuCount() == FolderWalk::maxDepthLevels + 1; },
                       "the chain was not listed to the depth bound");
}
BENCHMARK (BM_PresetMenuRebuildOverADeepChain)->Unit (benchmark::kMillisecond);
