/*
 * Makes a player character: an Actor with a class that drives its sprites, attack times, derived
 * stats, experience and default skill. Both constructors end in commonInit, which registers the
 * player with the world and routes every equipment change to onEquipChanged. onEquipChanged bumps
 * a counter and reloads the sprites. calculateStats recomputes the derived stats only when its
 * cache key changes, and that counter is part of the key. The destructor deregisters the player
 * and clears the world's current player when it is this one. Saving writes the Actor data first
 * and then the class, the order the loading constructor reads.
 */
#include <apps/ombrevel/kzworld/player.h>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/guiservices.h>
#include <apps/ombrevel/kzworld/playersprites.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/characterstats.h>
#include <components/diabloexe/spelldata.h>
#include <components/fixedpoint/fixedpoint.h>
#include <components/misc/assert.h>

#include <algorithm>
#include <limits>

namespace KzWorld
{
    const std::string Player::typeId = "player";

    namespace
    {
        // The cap on experience, applied in addExperience so the stored int32 total never
        // overflows.
        constexpr int32_t maxExperience = 2000000000;

        int32_t floorToInt(FixedPoint value)
        {
            return static_cast<int32_t>(value.floor());
        }

        // Class stats are unsigned; anything above INT32_MAX becomes INT32_MAX instead of wrapping
        // negative.
        int32_t clampedStat(uint32_t value)
        {
            return static_cast<int32_t>(std::min<uint32_t>(value, std::numeric_limits<int32_t>::max()));
        }

        void playSound(const std::string& path)
        {
            // Without a thread manager the sound is silently skipped.
            if (Engine::ThreadManager* threadManager = Engine::ThreadManager::get())
                threadManager->playSound(path);
        }

        /// The attack time of the class with the melee weapon in hand, in seconds.
        FixedPoint attackSeconds(PlayerClass playerClass, const Item* weapon, bool shield)
        {
            // No weapon in hand gives ItemType::none, which falls to each class's default time.
            ItemType type = weapon ? weapon->getType() : ItemType::none;
            switch (playerClass)
            {
                case PlayerClass::warrior:
                    switch (type)
                    {
                        case ItemType::axe: return FixedPoint("0.5");
                        case ItemType::staff: return FixedPoint("0.55");
                        default: return FixedPoint("0.45");
                    }
                case PlayerClass::rogue:
                    switch (type)
                    {
                        case ItemType::axe: return FixedPoint("0.65");
                        case ItemType::staff: return FixedPoint("0.55");
                        default: return FixedPoint("0.5");
                    }
                case PlayerClass::sorceror:
                    switch (type)
                    {
                        case ItemType::sword:
                        case ItemType::mace:
                        case ItemType::staff: return FixedPoint("0.6");
                        case ItemType::axe: return FixedPoint("0.8");
                        // A sorceror with no listed weapon attacks in 0.45 seconds with a shield
                        // and 0.6 without.
                        default: return shield ? FixedPoint("0.45") : FixedPoint("0.6");
                    }
            }
            // Reached only for a value outside the three classes.
            invalid_enum(PlayerClass, playerClass);
        }

        bool holdsMeleeOrRangedWeapon(const Item& item)
        {
            return Item::isItemAMeleeWeapon(item.getType()) || Item::isItemARangedWeapon(item.getType());
        }
    }

    Player::Player(World& world, PlayerClass playerClass, const DiabloExe::CharacterStats& classStats)
        : Actor(world, "", "", ""), mPlayerClass(playerClass)
    {
        mStats.initialise(initialiseActorStats(classStats));
        mStats.mExperienceTable = classStats.mNextLevelExp;
        mFaction = Faction::heroes();
        // Given 0.1 seconds converted to ticks.
        mMoveHandler.setPathRateTicks(World::getTicksInPeriod(FixedPoint("0.1")));
        setBehaviour(std::make_unique<PlayerBehaviour>(this));
        commonInit();
    }

