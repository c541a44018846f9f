/*
 * Drives the multiplayer menus headless, through a GUI harness whose engine reads settings files
 * in a temporary directory and talks to a fake client that a test can make fail. Most tests build
 * the whole interface with start(), then click, type and send keyboard actions frame by frame, and
 * check which menu screen is active, what the user settings file holds and which servers the
 * engine was asked to join. The fixture writes the defaults file before any interface exists, so
 * every start() loads from it. After each click the pointer moves to the corner for one more frame
 * before the next click. One test builds MultiplayerMenu on a bare MenuHandler to check only how
 * the address field starts.
 */
#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/gui/menuscreens.h>
#include <apps/ombrevel/gui/multiplayermenus.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <components/settings/settings.h>
#include <tests/apps/ombrevel/guitest/guitest.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <fstream>
#include <sstream>

namespace
{
    /// A client whose connection the test fails.
    class ConnectingEndpoint final : public TestDoubles::FakeMultiplayer
    {
    public:
        // Reports the public flag, so a test picks the frame on which the connection fails by
        // setting failed to true.
        bool hasConnectionFailed() const override { return failed; }
        bool failed = false;
    };

    class MultiplayerMenusTest : public testing::Test
    {
    protected:
        MultiplayerMenusTest()
        {
            // The defaults declare the multiplayer section with an empty last_server, so the key
            // exists before any test sets or saves it; savedUserSettings reads user.ini to see
            // what saving wrote.
            std::ofstream(directory.path() + "/default.ini") << "[multiplayer]\nlast_server =\n";
            harness.engine.userSettings =
                std::make_unique<Settings::Settings>(directory.path() + "/default.ini", directory.path() + "/user.ini");
            // The engine only points at the fixture's endpoint; nothing is handed over.
            harness.engine.endpoint = &endpoint;
        }

        void frame()
        {
            // The interface update runs inside a harness frame and gets the engine's inGame and
            // paused flags, so a test changes those on harness.engine.
            harness.frame([this] { gui->update(harness.engine.inGame, harness.engine.paused, hover); });
        }

        /// A fresh interface, on its starting menu, over the settings file as it is.
        void start()
        {
            // Loaded before the interface is built, so the menus see what a test saved beforehand,
            // as the empty-field test does with "old".
            harness.engine.userSettings->loadUserSettings();
            gui = std::make_unique<KzGui::GuiManagerImpl>(harness.engine);
            frame();
        }

        // The cast gives null when another screen type is active, so one call both checks the
        // screen and returns it.
        template <typename Screen> Screen* shown() { return dynamic_cast<Screen*>(gui->menuHandler().activeScreen()); }

        /// Clicks the last row of the multiplayer window: its button.
        void clickButton()
        {
            const ImGuiWindow* window = ImGui::FindWindowByName("multiplayerMenu");
            ASSERT_NE(window, nullptr);
            // CursorMaxPos.y is the bottom of the window's drawn content, so 15 pixels above it
            // falls on the last row; the window must exist, hence the ASSERT just before.
            harness.click(640, int32_t(window->DC.CursorMaxPos.y) - 15);
            frame();
            harness.moveMouse(0, 0);
            frame();
        }

        /// "Multi Player" on the starting menu.
        void openMultiplayerMenu()
        {
            ASSERT_NE(shown<KzGui::StartingMenuScreen>(), nullptr);
            // The starting menu's "Multi Player" entry sits at this point; the assertion first
            // makes sure that menu is the one shown.
            harness.click(640, 240 + 256);
            frame();
            harness.moveMouse(0, 0);
            frame();
            // The address field takes the keyboard in the screen's second frame.
            frame();
        }

        std::string savedUserSettings() const
        {
            std::ifstream file(directory.path() + "/user.ini");
            std::stringstream text;
            text << file.rdbuf();
            return text.str();
        }

        Fixtures::TempDir directory;
        GuiTesting::GuiHarness harness;
        ConnectingEndpoint endpoint;
        std::unique_ptr<KzGui::GuiManagerImpl> gui;
        KzWorld::HoverStatus hover;
    };

    TEST_F(MultiplayerMenusTest, theFieldStartsWithTheLastServerWhenItFits)
    {
        // The field takes at most 2047 characters: a saved address of 2047 is shown whole, while
        // one of 2048 is dropped entirely rather than cut, leaving the field empty.
        const struct
        {
            std::string saved;
            std::string shown;
        } cases[] = {
            {"", ""},
            {"10.0.0.7", "10.0.0.7"},
            {std::string(2047, 'a'), std::string(2047, 'a')},
            {std::string(2048, 'a'), ""},
        };
        // Only a MenuHandler is built, with no interface manager; each MultiplayerMenu reads
        // last_server as it is constructed.
        KzGui::MenuHandler handler(harness.engine);
        for (const auto& c : cases)
        {
            harness.engine.settings().set("multiplayer", "last_server", c.saved);
            KzGui::MultiplayerMenu menu(handler);
            // The failure message carries only the saved length, not a string of 2048 letters.
            EXPECT_EQ(std::string(menu.serverAddress()), c.shown) << c.saved.size();
        }
    }

