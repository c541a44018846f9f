#pragma once

#include <apps/ombrevel/gui/characterdialoguepopup.h>
#include <apps/ombrevel/kzworld/guiservices.h>
#include <components/random/rngmersennetwister.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KzGui
{
    class GuiManagerImpl;

    /// The stack of NPC, shop and message dialogs: only the top one is drawn
    /// and takes input. Held by the GUI manager; reaches the world through the
    /// engine at each use (a load replaces it). Owns the dialogs and the
    /// interface's own generator for gossip, which never touches the world's
    /// generators. Game thread only.
    class DialogManagerImpl final : public DialogManager
    {
    public:
        /// The gossip generator is seeded from the time.
        explicit DialogManagerImpl(GuiManagerImpl& guiManager);
        ~DialogManagerImpl() override;
        DialogManagerImpl(const DialogManagerImpl&) = delete;
        DialogManagerImpl& operator=(const DialogManagerImpl&) = delete;

        /// Draws the top dialog, if any, and removes it when it asks to go.
        /// First shows "Connection lost" when a joined game's server has gone,
        /// and closes every NPC dialog when the current player has changed
        /// level since the last update.
        void update();
        /// Draws the top dialog, if any, and removes it when it asks to go;
        /// nothing else. Over the menus, outside a game.
        void updateTop();
        /// Puts the dialog on top and plays its greeting, when it has one.
        void pushDialog(std::unique_ptr<CharacterDialoguePopup> dialog);
        /// Removes the top dialog and stops the sound; only while one is shown.
        void popDialog();
        /// Opens the dialog of a town NPC by its NPC id; any other actor opens nothing.
        void talk(KzWorld::Actor* npc) override;
        /// Puts a message with "OK" on top. It stays across level changes:
        /// it tells of the game itself, not of an NPC.
        void showMessage(const std::string& message);
        /// The same with several lines, the first in gold.
        void showMessage(std::vector<std::string> lines);

        bool empty() const { return mDialogs.empty(); }
        CharacterDialoguePopup* top() { return mDialogs.empty() ? nullptr : mDialogs.back().dialog.get(); }
        size_t size() const { return mDialogs.size(); }

        /// Where gossip is drawn from.
        Random::Rng& gossipRng() { return mGossipRng; }
        /// Restarts the gossip generator from a seed, for a repeatable run.
        void seedGossip(uint32_t seed) { mGossipRng = Random::RngMersenneTwister(seed); }
        /// The world tick of the last step of any talk popup's text; `now` the
        /// first time any popup asks.
        int64_t& talkScrollTick(int64_t now);

    private:
        struct Entry
        {
            std::unique_ptr<CharacterDialoguePopup> dialog;
            /// Shown by showMessage: kept when the player changes level.
            bool notice = false;
        };

        /// Removes every dialog but the notices, stopping the sound when any went.
        void closeNpcDialogs();

        GuiManagerImpl& mGuiManager;
        /// The back is the top.
        std::vector<Entry> mDialogs;
        /// The current player's level index at the last update; -1 on none.
        int32_t mLevelIndex = -1;
        Random::RngMersenneTwister mGossipRng;
        std::optional<int64_t> mTalkScrollTick;
        /// "Connection lost" was shown for the endpoint that lost its server.
        bool mConnectionLossShown = false;
    };
}