    Player::Player(World& world, KzSaveGame::GameLoader& loader) : Actor(world, loader)
    {
        // Commands reach a player through its own behaviour; the world relies on it.
        if (!getBehaviour() || getBehaviour()->getTypeId() != PlayerBehaviour::typeId)
            throw Serial::LoadError("a player without its player behaviour");
        // The class is read after the Actor data, matching the order save() writes.
        int32_t playerClass = loader.load<int32_t>();
        if (!isValidPlayerClass(playerClass))
            throw Serial::LoadError("unknown player class " + std::to_string(playerClass));
        mPlayerClass = static_cast<PlayerClass>(playerClass);
        commonInit();
        // Until this is set, onEquipChanged plays no sound, and save() asserts it. The equipment
        // restored during loading therefore stays silent.
        mPlayerInitialised = true;

        // The attack frame is not saved but follows from the sprites, which need
        // the level (town or not) that only the fix-ups link. Without it a loaded
        // hero would strike on another frame than the hero that was saved.
        loader.addFunctionToRunAtEnd([this] { updateSprites(); });
    }

    Player::~Player()
    {
        // Deregisters first, then clears the current-player slot if it still points here, so the
        // world keeps no dangling pointer.
        mWorld.deregisterPlayer(this);
        if (mWorld.getCurrentPlayer() == this)
            mWorld.addCurrentPlayer(nullptr);
    }

    void Player::commonInit()
    {
        // The speed is 1 / 0.4, which is 2.5.
        mMoveHandler.setSpeed(FixedPoint(1) / FixedPoint("0.4"));
        mName = "Player";
        mWorld.registerPlayer(this);
        // The callback captures `this`. Every equip change, including a cursor change, goes
        // through onEquipChanged.
        mInventory.setEquipChangedCallback([this](EquipTargetType place, const Item& removed, const Item& added)
                                           { onEquipChanged(place, removed, added); });
    }

    BaseStats Player::initialiseActorStats(const DiabloExe::CharacterStats& classStats)
    {
        BaseStats stats;
        stats.strength = clampedStat(classStats.mStrength);
        stats.magic = clampedStat(classStats.mMagic);
        stats.dexterity = clampedStat(classStats.mDexterity);
        stats.vitality = clampedStat(classStats.mVitality);
        return stats;
    }

    void Player::onEquipChanged(EquipTargetType place, const Item&, const Item& added)
    {
        // Bumping the counter is what invalidates the calculateStats cache after an equipment
        // change.
        mEquipChangeCount++;
        updateSprites();
        // Sounds play only for the current player and only when something was put in; removals are
        // silent.
        if (added.isEmpty() || !mPlayerInitialised || mWorld.getCurrentPlayer() != this)
            return;
        if (place == EquipTargetType::cursor)
            playSound("sfx/items/invgrab.wav");
        else
            playSound(added.getInvPlaceSoundPath());
    }

    void Player::save(KzSaveGame::GameSaver& saver) const
    {
        // Only a fully set-up player may be saved.
        release_assert(mPlayerInitialised);
        Serial::ScopedCategory<Serial::Saver> category("Player", saver);
        Actor::save(saver);
        // Read back by the loading constructor after Actor's data.
        saver.save(static_cast<int32_t>(mPlayerClass));
    }

    void Player::updateSprites()
    {
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        // Without a renderer no sprite is loaded and mMeleeAttackFrame keeps its last value.
        if (!renderer)
            return;

        std::string armour = armourCode(mInventory.getInv(EquipTargetType::body).getItem(0, 0));
        std::string weapon = weaponCode(mInventory.getInv(EquipTargetType::leftHand).getItem(0, 0),
                                        mInventory.getInv(EquipTargetType::rightHand).getItem(0, 0));
        auto set = [&](AnimState state, const std::string& weaponPart, const char* animation)
        {
            KzRender::KzSpriteGroup* group =
                renderer->loadImage(playerSpritePath(mPlayerClass, armour, weaponPart, animation));
            mAnimation.setAnimationSprites(state, group);
            return group;
        };

        set(AnimState::dead, "n", "dt");
        KzRender::KzSpriteGroup* attack = set(AnimState::attack, weapon, "at");
        set(AnimState::hit, weapon, "ht");
        set(AnimState::lightningSpell, weapon, "lm");
        set(AnimState::fireSpell, weapon, "fm");
        set(AnimState::otherSpell, weapon, "qm");
        set(AnimState::block, weapon, mInventory.isShieldEquipped() ? "bl" : "ht");
        // A player not yet linked to a level counts as outside town.
        bool inTown = getLevel() && getLevel()->isTown();
        set(AnimState::walk, weapon, inTown ? "wl" : "aw");
        set(AnimState::idle, weapon, inTown ? "st" : "as");

        // The melee strike lands on the attack animation's last frame; for example, 16 frames give
        // frame 15.
        mMeleeAttackFrame = attack->animLength - 1;
    }

