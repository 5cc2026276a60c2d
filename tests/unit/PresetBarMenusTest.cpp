#include "presetbar/MenuBar.h"
#include "support/PresetBarTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace PresetBarTestSupport;

namespace
{
juce::File settingsFile(const TempHome& home)
{
    return home.applicationDataFolder().getChildFile(
        "MorvekAudio/K27 Compressor/version_1.2.1/K27 Compressor.settings");
}

juce::String storedValue(const TempHome& home, const juce::String& key)
{
    if (auto xml = juce::XmlDocument::parse(settingsFile(home)))
        for (auto* e : xml->getChildWithTagNameIterator("VALUE"))
            if (e->getStringAttribute("name") == key)
                return e->getStringAttribute("val");
    return "<absent>";
}

juce::StringArray tickedTexts(const std::vector<MenuEntry>& entries)
{
    juce::StringArray texts;
    for (const auto& e : entries)
        if (e.ticked)
            texts.add(e.text);
    return texts;
}
} // namespace

TEST(PresetBarMenus, DisplaySizeMenuItemsAndTicks)
{
    TempHome home;
    MenuBar bar;
    bar.setProductInfo(makeProductInfo());

    for (int current = MenuBar::scale50; current <= MenuBar::scale150; ++current)
    {
        bar.setGuiScalePreset(static_cast<MenuBar::GuiScalePreset>(current));
        const auto entries = entriesOf(bar.buildSettingsMenu());
        ASSERT_EQ(entries.size(), 8u);

        EXPECT_TRUE(entries[0].header);
        EXPECT_EQ(entries[0].text, "Display Size");
        const char* labels[] = {"50%", "75%", "100%", "125%", "150%"};
        for (int i = 0; i < 5; ++i)
        {
            const auto& e = entries[static_cast<size_t>(i) + 1];
            EXPECT_EQ(e.id, 920001 + i);
            EXPECT_EQ(e.text, labels[i]);
            EXPECT_TRUE(e.enabled);
            EXPECT_EQ(e.ticked, i == current) << labels[i];
        }
        EXPECT_TRUE(entries[6].separator);
        EXPECT_EQ(entries[7].id, 920007);
        EXPECT_EQ(entries[7].text, "Make Default");
        EXPECT_FALSE(entries[7].ticked);
    }
}

TEST(PresetBarMenus, MakeDefaultAndSizeChoicesReachTheFileAndTheEditor)
{
    tolerateXErrors();
    TempHome home;
    std::vector<MenuBar::GuiScalePreset> applied;
    auto bar = std::make_unique<MenuBar>();
    bar->setSize(546, 35);
    bar->setProductInfo(makeProductInfo());
    bar->setGuiScalePresetCallback([&](MenuBar::GuiScalePreset p) { applied.push_back(p); });
    bar->setGuiScalePreset(MenuBar::scale75);

    // Dismissing changes nothing and writes nothing.
    MenuBar::handleSettingsMenuResult(bar.get(), 0);
    MenuBar::handleSettingsMenuResult(bar.get(), 920006);
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(settingsFile(home).exists());

    // A size while "Make Default" is off: only the window changes.
    MenuBar::handleSettingsMenuResult(bar.get(), 920002);
    EXPECT_EQ(applied.size(), 1u);
    EXPECT_FALSE(settingsFile(home).exists());

    // Switching it on stores the ticked size at once, and the menu comes back.
    // (Opening a menu sets the menu sizes from the bar's height: that shows the reopening.)
    MenuBar::handleSettingsMenuResult(bar.get(), 920007);
    EXPECT_EQ(storedValue(home, "guiScaleAutoSaveEnabled"), "1");
    EXPECT_EQ(storedValue(home, "defaultGuiScalePreset"), "75");
    bar->getMenuLookAndFeel().setMenuSizes(100.0f);
    EXPECT_TRUE(pumpUntil([&] { return bar->getMenuLookAndFeel().getItemHeight() == 12; }, 1000))
        << "the menu comes back by itself";
    juce::PopupMenu::dismissAllActiveMenus();
    pumpFor(50);
    EXPECT_TRUE(tickedTexts(entriesOf(bar->buildSettingsMenu())).contains("Make Default"));

    // Picking 125% now stores it; picking the ticked size again still re-applies it.
    MenuBar::handleSettingsMenuResult(bar.get(), 920004);
    EXPECT_EQ(storedValue(home, "defaultGuiScalePreset"), "125");
    MenuBar::handleSettingsMenuResult(bar.get(), 920004);
    EXPECT_EQ(applied, (std::vector<MenuBar::GuiScalePreset>{MenuBar::scale75, MenuBar::scale125, MenuBar::scale125}));

    // Switching it off keeps the stored default, which a new editor still opens at.
    MenuBar::handleSettingsMenuResult(bar.get(), 920007);
    EXPECT_EQ(storedValue(home, "guiScaleAutoSaveEnabled"), "0");
    EXPECT_EQ(storedValue(home, "defaultGuiScalePreset"), "125");

    pumpFor(50);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpFor(50);

    MenuBar next;
    next.setProductInfo(makeProductInfo());
    EXPECT_EQ(next.currentGuiScalePreset, MenuBar::scale125);
    EXPECT_EQ(tickedTexts(entriesOf(next.buildSettingsMenu())), juce::StringArray{"125%"});

    // A bar destroyed before its menu's answer or its reopening: both are dropped.
    juce::Component::SafePointer<MenuBar> gone(bar.get());
    MenuBar::handleSettingsMenuResult(gone, 920007);
    bar.reset();
    pumpFor(50);
    juce::PopupMenu::dismissAllActiveMenus();
    MenuBar::handleSettingsMenuResult(gone, 920001);
    EXPECT_EQ(applied.size(), 3u);
}

