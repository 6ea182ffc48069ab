#pragma once

#include "editor/OrvaneSaffrelOverwriteComponent.h"

// The save browser's overwrite question: OK also closes the browser beneath it
// once the preset is saved.
class OrvaneSaffrelOverwriteComponent2 : public OrvaneSaffrelOverwriteComponent
{
public:
    using OrvaneSaffrelOverwriteComponent::OrvaneSaffrelOverwriteComponent;

    void okClicked() override;
};
