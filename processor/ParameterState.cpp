/*
 * Initialises the hand-over at the defaults and implements setting both values and taking a
 * pending change.
 */
#include "processor/ParameterState.h"

ParameterState::ParameterState() noexcept
{
    for (int i = 0; i < numParameters; ++i)
        setBoth (i, parameterInfos[(size_t) i].defaultValue);
}

void ParameterState::setBoth (int index, float value) noexcept
{
    liveValues[(size_t) index].store (value);
    previousValues[(size_t) index].store (value);
}

bool ParameterState::takeChange (int index, float& value) noexcept
{
    if (! isChanged (index))
        return false;
    // Marked first, then read: a value set in between stays a change for the next call.
    applyPrevious (index);
    value = previous (index);
    return true;
}
