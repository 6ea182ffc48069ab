#include "editor/OrvaneSaffrelOverwriteComponent2.h"

#include "editor/OrvaneFileBrowser.h"

void OrvaneSaffrelOverwriteComponent2::okClicked()
{
    saveTarget();
    // With the hand-over set, this gives the browser its modal state back first,
    // so that the browser's own hide then leaves the stack as it found it.
    hide();

    if (auto* browser = dynamic_cast<OrvaneFileBrowser*> (getParentComponent()))
        browser->hide();
}