    bool Player::canCriticalHit() const
    {
        return mPlayerClass == PlayerClass::warrior;
    }

    void Player::update(bool noclip)
    {
        Actor::update(noclip);

        if (mTarget.getType() != Target::Type::Actor)
            return;
        Actor* other = mTarget.get<Actor*>();
        // canTalkTo rejects a null target before its position is read.
        if (!canTalkTo(other) || !mMoveHandler.getCurrentPosition().isNear(other->mMoveHandler.getCurrentPosition()))
            return;

        // Only the current player's dialogue opens in the GUI, but any player's target is cleared
        // below, so the talk is not triggered again on the next update.
        if (mWorld.getCurrentPlayer() == this)
        {
            Engine::EngineMain* engine = Engine::EngineMain::get();
            if (KzGui::GuiManager* gui = engine ? engine->guiManager() : nullptr)
            {
                gui->closeAllPanels();
                gui->dialogManager().talk(other);
            }
        }
        mTarget.clear();
    }

    void Player::calculateStats(LiveActorStats& out, const ActorStats& stats) const
    {
        const GameLevel* level = getLevel();
        // The cache key is the base stats, the level pointer, the character level and the equip
        // change count. When none of them has changed, `out` is left as the last call filled it.
        if (stats.mBaseStats == mCachedBaseStats && level == mCachedLevel && stats.mLevel == mCachedCharacterLevel &&
            mEquipChangeCount == mCachedEquipChangeCount)
            return;
        mCachedBaseStats = stats.mBaseStats;
        mCachedLevel = level;
        mCachedCharacterLevel = stats.mLevel;
        mCachedEquipChangeCount = mEquipChangeCount;

        // Resetting first leaves fields a class does not set, such as a rogue's meleeToHitBonus,
        // at their defaults.
        out = LiveActorStats();

        ItemStats items;
        mInventory.calculateItemBonuses(items);
        const BaseStats& base = stats.mBaseStats;
        // The attributes shown include item bonuses. The formulas below take base values and item
        // bonuses apart so that item bonuses can be weighted on their own.
        out.strength = base.strength + items.strengthBonus;
        out.magic = base.magic + items.magicBonus;
        out.dexterity = base.dexterity + items.dexterityBonus;
        out.vitality = base.vitality + items.vitalityBonus;

        const FixedPoint level1 = stats.mLevel;
        const FixedPoint strength = base.strength;
        const FixedPoint magic = base.magic;
        const FixedPoint dexterity = base.dexterity;
        const FixedPoint vitality = base.vitality;
        const FixedPoint itemVitality = items.vitalityBonus;
        const FixedPoint itemMagic = items.magicBonus;
        const FixedPoint itemLife = items.lifeBonus;
        const FixedPoint itemMana = items.manaBonus;
        const FixedPoint oneAndAHalf("1.5");
        const bool shield = mInventory.isShieldEquipped();

        switch (mPlayerClass)
        {
            case PlayerClass::warrior:
                // For example, vitality 25, no item bonuses and level 1 give 50 + 2 + 18 = 70
                // life.
                out.maxLife = floorToInt(2 * vitality + 2 * itemVitality + 2 * level1 + itemLife + 18);
                out.maxMana = floorToInt(magic + itemMagic + level1 + itemMana - 1);
                // For example, strength 30 at level 10 gives 300 / 100 = 3.
                out.meleeDamageBonus = floorToInt(strength * level1 / 100);
                out.rangedDamageBonus = floorToInt(strength * level1 / 200);
                out.meleeToHitBonus = 20;
                out.rangedToHitBonus = 10;
                // Block chance uses dexterity with item bonuses and is zero without a shield.
                out.blockChance = shield ? out.dexterity + 30 : 0;
                break;
            case PlayerClass::rogue:
                // Rogues get half again of item vitality. For example, 3 item vitality adds 4.5,
                // and the sum is floored only once at the end.
                out.maxLife = floorToInt(vitality + oneAndAHalf * itemVitality + 2 * level1 + itemLife + 23);
                out.maxMana = floorToInt(magic + oneAndAHalf * itemMagic + 2 * level1 + itemMana + 5);
                out.meleeDamageBonus = floorToInt((strength + dexterity) * level1 / 100);
                out.rangedDamageBonus = floorToInt((strength + dexterity) * level1 / 100);
                out.rangedToHitBonus = 20;
                out.blockChance = shield ? out.dexterity + 20 : 0;
                break;
            case PlayerClass::sorceror:
                out.maxLife = floorToInt(vitality + itemVitality + level1 + itemLife + 9);
                out.maxMana = floorToInt(2 * magic + 2 * itemMagic + 2 * level1 + itemMana - 2);
                out.meleeDamageBonus = floorToInt(strength * level1 / 100);
                out.rangedDamageBonus = floorToInt(strength * level1 / 200);
                out.spellToHitBonus = 20;
                out.blockChance = shield ? out.dexterity + 10 : 0;
                break;
            default: invalid_enum(PlayerClass, mPlayerClass);
        }
        // Item penalties could push a maximum below zero, which the life and
        // mana counters refuse.
        out.maxLife = std::max(out.maxLife, 0);
        out.maxMana = std::max(out.maxMana, 0);

        ItemsInHands hands = mInventory.getItemsInHands();
        const Item* meleeWeapon = hands.meleeWeapon ? hands.meleeWeapon->item : nullptr;
        // Attack times are converted from seconds to world ticks.
        out.attackTime = World::getTicksInPeriod(attackSeconds(mPlayerClass, meleeWeapon, shield));
        // rangedAttackTime keeps its reset value when no ranged weapon is held.
        if (hands.rangedWeapon)
        {
            FixedPoint seconds = mPlayerClass == PlayerClass::sorceror ? FixedPoint("0.8") : FixedPoint("0.55");
            out.rangedAttackTime = World::getTicksInPeriod(seconds);
        }
        FixedPoint recovery = mPlayerClass == PlayerClass::warrior ? FixedPoint("0.7")
                              : mPlayerClass == PlayerClass::rogue ? FixedPoint("0.6")
                                                                   : FixedPoint("0.4");
        out.hitRecoveryTime = World::getTicksInPeriod(recovery);

        // For example, dexterity 20 gives 4 armour class before item bonuses.
        out.armorClass = floorToInt(FixedPoint(out.dexterity) / 5 + items.armorClassBonus);
        out.meleeToHit = floorToInt(50 + FixedPoint(out.dexterity) / 2 + items.toHitBonus);
        out.minHitChance = 5;
        out.maxHitChance = 95;
        out.rangedToHit = floorToInt(50 + FixedPoint(out.dexterity) + items.toHitBonus);
        out.spellToHit = floorToInt(50 + FixedPoint(out.magic));

        out.meleeDamageMin = items.meleeDamageBonusRange.x;
        out.meleeDamageMax = items.meleeDamageBonusRange.y;
        const Item& left = mInventory.getInv(EquipTargetType::leftHand).getItem(0, 0);
        const Item& right = mInventory.getInv(EquipTargetType::rightHand).getItem(0, 0);
        // With a weapon in either hand, both damage ranges come from the items. Bare-handed, melee
        // does 1 to 1, or 1 to 3 with a shield, and ranged damage keeps its reset values.
        if (holdsMeleeOrRangedWeapon(left) || holdsMeleeOrRangedWeapon(right))
        {
            out.rangedDamageMin = items.rangedDamageBonusRange.x;
            out.rangedDamageMax = items.rangedDamageBonusRange.y;
        }
        else
        {
            out.meleeDamageMin = 1;
            out.meleeDamageMax = shield ? 3 : 1;
        }

        out.hitRecoveryDamage = stats.mLevel;
    }

