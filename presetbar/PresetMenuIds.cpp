/*
 * Turns preset menu actions and indices into item identifiers and back. factoryId and userId
 * encode, and decode inverts them. actionOffset gives each user action its slot in the interleaved
 * range above furtherUserBase, and firstRangeBase gives its own block below it. Neither function
 * has a value for none or loadFactory, so userId returns 0 for them.
 */
#include "presetbar/PresetMenuIds.h"

#include <limits>

namespace
{
int actionOffset(PresetMenuIds::Action action)
{
    switch (action)
    {
    case PresetMenuIds::Action::loadUser:
        return 0;
    case PresetMenuIds::Action::renameUser:
        return 1;
    case PresetMenuIds::Action::deleteUser:
        return 2;
    case PresetMenuIds::Action::none:
    case PresetMenuIds::Action::loadFactory:
        break;
    }
    return -1;
}

int firstRangeBase(PresetMenuIds::Action action)
{
    switch (action)
    {
    case PresetMenuIds::Action::loadUser:
        return PresetMenuIds::userLoadBase;
    case PresetMenuIds::Action::renameUser:
        return PresetMenuIds::userRenameBase;
    case PresetMenuIds::Action::deleteUser:
        return PresetMenuIds::userDeleteBase;
    case PresetMenuIds::Action::none:
    case PresetMenuIds::Action::loadFactory:
        break;
    }
    return 0;
}

// The largest further index whose three identifiers, up to furtherUserBase + 3 × further + 2,
// still fit in an int.
constexpr int maxFurtherIndex = (std::numeric_limits<int>::max() - PresetMenuIds::furtherUserBase) / 3 - 1;
} // namespace

int PresetMenuIds::factoryId(int index)
{
    return index >= 0 && index < maxFactoryPresets ? factoryBase + index : 0;
}

int PresetMenuIds::userId(Action action, int index)
{
    const auto offset = actionOffset(action);
    if (offset < 0 || index < 0)
        return 0;
    if (index < userPresetsInFirstRanges)
        return firstRangeBase(action) + index;

    const auto further = index - userPresetsInFirstRanges;
    // Rename for index 3001: further 1 gives 1000000 + 3 + 1 = 1000004.
    return further <= maxFurtherIndex ? furtherUserBase + 3 * further + offset : 0;
}

PresetMenuIds::Item PresetMenuIds::decode(int id)
{
    const auto inRange = [id](int base, int count) { return id >= base && id < base + count; };

    // The four first ranges do not overlap (1000–1999, 2000–4999, 5000–7999, 8000–10999), so the
    // order of these tests does not matter.
    if (inRange(factoryBase, maxFactoryPresets))
        return {Action::loadFactory, id - factoryBase};
    if (inRange(userLoadBase, userPresetsInFirstRanges))
        return {Action::loadUser, id - userLoadBase};
    if (inRange(userRenameBase, userPresetsInFirstRanges))
        return {Action::renameUser, id - userRenameBase};
    if (inRange(userDeleteBase, userPresetsInFirstRanges))
        return {Action::deleteUser, id - userDeleteBase};

    if (id >= furtherUserBase)
    {
        const auto further = id - furtherUserBase;
        const auto index = userPresetsInFirstRanges + further / 3;
        const Action actions[] = {Action::loadUser, Action::renameUser, Action::deleteUser};
        // 1000004 gives further 4: index 3000 + 4 / 3 = 3001, and slot 4 % 3 = 1 is renameUser.
        return {actions[further % 3], index};
    }
    // Identifiers under 1000 and from 11000 to 999999 stand for nothing.
    return {Action::none, -1};
}