TEST(PresetBarMenus, PresetMenuListsFactoryAndUserPresets)
{
    FakePresetEngine engine;
    MenuBar bar;
    bar.setProcessor(&engine);

    // No user presets: the factory section only.
    auto entries = entriesOf(bar.buildPresetsMenu());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].header);
    EXPECT_EQ(entries[0].text, "Factory Presets");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(entries[static_cast<size_t>(i) + 1].id, 1000 + i);
        EXPECT_EQ(entries[static_cast<size_t>(i) + 1].text, engine.factory[i]);
    }

    engine.user = {{"Bass", ""}, {"Lead", ""}};
    entries = entriesOf(bar.buildPresetsMenu());
    // header, 3 factory items, separator, header, then per user preset its submenu entry and three items.
    ASSERT_EQ(entries.size(), 4u + 2u + 2u * 4u);
    EXPECT_TRUE(entries[4].separator);
    EXPECT_TRUE(entries[5].header);
    EXPECT_EQ(entries[5].text, "User Presets");

    for (int i = 0; i < 2; ++i)
    {
        const auto at = 6 + static_cast<size_t>(i) * 4;
        EXPECT_TRUE(entries[at].hasSubMenu);
        EXPECT_EQ(entries[at].text, i == 0 ? "Bass" : "Lead");
        EXPECT_FALSE(entries[at].ticked);
        const std::pair<const char*, int> items[] = {{"Load", 2000}, {"Rename", 5000}, {"Delete", 8000}};
        for (size_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ(entries[at + 1 + k].text, items[k].first);
            EXPECT_EQ(entries[at + 1 + k].id, items[k].second + i);
            EXPECT_TRUE(entries[at + 1 + k].enabled);
            EXPECT_FALSE(entries[at + 1 + k].ticked);
        }
    }
}

TEST(PresetBarMenus, OnlyTheCurrentFactoryPresetIsTicked)
{
    struct Case
    {
        const char* current;
        bool isUser;
        const char* ticked; // nullptr: nothing ticked
    };
    const Case cases[] = {
        {"Presets", false, nullptr}, // the initial record
        {"Vocal Glue", false, "Vocal Glue"},
        {"vocal glue", false, nullptr}, // case-sensitive
        {"Vocal Glue", true, nullptr},  // a user preset of the same name
        {"Bass", true, nullptr},        // user presets carry no mark
    };

    FakePresetEngine engine;
    engine.user = {{"Bass", ""}, {"Vocal Glue", ""}};
    MenuBar bar;
    bar.setProcessor(&engine);
    for (const auto& c : cases)
    {
        engine.currentName = c.current;
        engine.currentIsUser = c.isUser;
        engine.displayName = juce::String(c.current) + " *"; // a modified preset stays ticked
        const auto ticked = tickedTexts(entriesOf(bar.buildPresetsMenu()));
        if (c.ticked == nullptr)
            EXPECT_TRUE(ticked.isEmpty()) << c.current;
        else
            EXPECT_EQ(ticked, juce::StringArray{c.ticked}) << c.current;
    }
}