    bool Player::castSpell(SpellId spell, Vec2<int32_t> tile)
    {
        // Unknown spells are rejected before the stats are recalculated.
        if (spell == SpellId::none || !findSpell(spell))
            return false;
        // Refreshes the stats before handing the cast over to Actor::castSpell.
        mStats.recalculateStats();
        return Actor::castSpell(spell, tile);
    }

    void Player::doSpellEffect(SpellId spell, Vec2<int32_t> tile)
    {
        const DiabloExe::SpellData* data = findSpell(spell);
        // The spell's castability is checked before any mana is taken.
        if (!data || !isSpellCastable(spell))
            return;
        mStats.recalculateStats();
        // The mana cost is taken by adding its negative.
        mStats.mMana.add(-data->mManaCost);
        Actor::doSpellEffect(spell, tile);
    }

    void Player::onEnemyKilled(Actor* enemy)
    {
        if (enemy)
            addExperience(*enemy);
    }

    DamageType Player::getMeleeDamageType() const
    {
        const Item& left = mInventory.getInv(EquipTargetType::leftHand).getItem(0, 0);
        const Item& right = mInventory.getInv(EquipTargetType::rightHand).getItem(0, 0);
        // The first listed type found in either hand wins. For example, a mace with a sword counts
        // as a mace, and a sword with a shield counts as a sword.
        const std::pair<ItemType, DamageType> kinds[] = {{ItemType::mace, DamageType::mace},
                                                         {ItemType::sword, DamageType::sword},
                                                         {ItemType::axe, DamageType::axe},
                                                         {ItemType::bow, DamageType::bow},
                                                         {ItemType::staff, DamageType::staff}};
        for (const auto& [itemType, damageType] : kinds)
        {
            if (left.getType() == itemType || right.getType() == itemType)
                return damageType;
        }
        return DamageType::none;
    }

