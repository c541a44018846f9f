/*
 * Runs one level: it owns the map, the actor list and the floor item map, and keeps two flat
 * per-tile arrays indexed x + y * width. The pillar array mirrors the map's passability; it is
 * filled whole at construction and per door cell after activateDoor. The actor grid, with a side
 * map for tiles outside the level, follows insertActor, removeActor and the actorMap calls, and
 * actorMapRefresh rebuilds it after a load. isPassable combines the two arrays and serves
 * getFreeSpotNear and the drop helpers. save and the loading constructor share one field order.
 */
#include <apps/ombrevel/kzworld/gamelevel.h>

#include <algorithm>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/missile/missile.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/misc/assert.h>

namespace KzWorld
{
    namespace
    {
        // Outline colours that fillRenderState gives the hovered actor, chosen by whether the
        // displayed actor counts it as an enemy, and the hovered floor item.
        constexpr Cel::Colour enemyHoverColour(164, 46, 46, true);
        constexpr Cel::Colour friendHoverColour(180, 110, 110, true);
        constexpr Cel::Colour itemHoverColour(185, 170, 119, true);
    }

    // Both per-tile arrays get width * height entries, multiplied in size_t so that a large map
    // cannot overflow int32; e.g. a 96 x 96 map gives 9216 entries, all read once from the map.
    GameLevel::GameLevel(World& world, Level::Level level, size_t levelIndex)
        : mWorld(&world), mLevel(std::move(level)), mLevelIndex(int32_t(levelIndex)),
          mActorGrid(size_t(mLevel.width()) * size_t(mLevel.height()), nullptr), mPassablePillars(mActorGrid.size()),
          mItemMap(std::make_unique<ItemMap>(this))
    {
        refreshPassablePillars({0, 0}, {width() - 1, height() - 1});
    }

    // Reads fields in the order save() writes them: map, index, item map, actor count, then each
    // actor's type id and body. The map comes first because the arrays' sizes depend on it.
    GameLevel::GameLevel(World& world, KzSaveGame::GameLoader& loader)
        : mWorld(&world), mLevel(loader), mActorGrid(size_t(mLevel.width()) * size_t(mLevel.height()), nullptr),
          mPassablePillars(mActorGrid.size())
    {
        refreshPassablePillars({0, 0}, {width() - 1, height() - 1});
        mLevelIndex = loader.load<int32_t>();
        if (mLevelIndex < 0)
            throw Serial::LoadError("level index >= 0");
        mItemMap = std::make_unique<ItemMap>(loader, this);

        // Marks this level as the one being loaded for exactly the span of the actor reads; the
        // assert requires that no other level's load is in progress, and the catch below clears
        // the mark before rethrowing.
        release_assert(loader.currentlyLoadingLevel == nullptr);
        loader.currentlyLoadingLevel = this;
        // Actor by actor: a forged count runs out of stream, never of memory.
        try
        {
            uint32_t count = loader.load<uint32_t>();
            for (uint32_t i = 0; i < count; i++)
            {
                std::string typeId = loader.load<std::string>();
                // Each actor is constructed from its type id and the loader through the world's
                // object id mapper, then appended in stream order.
                mActors.push_back(mWorld->getObjectIdMapper().construct<Actor>(typeId, loader));
            }
        }
        catch (...)
        {
            loader.currentlyLoadingLevel = nullptr;
            throw;
        }
        release_assert(loader.currentlyLoadingLevel == this);
        loader.currentlyLoadingLevel = nullptr;

        // The actors have no level until the fix-ups run, so life is judged by
        // what they hold: a refresh of a monster's statistics needs its level.
        actorMapRefresh();
    }

    // Members are destroyed in reverse order of declaration, which would delete the item map
    // before the actors; the explicit resets delete every actor first.
    GameLevel::~GameLevel()
    {
        // In list order, then the floor items.
        for (auto& actor : mActors)
            actor.reset();
        mActors.clear();
        mItemMap.reset();
    }

    // Writes in the order the loading constructor reads, so changing either side alone breaks
    // every save.
    void GameLevel::save(KzSaveGame::GameSaver& saver) const
    {
        Serial::ScopedCategory<KzSaveGame::GameSaver> category("GameLevel", saver);
        mLevel.save(saver);
        saver.save(mLevelIndex);
        mItemMap->save(saver);
        saver.save(uint32_t(mActors.size()));
        for (const auto& actor : mActors)
        {
            saver.save(actor->getTypeId());
            actor->save(saver);
        }
    }

