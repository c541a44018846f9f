/*
 * Keeps the items lying on a level's floor in a map keyed by tile, each entry owning its item and
 * the short drop animation that flips it onto the ground. Items come in by a drop, which checks
 * passability and a free tile, or by a return, which checks only a free tile; both go through
 * place. They leave by takeItemAt, falling or not, while getItemAt shows only items whose
 * animation has reached its last frame. update advances every animation once per tick, and save
 * and load write and read the count followed by each key and its placed item, in tile order.
 */
#include <apps/ombrevel/kzworld/itemmap.h>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/world.h>

namespace KzWorld
{
    // Reads the position in the form Vec2 writes it, so this and save must stay paired.
    Tile::Tile(KzSaveGame::GameLoader& loader) : pos(loader) {}

    void Tile::save(KzSaveGame::GameSaver& saver) const
    {
        pos.save(saver);
    }

    // The tile copy kept here must equal the map key; the loading constructor of ItemMap rejects a
    // save where they differ.
    PlacedItemData::PlacedItemData(Item item, const Tile& tile) : mItem(std::move(item)), mTile(tile)
    {
        mAnimation.playAnimation(mItem.getFlipSpriteGroup(), World::getTicksInPeriod(FixedPoint("0.05")),
                                 KzRender::AnimationPlayer::AnimationType::FreezeAtEnd, 0);
    }

    PlacedItemData::PlacedItemData(KzSaveGame::GameLoader& loader)
    {
        // The read order (item, animation, tile) must match the write order in save.
        mItem.load(loader);
        mAnimation = KzRender::AnimationPlayer(loader);
        mTile = Tile(loader);
    }

    void PlacedItemData::save(KzSaveGame::GameSaver& saver) const
    {
        mItem.save(saver);
        mAnimation.save(saver);
        mTile.save(saver);
    }

    std::pair<KzRender::KzSpriteGroup*, int32_t> PlacedItemData::getSpriteFrame() const
    {
        return mAnimation.getCurrentFrame();
    }

    // Compared against the group's length rather than stored as a flag, so a loaded item lies or
    // falls exactly as its saved animation says.
    bool PlacedItemData::onGround() const
    {
        auto [group, frame] = mAnimation.getCurrentFrame();
        if (!group)
            return true;
        // A group without frames shows frame 0 and has nothing left to fall.
        return frame >= group->animLength - 1;
    }

    // Width and height are copied once so that insideLevel needs no call on the level while
    // loading.
    ItemMap::ItemMap(const GameLevel* level) : mWidth(level->width()), mHeight(level->height()), mLevel(level) {}

    ItemMap::ItemMap(KzSaveGame::GameLoader& loader, const GameLevel* level) : ItemMap(level)
    {
        // Entry by entry: a forged count runs out of stream, never of memory.
        uint32_t count = loader.load<uint32_t>();
        for (uint32_t i = 0; i < count; i++)
        {
            Tile key(loader);
            PlacedItemData placed(loader);
            // A key is accepted when 0 <= x < width and 0 <= y < height; for example, on a 40 by
            // 40 level the tile (40, 3) fails.
            if (!insideLevel(key))
                throw Serial::LoadError("floor item tile inside the level");
            // Drawing places the item by its own tile and lookups by the key.
            if (!(placed.getTile() == key))
                throw Serial::LoadError("floor item key equals its item's tile");
            // A repeated tile keeps the first item; the second is freed here.
            mItems.try_emplace(key, std::move(placed));
        }
    }

    void ItemMap::save(KzSaveGame::GameSaver& saver) const
    {
        saver.save(uint32_t(mItems.size()));
        for (const auto& [tile, placed] : mItems)
        {
            tile.save(saver);
            placed.save(saver);
        }
    }

    // Used only by the loading constructor; dropItem and returnItem rely on the caller's tile.
    bool ItemMap::insideLevel(const Tile& tile) const
    {
        return tile.pos.x >= 0 && tile.pos.x < mWidth && tile.pos.y >= 0 && tile.pos.y < mHeight;
    }

    // std::map::emplace keeps an existing entry, so callers check the tile is free first; the
    // sound plays before the item is stored.
    void ItemMap::place(Item&& item, const Tile& tile)
    {
        if (Engine::ThreadManager* threads = Engine::ThreadManager::get())
            threads->playSound(item.getFlipSoundPath());
        mItems.emplace(tile, PlacedItemData(std::move(item), tile));
    }

    bool ItemMap::dropItem(Item&& item, const Actor& actor, const Tile& tile)
    {
        // Passability is tested before occupancy, so a blocked tile refuses the item even when it
        // holds nothing.
        if (!mLevel->isPassable(tile.pos, &actor))
            return false;
        // count sees falling items too, so a second drop on a tile whose item is still flipping
        // fails.
        if (mItems.count(tile))
            return false;
        place(std::move(item), tile);
        return true;
    }

    bool ItemMap::returnItem(Item&& item, const Tile& tile)
    {
        if (mItems.count(tile))
            return false;
        place(std::move(item), tile);
        return true;
    }

    PlacedItemData* ItemMap::getItemAt(const Tile& tile)
    {
        auto it = mItems.find(tile);
        // A falling item stays hidden from lookups until its drop animation shows its last frame.
        if (it == mItems.end() || !it->second.onGround())
            return nullptr;
        return &it->second;
    }

    const PlacedItemData* ItemMap::getItemAt(const Tile& tile) const
    {
        auto it = mItems.find(tile);
        if (it == mItems.end() || !it->second.onGround())
            return nullptr;
        return &it->second;
    }

    std::optional<Item> ItemMap::takeItemAt(const Tile& tile)
    {
        auto it = mItems.find(tile);
        if (it == mItems.end())
            return std::nullopt;
        // The item is moved out before the entry is erased, so the emptied PlacedItemData is
        // destroyed with the erase.
        Item item = it->second.takeItem();
        mItems.erase(it);
        return item;
    }

    void ItemMap::update()
    {
        for (auto& [tile, placed] : mItems)
            placed.update();
    }
}