    TEST_F(MultiplayerMenusTest, connectSavesTheAddressFirstThenJoinsAndFailureLeadsBackToTheStartingMenu)
    {
        start();
        openMultiplayerMenu();
        ASSERT_NE(shown<KzGui::MultiplayerMenu>(), nullptr);

        harness.type("127.0.0.9");
        frame();
        clickButton();
        // One click both writes the typed address into user.ini and asks the engine to join it;
        // the active screen is then MultiplayerConnecting.
        EXPECT_NE(savedUserSettings().find("last_server = 127.0.0.9\n"), std::string::npos) << savedUserSettings();
        EXPECT_EQ(harness.engine.joinedServers, std::vector<std::string>{"127.0.0.9"});
        auto* connecting = shown<KzGui::MultiplayerConnecting>();
        ASSERT_NE(connecting, nullptr);

        // Reject does nothing while the connection may still come.
        gui->notify(Engine::KeyboardInputAction::Reject);
        frame();
        EXPECT_EQ(shown<KzGui::MultiplayerConnecting>(), connecting);
        EXPECT_FALSE(connecting->hasFailed());

        // The failure is seen on the next frame: the connecting screen marks itself failed, the
        // engine closes the endpoint exactly once and no multiplayer client remains.
        endpoint.failed = true;
        frame();
        EXPECT_TRUE(connecting->hasFailed());
        EXPECT_EQ(harness.engine.closedEndpoints, 1);
        EXPECT_EQ(harness.engine.multiplayer(), nullptr);
        // The content bottom on the failure frame is kept to show that the next frame draws more
        // rows below it.
        const float connectingBottom = ImGui::FindWindowByName("multiplayerMenu")->DC.CursorMaxPos.y;
        frame();
        // "Connection failed" and "Ok" are drawn from the frame after the failure.
        EXPECT_GT(ImGui::FindWindowByName("multiplayerMenu")->DC.CursorMaxPos.y, connectingBottom);

        // The click hits "Ok" and leads back to the starting menu; reopening the multiplayer menu
        // shows the address saved before the failed join.
        clickButton();
        openMultiplayerMenu();
        ASSERT_NE(shown<KzGui::MultiplayerMenu>(), nullptr);
        EXPECT_EQ(std::string(shown<KzGui::MultiplayerMenu>()->serverAddress()), "127.0.0.9");
    }

    TEST_F(MultiplayerMenusTest, connectWithAnEmptyFieldPassesTheEmptyAddressOn)
    {
        harness.engine.settings().loadUserSettings();
        harness.engine.settings().set("multiplayer", "last_server", std::string("old"));
        harness.engine.settings().save();
        start();
        openMultiplayerMenu();
        // Three backspaces, each key down and up on its own frames, erase the three letters of
        // "old".
        for (int i = 0; i < 3; i++)
        {
            harness.keyDown(Input::Key::backspace);
            frame();
            harness.keyUp(Input::Key::backspace);
            frame();
        }
        clickButton();
        // An empty field is still joined as "" and saved as an empty last_server, replacing "old"
        // in the file.
        EXPECT_EQ(harness.engine.joinedServers, std::vector<std::string>{""});
        EXPECT_NE(savedUserSettings().find("last_server = \n"), std::string::npos) << savedUserSettings();
        EXPECT_EQ(savedUserSettings().find("old"), std::string::npos) << savedUserSettings();
    }

    TEST_F(MultiplayerMenusTest, rejectLeavesTheMenuAtOnceAndTheFailedConnectionScreen)
    {
        start();
        openMultiplayerMenu();
        gui->notify(Engine::KeyboardInputAction::NextOption);
        gui->notify(Engine::KeyboardInputAction::Reject);
        frame();
        frame();
        EXPECT_NE(shown<KzGui::StartingMenuScreen>(), nullptr);

        // The connecting screen is opened directly; once it has failed, Reject takes effect and
        // the starting menu returns, unlike while the connection may still come.
        gui->connectingScreen();
        endpoint.failed = true;
        frame();
        frame();
        gui->notify(Engine::KeyboardInputAction::Reject);
        frame();
        frame();
        EXPECT_NE(shown<KzGui::StartingMenuScreen>(), nullptr);
    }
}