    bool GameLevel::isPassable(const Vec2<int32_t>& tile, const Actor* actor) const
    {
        if (actor && actor->mNoclip)
            return true;
        const int32_t levelWidth = mLevel.width();
        if (tile.x < 0 || tile.x >= levelWidth || tile.y < 0 || tile.y >= mLevel.height())
            return false;
        // Row-major index; e.g. tile (5, 2) on a 96-wide level is 5 + 2 * 96 = 197. The bounds
        // test above keeps it inside both arrays.
        size_t index = size_t(tile.x) + size_t(tile.y) * size_t(levelWidth);
        if (!mPassablePillars[index])
            return false;
        Actor* standing = mActorGrid[index];
        // The asking actor does not block itself, so a tile it stands on or steps into still
        // counts as passable for it.
        return !standing || standing == actor;
    }

    void GameLevel::refreshPassablePillars(const Vec2<int32_t>& first, const Vec2<int32_t>& last)
    {
        // Clamps both ranges to the level, so callers may pass corners outside it; when first lies
        // beyond last, nothing changes.
        for (int32_t y = std::max(first.y, 0); y <= std::min(last.y, height() - 1); y++)
        {
            for (int32_t x = std::max(first.x, 0); x <= std::min(last.x, width() - 1); x++)
            {
                mPassablePillars[size_t(x) + size_t(y) * size_t(width())] = mLevel.get(Vec2<int32_t>(x, y)).passable();
            }
        }
    }

    bool GameLevel::activateDoor(const Vec2<int32_t>& tile)
    {
        // An actor registered on the tile blocks the door before the map is asked, so the map's
        // door state stays as it was.
        if (getActorAt(tile))
            return false;
        if (!mLevel.activateDoor(tile))
            return false;
        // A door is one cell of the map, 2 x 2 tiles; only a tile inside the
        // map opens one, so the cell's corner is the tile with its low bits
        // cleared.
        Vec2<int32_t> corner(tile.x & ~1, tile.y & ~1);
        // E.g. tile (7, 5) gives corner (6, 4), and tiles (6, 4) through (7, 5) are read again.
        refreshPassablePillars(corner, corner + Vec2<int32_t>(1, 1));
        return true;
    }

    void GameLevel::update(bool noclip)
    {
        // An actor's update never adds actors to this list nor takes them out.
        for (size_t i = 0; i < mActors.size(); i++)
            mActors[i]->update(noclip);
        mItemMap->update();
    }

    void GameLevel::insertActor(Actor* actor)
    {
        auto it = std::find_if(mActors.begin(), mActors.end(), [&](const auto& held) { return held.get() == actor; });
        if (it == mActors.end())
            mActors.emplace_back(actor);
        // A dead actor is adopted into the list but not registered, so it blocks no tile.
        if (actor->hasStoredLife())
            actorMapInsert(actor);
    }

    void GameLevel::removeActor(Actor* actor)
    {
        auto it = std::find_if(mActors.begin(), mActors.end(), [&](const auto& held) { return held.get() == actor; });
        if (it == mActors.end())
            return;
        // Ownership passes to whoever moves the actor on (see Actor::teleport).
        static_cast<void>(it->release());
        mActors.erase(it);
        const Position& position = actor->mMoveHandler.getCurrentPosition();
        actorMapRemove(actor, position.current());
        actorMapRemove(actor, position.next());
    }

    void GameLevel::actorMapInsert(Actor* actor)
    {
        const Position& position = actor->mMoveHandler.getCurrentPosition();
        // A moving actor holds two tiles at once, so no other actor can step into the tile it is
        // entering.
        setActorEntry(position.current(), actor);
        if (position.isMoving())
            setActorEntry(position.next(), actor);
    }

    void GameLevel::actorMapRemove(const Actor*, const Vec2<int32_t>& tile)
    {
        setActorEntry(tile, nullptr);
    }

    void GameLevel::actorMapClear()
    {
        std::fill(mActorGrid.begin(), mActorGrid.end(), nullptr);
        mActorsOutside.clear();
    }

