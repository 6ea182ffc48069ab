#include "editor/OrvaneSaffrelOverwriteComponent2.h"

#include "editor/OrvaneFileBrowser.h"

void OrvaneSaffrelOverwriteComponent2::okClicked()
{
    // With the hand-over set, this gives the browser its modal state back first,
    // so that the browser's own hide then leaves the stack as it found it. After
    // a failed save the browser stays open for another name.
    hide();

    if (! saveTarget())
        return;

    if (auto* browser = dynamic_cast<OrvaneFileBrowser*> (getParentComponent()))
        browser->hide();
}
