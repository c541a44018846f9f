#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/playerclass.h>

namespace DiabloExe
{
    class CharacterStats;
}

namespace KzWorld
{
    class PlayerInput;
    class Player;

    /// The controller of a player: it takes the commands addressed to its player
    /// and turns each into an action at once. Every command is checked first,
    /// alike on every peer, so a command that could not be carried out safely
    /// (an index, cell, tile or spell out of range, an actor elsewhere) is
    /// dropped everywhere without a trace. Owned by its player; game thread only.
    class PlayerBehaviour : public Behaviour
    {
    public:
        static const std::string typeId;

        /// `actor` must be a player.
        explicit PlayerBehaviour(Actor* actor);
        /// Reads the active spell and the four hotkeys; the player is attached
        /// once loading has finished.
        explicit PlayerBehaviour(KzSaveGame::GameLoader& loader);

        const std::string& getTypeId() const override { return typeId; }
        void save(KzSaveGame::GameSaver& saver) const override;
        /// Players act only on commands.
        void update() override {}
        /// Attaching to an actor that is not a player is a failed load
        /// (Serial::LoadError): the saved type ids come from outside.
        void reAttach(Actor* actor) override;

        /// Applies one command of the player's. Values from peers outside their
        /// ranges change nothing, except that a click or drag beyond the map's
        /// edge, or on an actor that is not on the player's level, ends the chase
        /// of the old target (without a path toward the far tile).
        void addInput(const PlayerInput& input);

        /// Cast by CastSpell commands; none (0) at first.
        SpellId mActiveSpell = SpellId::none;
        /// The spells bound to the hotkeys 0 to 3.
        std::array<SpellId, 4> mSpellHotkey{};

    private:
        Player* mPlayer = nullptr;
    };

    /// The hero: an actor of one class whose statistics follow the class
    /// formulas, whose sprites follow its class, armour and weapons, who gains
    /// experience from kills, casts spells for mana, drops the item held on the
    /// cursor and talks to town NPCs it reaches. Registered with its world from
    /// construction to destruction; owned like every actor by its level. Game
    /// thread only.
    class Player : public Actor
    {
    public:
        static const std::string typeId;

        /// A new hero with the class table's starting statistics, full life and
        /// mana, and its own behaviour. Complete only once its kit is given
        /// (mPlayerInitialised, see PlayerFactory).
        Player(World& world, PlayerClass playerClass, const DiabloExe::CharacterStats& classStats);
        /// Reads what save() wrote; a class outside the three, or a behaviour
        /// other than a player behaviour, is a failed load (Serial::LoadError). The sprites and the attack frame are
        /// worked out again once loading has finished.
        Player(World& world, KzSaveGame::GameLoader& loader);
        ~Player() override;

        /// The class table's starting strength, magic, dexterity and vitality.
        static BaseStats initialiseActorStats(const DiabloExe::CharacterStats& classStats);

        const std::string& getTypeId() const override { return typeId; }
        /// Inside the category "Player": the actor's body, then the class. Only a
        /// complete player may be saved.
        void save(KzSaveGame::GameSaver& saver) const override;
        /// Sprites of the class, the body armour and what the hands hold; does
        /// nothing without a renderer.
        void updateSprites() override;
        /// Warriors only.
        bool canCriticalHit() const override;
        /// The actor's tick, then the talk to a friendly actor with dialog texts
        /// that was targeted and is reached.
        void update(bool noclip) override;
        /// The class formulas, recomputed only when the base statistics, the
        /// level stood on, the character level or the equipment changed.
        void calculateStats(LiveActorStats& out, const ActorStats& stats) const override;
        /// Spell 0, and spells the tables cannot cast, are refused with false.
        bool castSpell(SpellId spell, Vec2<int32_t> tile) override;
        /// Takes the spell's mana (never below 0), then its sound and missiles.
        void doSpellEffect(SpellId spell, Vec2<int32_t> tile) override;
        void onEnemyKilled(Actor* enemy) override;
        /// From the first weapon kind found, left hand before right: mace, sword,
        /// axe, bow, staff; none without a weapon.
        DamageType getMeleeDamageType() const override;

        /// Experience for the kill, by the level difference; never above
        /// 2000000000. Reaching a new level heals and restores mana.
        void addExperience(Actor& killed);
        void levelUp(int32_t level);
        /// Drops the cursor's item next to the player, toward the tile; false
        /// (the item stays on the cursor) when the cursor is empty, the player is
        /// on no level, or no tile nearby is free.
        bool dropItem(const Vec2<int32_t>& tile);
        /// Another, friendly actor with dialog texts.
        bool canTalkTo(const Actor* actor) const;
        SpellId defaultSkill() const;
        PlayerClass getClass() const { return mPlayerClass; }

        /// The player is complete: its kit was given, or it was loaded.
        bool mPlayerInitialised = false;

    private:
        void commonInit();
        void onEquipChanged(EquipTargetType place, const Item& removed, const Item& added);

        // The inputs of the last statistics calculation.
        mutable BaseStats mCachedBaseStats;
        mutable const GameLevel* mCachedLevel = nullptr;
        mutable int32_t mCachedCharacterLevel = 0;
        mutable int32_t mCachedEquipChangeCount = -1;
        /// Inventory changes so far.
        int32_t mEquipChangeCount = 0;
        PlayerClass mPlayerClass = PlayerClass::warrior;
    };
}