    Actor* GameLevel::actorEntry(const Vec2<int32_t>& tile) const
    {
        if (tile.x >= 0 && tile.y >= 0 && tile.x < width() && tile.y < height())
            return mActorGrid[size_t(tile.x) + size_t(tile.y) * size_t(width())];
        auto it = mActorsOutside.find(tile);
        return it == mActorsOutside.end() ? nullptr : it->second;
    }

    void GameLevel::setActorEntry(const Vec2<int32_t>& tile, Actor* actor)
    {
        // Outside the level a null entry is erased rather than stored, so the side map holds only
        // actors and does not grow with cleared tiles.
        if (tile.x >= 0 && tile.y >= 0 && tile.x < width() && tile.y < height())
            mActorGrid[size_t(tile.x) + size_t(tile.y) * size_t(width())] = actor;
        else if (actor)
            mActorsOutside[tile] = actor;
        else
            mActorsOutside.erase(tile);
    }

    void GameLevel::actorMapRefresh()
    {
        actorMapClear();
        for (const auto& actor : mActors)
        {
            // A dead actor whose death is not yet handled still occupies its tile. When two actors
            // share a tile, the later one in the list overwrites the earlier.
            if (actor->hasStoredLife() || !actor->isDeadHandled())
                actorMapInsert(actor.get());
        }
    }

    Actor* GameLevel::getActorAt(const Vec2<int32_t>& tile) const
    {
        return actorEntry(tile);
    }

    Actor* GameLevel::getActorById(int32_t id) const
    {
        for (const auto& actor : mActors)
        {
            if (actor->getId() == id)
                return actor.get();
        }
        return nullptr;
    }

    void GameLevel::getActors(std::vector<Actor*>& actors) const
    {
        for (const auto& actor : mActors)
            actors.push_back(actor.get());
    }

    Vec2<int32_t> GameLevel::getFreeSpotNear(const Vec2<int32_t>& start, int32_t radius) const
    {
        const Vec2<int32_t> none = Vec2<int32_t>::invalid();
        // Coordinates and sizes are widened to int64, so ring bounds such as sx - (w - 1) or sx +
        // k cannot overflow for a start near the int32 limits.
        const int64_t w = width();
        const int64_t h = height();
        if (radius < 0 || w <= 0 || h <= 0)
            return none;

        // The spiral visits rings of growing Chebyshev distance k from the start,
        // each from (k, -(k - 1)) up to (k, k), left to (-k, k), up to (-k, -k)
        // and right to (k, -k). Only the part of each ring inside the level can
        // hold a free tile, so only that part is visited, in the ring's order;
        // and once a ring holds the whole level the search is over.
        const int64_t sx = start.x;
        const int64_t sy = start.y;
        // The first ring that reaches the level: zero when the start is inside it, else its
        // distance to the nearest edge. E.g. start (-3, 2) on a 10 x 10 level gives max(0, 3, -12,
        // -2, -7) = 3.
        const int64_t firstRing = std::max({int64_t(0), -sx, sx - (w - 1), -sy, sy - (h - 1)});
        // The ring at the farthest edge already covers the whole level, capped by the radius; the
        // same start gives max(-3, 12, 2, 7) = 12.
        const int64_t lastRing = std::min<int64_t>(std::max({sx, (w - 1) - sx, sy, (h - 1) - sy}), radius);

        auto freeAt = [&](int64_t x, int64_t y) { return isPassable(Vec2<int32_t>(int32_t(x), int32_t(y)), nullptr); };
        auto found = [](int64_t x, int64_t y) { return Vec2<int32_t>(int32_t(x), int32_t(y)); };
        auto inX = [&](int64_t x) { return x >= 0 && x < w; };
        auto inY = [&](int64_t y) { return y >= 0 && y < h; };

        for (int64_t k = firstRing; k <= lastRing; k++)
        {
            if (k == 0)
            {
                if (freeAt(sx, sy))
                    return found(sx, sy);
                continue;
            }

            // Right side, going up in y.
            if (inX(sx + k))
            {
                // Each side is clamped to the level and skipped when its line lies outside it;
                // e.g. at k = 3 from start (-3, 2), the right side is x = 0 with y running from 0
                // to 5.
                for (int64_t y = std::max(sy - (k - 1), int64_t(0)); y <= std::min(sy + k, h - 1); y++)
                    if (freeAt(sx + k, y))
                        return found(sx + k, y);
            }
            // Bottom side, going down in x.
            if (inY(sy + k))
            {
                // Each corner belongs to one side: (k, k) to the right, (-k, k) here, (-k, -k) to
                // the left and (k, -k) to the top, so no tile is tried twice.
                for (int64_t x = std::min(sx + k - 1, w - 1); x >= std::max(sx - k, int64_t(0)); x--)
                    if (freeAt(x, sy + k))
                        return found(x, sy + k);
            }
            // Left side, going down in y.
            if (inX(sx - k))
            {
                for (int64_t y = std::min(sy + k - 1, h - 1); y >= std::max(sy - k, int64_t(0)); y--)
                    if (freeAt(sx - k, y))
                        return found(sx - k, y);
            }
            // Top side, going up in x.
            if (inY(sy - k))
            {
                for (int64_t x = std::max(sx - k + 1, int64_t(0)); x <= std::min(sx + k, w - 1); x++)
                    if (freeAt(x, sy - k))
                        return found(x, sy - k);
            }
        }
        return none;
    }

