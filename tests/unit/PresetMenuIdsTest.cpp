#include "presetbar/MenuBar.h"
#include "presetbar/PresetMenuIds.h"
#include "support/PresetBarTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace PresetBarTestSupport;

namespace
{
using Action = PresetMenuIds::Action;

juce::String userName(int i)
{
    return "User " + juce::String(i).paddedLeft('0', 4);
}

juce::String actionText(Action action)
{
    switch (action)
    {
    case Action::loadUser:
        return "Load";
    case Action::renameUser:
        return "Rename";
    case Action::deleteUser:
        return "Delete";
    case Action::loadFactory:
    case Action::none:
        break;
    }
    return {};
}
} // namespace

// Every item of the preset menu, with no, one, 3000 and 3500 user presets: no identifier is used twice,
// and each maps back to the preset whose submenu holds it and to the action its text names. Up to 3000
// user presets the identifiers are 2000 + i, 5000 + i and 8000 + i.
TEST(PresetMenuIds, EveryItemHasItsOwnIdentifier)
{
    for (const int count : {0, 1, 3000, 3500})
    {
        SCOPED_TRACE(juce::String(count) + " user presets");
        FakePresetEngine engine;
        for (int i = 0; i < count; ++i)
            engine.user[userName(i)] = "";
        MenuBar bar;
        bar.setProcessor(&engine);
        const auto userNames = engine.getUserPresetNames();

        std::set<int> ids;
        juce::String submenu;
        int items = 0;
        for (const auto& e : entriesOf(bar.buildPresetsMenu()))
        {
            if (e.hasSubMenu)
                submenu = e.text;
            if (e.hasSubMenu || e.header || e.separator)
                continue;
            ++items;
            EXPECT_TRUE(ids.insert(e.id).second) << "identifier " << e.id << " used twice";
            const auto item = PresetMenuIds::decode(e.id);
            if (item.action == Action::loadFactory)
            {
                EXPECT_EQ(engine.factory[item.index], e.text);
                continue;
            }
            ASSERT_TRUE(juce::isPositiveAndBelow(item.index, userNames.size())) << e.id;
            EXPECT_EQ(userNames[item.index], submenu) << e.id;
            EXPECT_EQ(actionText(item.action), e.text) << e.id;
            if (item.index < 3000)
            {
                const int base = item.action == Action::loadUser     ? 2000
                                 : item.action == Action::renameUser ? 5000
                                                                     : 8000;
                EXPECT_EQ(e.id, base + item.index);
            }
        }
        EXPECT_EQ(items, 3 + 3 * count);
    }
}

// The identifiers the menu gives out act on their own preset, past 3000 too; others do nothing.
TEST(PresetMenuIds, ChoicesActOnTheirOwnPreset)
{
    tolerateXErrors();
    FakePresetEngine engine;
    for (int i = 0; i < 3500; ++i)
        engine.user[userName(i)] = "";
    MenuBar bar;
    bar.setSize(546, 35);
    bar.setProcessor(&engine);

    for (const int index : {0, 2999, 3000, 3001, 3499})
    {
        SCOPED_TRACE(index);
        const auto name = userName(index);
        engine.calls.clear();
        MenuBar::handlePresetsMenuResult(&bar, PresetMenuIds::userId(Action::loadUser, index));
        EXPECT_EQ(engine.calls.joinIntoString("|"), "loadUser " + name);

        MenuBar::handlePresetsMenuResult(&bar, PresetMenuIds::userId(Action::renameUser, index));
        auto* dialog = currentAlert();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getName(), "Rename Preset");
        EXPECT_EQ(dialog->getTextEditorContents("presetName"), name);
        closeAllAlerts();

        MenuBar::handlePresetsMenuResult(&bar, PresetMenuIds::userId(Action::deleteUser, index));
        dialog = currentAlert();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(alertMessage(*dialog), "Are you sure you want to delete \"" + name + "\"?");
        closeAllAlerts();
    }

    // Identifiers the menu never gives out, and the further range past the list's end.
    engine.calls.clear();
    for (const int id : {11000, 910000, 999999, PresetMenuIds::userId(Action::loadUser, 3500), -1})
    {
        MenuBar::handlePresetsMenuResult(&bar, id);
        EXPECT_EQ(currentAlert(), nullptr) << id;
    }
    EXPECT_TRUE(engine.calls.isEmpty());
}