TEST(PresetBarMenus, PresetMenuResultsAreDecodedByRange)
{
    tolerateXErrors();
    struct Case
    {
        int result;
        const char* call;       // what the engine is asked, or "" for nothing
        const char* alertTitle; // the dialog that opens, or ""
    };
    const Case cases[] = {
        {0, "", ""},
        {999, "", ""},
        {-5, "", ""},
        {1000, "loadFactory Init", ""},
        {1002, "loadFactory Drum Bus", ""},
        {1003, "", ""}, // no fourth factory preset
        {1999, "", ""},
        {2000, "loadUser Bass", ""},
        {2001, "loadUser Lead", ""},
        {2002, "", ""}, // stale index
        {5001, "", "Rename Preset"},
        {8000, "", "Delete Preset?"},
        {9000, "", ""},
        {910001, "", ""},
    };

    for (const auto& c : cases)
    {
        FakePresetEngine engine;
        engine.user = {{"Bass", ""}, {"Lead", ""}};
        MenuBar bar;
        bar.setSize(546, 35);
        bar.setProcessor(&engine);

        MenuBar::handlePresetsMenuResult(&bar, c.result);
        const auto* alert = currentAlert();
        EXPECT_EQ(engine.calls.joinIntoString("|"), c.call) << c.result;
        EXPECT_EQ(alert != nullptr ? alert->getName() : juce::String(), c.alertTitle) << c.result;
        closeAllAlerts();
    }
}

TEST(PresetBarMenus, LoadsUpdateTheButtonOnlyWhenTheyWork)
{
    tolerateXErrors();
    FakePresetEngine engine;
    engine.user = {{"Bass", ""}};
    MenuBar bar;
    bar.setProcessor(&engine);

    MenuBar::handlePresetsMenuResult(&bar, 2000);
    EXPECT_EQ(bar.getPresetsButton().getText(), "Bass" + down());

    engine.failLoad = true;
    engine.displayName = "Changed behind the bar";
    MenuBar::handlePresetsMenuResult(&bar, 2000);
    EXPECT_EQ(bar.getPresetsButton().getText(), "Bass" + down()) << "a failed load leaves the button alone";
    auto* failure = currentAlert();
    ASSERT_NE(failure, nullptr) << "and says so";
    EXPECT_EQ(failure->getName(), "Load Failed");
    EXPECT_EQ(alertMessage(*failure), "Preset \"Bass\" could not be loaded. Nothing was changed.");
    closeAllAlerts();

    MenuBar::handlePresetsMenuResult(&bar, 1001);
    EXPECT_EQ(bar.getPresetsButton().getText(), "Vocal Glue" + down());

    // Without a processor, or after the bar is gone, nothing happens.
    bar.setProcessor(nullptr);
    MenuBar::handlePresetsMenuResult(&bar, 1000);
    MenuBar::handlePresetsMenuResult(juce::Component::SafePointer<MenuBar>(), 1000);
    EXPECT_EQ(engine.calls.size(), 3);
}

TEST(PresetBarMenus, MenuSizesFollowTheBar)
{
    struct Case
    {
        float barHeight, itemFont, headerFont;
        int itemHeight;
    };
    const Case cases[] = {{35, 9.8f, 11.2f, 12}, {60, 16.8f, 19.2f, 20}, {70, 19.6f, 22.4f, 23}, {30, 8.4f, 9.6f, 10}};

    MenuBarLookAndFeel lf;
    EXPECT_FLOAT_EQ(lf.getItemFontHeight(), 14.0f);
    EXPECT_FLOAT_EQ(lf.getSectionHeaderFontHeight(), 13.0f);
    EXPECT_EQ(lf.getItemHeight(), 30);

    for (const auto& c : cases)
    {
        lf.setMenuSizes(c.barHeight);
        EXPECT_NEAR(lf.getItemFontHeight(), c.itemFont, 1e-4);
        EXPECT_NEAR(lf.getSectionHeaderFontHeight(), c.headerFont, 1e-4);
        EXPECT_EQ(lf.getItemHeight(), c.itemHeight);
        EXPECT_NEAR(lf.getPopupMenuFont().getHeight(), c.itemFont, 1e-4);

        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize({}, true, 99, w, h);
        EXPECT_EQ(h, 6);
        lf.getIdealPopupMenuItemSize("Vocal Glue", false, 99, w, h);
        EXPECT_EQ(h, c.itemHeight);
        // Room for the text in bold beside a submenu's arrow (the widths themselves: MenuLook.EveryRowShows...).
        EXPECT_GE(w, juce::roundToInt(lf.itemFont(true).getStringWidthFloat("Vocal Glue")) + 41);
    }
}