    void Player::addExperience(Actor& killed)
    {
        // For example, a level 12 kill at level 10 gives a difference of 0.2, so 200 experience
        // becomes 240. A kill 15 levels lower gives a factor of -0.5 and is clamped to 0 below.
        FixedPoint levelDifference = FixedPoint(killed.mStats.mLevel - mStats.mLevel) / 10;
        int64_t gained = (FixedPoint(killed.getOnKilledExperience()) * (1 + levelDifference)).round();
        gained = std::max<int64_t>(gained, 0);
        mStats.mExperience =
            static_cast<int32_t>(std::min<int64_t>(int64_t(mStats.mExperience) + gained, maxExperience));

        // The level only ever rises here and may jump several levels at once; each rise fully
        // heals the player and restores mana.
        int32_t level = mStats.experiencePointsToLevel(static_cast<uint32_t>(mStats.mExperience));
        if (level > mStats.mLevel)
        {
            mStats.mLevel = level;
            heal();
            restoreMana();
        }
    }

    void Player::levelUp(int32_t level)
    {
        // Sets the level directly; the experience total is left unchanged.
        mStats.mLevel = level;
        heal();
        restoreMana();
    }

    bool Player::dropItem(const Vec2<int32_t>& tile)
    {
        GameLevel* level = getLevel();
        // The item is copied because the cursor is emptied once the drop succeeds.
        const Item item = mInventory.getCursorHeld();
        if (!level || item.isEmpty())
            return false;

        const Vec2<int32_t>& own = mMoveHandler.getCurrentPosition().current();
        // Dropping on the player's own tile gives no facing.
        Misc::Direction facing(Misc::Direction8::none);
        if (tile != own)
        {
            Vec2<int32_t> offset = tile - own;
            facing = Vec2<FixedPoint>(FixedPoint(offset.x), FixedPoint(offset.y)).getDirection();
        }
        if (!level->dropItemClosestEmptyTile(item, *this, own, facing))
            return false;
        mInventory.setCursorHeld(Item());
        return true;
    }

    bool Player::canTalkTo(const Actor* actor) const
    {
        // A target can be talked to when it is another actor with talk data that is not an enemy.
        return actor && actor != this && !actor->mTalkData.empty() && !isEnemy(actor);
    }

    SpellId Player::defaultSkill() const
    {
        switch (mPlayerClass)
        {
            case PlayerClass::warrior: return SpellId(26);
            case PlayerClass::rogue: return SpellId(28);
            case PlayerClass::sorceror: return SpellId(27);
        }
        invalid_enum(PlayerClass, mPlayerClass);
    }
}