    bool GameLevel::dropItem(Item&& item, const Actor& actor, const Tile& tile)
    {
        return mItemMap->dropItem(std::move(item), actor, tile);
    }

    bool GameLevel::tryDrop(const Item& item, const Actor& actor, const Vec2<int32_t>& tile)
    {
        // A tile is usable when the dropping actor could stand there (it does not block itself)
        // and no item lies on it yet.
        if (!isPassable(tile, &actor) || mItemMap->getItemAt(tile))
            return false;
        Item copy = item;
        return mItemMap->dropItem(std::move(copy), actor, Tile(tile));
    }

    bool GameLevel::dropItemClosestEmptyTile(const Item& item, const Actor& actor, const Vec2<int32_t>& tile,
                                             Misc::Direction direction)
    {
        if (direction.isNone())
        {
            if (tryDrop(item, actor, tile))
                return true;
            direction = Misc::Direction(Misc::Direction8::south);
        }

        for (int32_t turn : {0, -45, 45})
        {
            Misc::Direction turned = direction;
            turned.adjust(FixedPoint(turn));
            if (tryDrop(item, actor, Misc::getNextPosByDir(tile, turned)))
                return true;
        }

        return tryDrop(item, actor, tile);
    }

    void GameLevel::fillRenderState(KzRender::RenderState* state, const Actor* displayedActor, const HoverStatus& hover)
    {
        state->objects.clear();
        state->items.clear();

        for (const auto& actor : mActors)
        {
            auto [group, frame] = actor->mAnimation.getCurrentRealFrame();
            if (!group)
                continue;
            const Position& position = actor->mMoveHandler.getCurrentPosition();
            // Creature sprites hold one run of frames per facing.
            Misc::Direction8 facing = position.getDirection().getDirection8();
            // Index = frame within the facing + animLength per facing; e.g. facing value 3,
            // animLength 8 and frame 2 give 26. With no facing, the first run is used.
            int32_t block = facing == Misc::Direction8::none ? 0 : int32_t(facing);
            KzRender::ObjectToRender object{group, frame + group->animLength * block, position, std::nullopt};
            // Only the actor whose id matches the hover record is outlined, and with no displayed
            // actor it always gets the friend colour.
            if (actor->getId() == hover.mHoveredActorId)
            {
                bool enemy = displayedActor && displayedActor->isEnemy(actor.get());
                object.hoverColour = enemy ? enemyHoverColour : friendHoverColour;
            }
            state->objects.push_back(object);
        }

        for (const auto& actor : mActors)
        {
            for (const auto& missile : actor->getMissiles())
            {
                if (missile->getLevel() != this)
                    continue;
                for (const auto& graphic : missile->getGraphics())
                {
                    auto [group, frame] = graphic->getCurrentFrame();
                    if (group)
                        state->objects.push_back(
                            KzRender::ObjectToRender{group, frame, graphic->mCurPos, std::nullopt});
                }
            }
        }

        for (const auto& [tile, placed] : mItemMap->getItems())
        {
            auto [group, frame] = placed.getSpriteFrame();
            KzRender::ObjectToRender object{group, frame, Position(tile.pos, Misc::Direction(Misc::Direction8::south)),
                                            std::nullopt};
            if (tile.pos == hover.mHoveredItemTile)
                object.hoverColour = itemHoverColour;
            state->items.push_back(object);
        }
    }
}
