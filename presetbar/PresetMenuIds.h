#pragma once

// Identifiers of the preset menu's items. Factory preset i: 1000 + i. The first 3000 user presets:
// "Load" 2000 + i, "Rename" 5000 + i, "Delete" 8000 + i. Every further user preset gets three
// identifiers of its own above all of these (1000000 + 3 (i - 3000) + action), so that no two items
// share one however many presets there are.
class PresetMenuIds
{
public:
    enum class Action
    {
        none,
        loadFactory,
        loadUser,
        renameUser,
        deleteUser
    };

    struct Item
    {
        Action action;
        int index;
    };

    static constexpr int factoryBase = 1000;
    static constexpr int userLoadBase = 2000;
    static constexpr int userRenameBase = 5000;
    static constexpr int userDeleteBase = 8000;
    static constexpr int maxFactoryPresets = 1000;
    static constexpr int userPresetsInFirstRanges = 3000;
    static constexpr int furtherUserBase = 1000000;

    // 0 when the index has no identifier (a negative index, or a factory index past the range).
    static int factoryId(int index);
    // 0 for a negative index, an action other than the three user ones, or an index too large for an int.
    static int userId(Action action, int index);

    // What the identifier stands for; Action::none for every identifier the menu never gives out.
    static Item decode(int id);
};