TEST(PresetBarMenus, MenusOpenAtTheirButtonsWithSizesFromTheBar)
{
    struct Case
    {
        int barHeight, settingsWidth, presetsWidth, itemHeight;
    };
    const Case cases[] = {{35, 130, 180, 12}, {70, 196, 280, 23}, {30, 130, 180, 10}, {60, 168, 240, 20}};
    for (const auto& c : cases)
    {
        MenuBar bar;
        bar.setSize(900, c.barHeight);
        const auto settings = bar.settingsMenuOptions();
        EXPECT_EQ(settings.getTargetComponent(), &bar.getSettingsButton());
        EXPECT_EQ(settings.getMinimumWidth(), c.settingsWidth) << c.barHeight;
        EXPECT_EQ(settings.getStandardItemHeight(), c.itemHeight) << c.barHeight;
        const auto presets = bar.presetsMenuOptions();
        EXPECT_EQ(presets.getTargetComponent(), &bar.getPresetsButton());
        EXPECT_EQ(presets.getMinimumWidth(), c.presetsWidth) << c.barHeight;
        EXPECT_EQ(presets.getStandardItemHeight(), c.itemHeight) << c.barHeight;
    }
}

namespace
{
struct MenuShape
{
    int presets = 0;     // preset submenus met, in order
    bool inOrder = true; // met in the list's order, each group named after its first and last preset
    int widestMenu = 0;  // the most rows any one menu has
    int topUserRows = 0; // the rows of the top menu's user part
    int depth = 0;       // group levels above the presets
};

// Walks a menu's user part: a preset is a submenu of the three actions, a group a submenu of presets or
// groups named "<first> - <last>".
void walk(const juce::PopupMenu& menu, const juce::StringArray& names, MenuShape& shape, int level)
{
    int rows = 0;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        ++rows;
        if (item.subMenu == nullptr)
            continue;
        juce::PopupMenu::MenuItemIterator first(*item.subMenu);
        if (first.next() && first.getItem().subMenu == nullptr)
        {
            shape.inOrder = shape.inOrder && item.text == names[shape.presets];
            ++shape.presets;
            continue;
        }
        shape.depth = juce::jmax(shape.depth, level + 1);
        const auto before = shape.presets;
        walk(*item.subMenu, names, shape, level + 1);
        shape.inOrder =
            shape.inOrder && shape.presets > before && item.text == names[before] + " - " + names[shape.presets - 1];
    }
    shape.widestMenu = juce::jmax(shape.widestMenu, rows);
}
} // namespace

// Thousands of user presets: grouped in submenus so that no menu has more rows than fit on the display
// (no menu ever scrolls, no columns), the groups in the list's order; a short list stays flat.
TEST(PresetBarMenus, LongListsAreGroupedSoNoMenuNeedsToScroll)
{
    struct Case
    {
        int count, depth;
    };
    const Case cases[] = {{2, 0}, {20, 0}, {100, 1}, {1000, 1}, {3500, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.count) + " user presets");
        FakePresetEngine engine;
        for (int i = 0; i < c.count; ++i)
            engine.user["Preset " + juce::String(i).paddedLeft('0', 4)] = "";
        MenuBar bar;
        bar.setSize(892, 57); // items 19 pixels high: 45 rows on the 1080 pixels assumed without a display
        bar.setProcessor(&engine);
        bar.getMenuLookAndFeel().setMenuSizes(57.0f);
        const auto menu = bar.buildPresetsMenu();

        juce::PopupMenu userPart;
        bool inUserPart = false;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            if (it.getItem().isSectionHeader && it.getItem().text == "User Presets")
                inUserPart = true;
            else if (inUserPart)
                userPart.addItem(it.getItem());
        }
        const auto names = engine.getUserPresetNames();
        MenuShape shape;
        walk(userPart, names, shape, 0);
        EXPECT_EQ(shape.presets, c.count);
        EXPECT_TRUE(shape.inOrder);
        EXPECT_EQ(shape.depth, c.depth);
        EXPECT_LE(shape.widestMenu, 45);
        EXPECT_LE(userPart.getNumItems() + engine.factory.size() + 4, 45) << "the top menu";
    }
}
