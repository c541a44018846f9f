/*
 * Runs an actor's stack of states and writes it to and reads it from a save. update asks the top
 * state for a change, then exits that state, pops or pushes, and enters whatever ends up on top,
 * so one state's onExit always comes before the next state's onEnter. save writes the stack bottom
 * first, as a type id followed by the body. load rebuilds the stack in that order through the
 * world's object id mapper, so it needs GameLoader::currentlyLoadingWorld to be set. The owning
 * actor is passed by reference to every state call and is never owned.
 */
#include <apps/ombrevel/kzworld/statemachine.h>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/actorstates.h>
#include <apps/ombrevel/kzworld/world.h>

namespace KzWorld
{
    StateMachine::StateMachine(Actor* owner, std::unique_ptr<AbstractState> initial) : mOwner(owner)
    {
        if (initial)
            mStateStack.push_back(std::move(initial));
    }

    StateMachine::~StateMachine() = default;

    AbstractState* StateMachine::getCurrentState() const
    {
        return mStateStack.empty() ? nullptr : mStateStack.back().get();
    }

    void StateMachine::update(bool noclip)
    {
        if (mStateStack.empty())
            return;

        // A state may pop itself; if it is the only state, the stack ends empty, no onEnter
        // follows, and later updates return at once.
        std::optional<StateChange> change = mStateStack.back()->update(*mOwner, noclip);
        if (!change)
            return;

        mStateStack.back()->onExit(*mOwner);
        if (change->op == StateOperation::pop)
            mStateStack.pop_back();
        else
            mStateStack.push_back(std::move(change->nextState));

        if (!mStateStack.empty())
            mStateStack.back()->onEnter(*mOwner);
    }

    void StateMachine::save(KzSaveGame::GameSaver& saver) const
    {
        saver.save(uint32_t(mStateStack.size()));
        for (const auto& state : mStateStack)
        {
            saver.save(state->getTypeId());
            state->save(saver);
        }
    }

    void StateMachine::load(KzSaveGame::GameLoader& loader)
    {
        World* world = loader.currentlyLoadingWorld;
        if (!world)
            throw Serial::LoadError("a state machine is loaded inside a world");

        // State by state: a forged count runs out of stream, never of memory.
        uint32_t count = loader.load<uint32_t>();
        // Loaded states are appended to whatever the stack already holds, so with a state already
        // present the first id read must not be the base state.
        for (uint32_t i = 0; i < count; i++)
        {
            std::string typeId = loader.load<std::string>();
            // The base state is the bottom of every stack and only there: an
            // attack without it would pop and leave the actor doing nothing.
            bool bottom = mStateStack.empty();
            if (bottom != (typeId == ActorState::BaseState::typeId))
                throw Serial::LoadError("the base state is the bottom state and only there");
            mStateStack.push_back(world->getObjectIdMapper().construct<AbstractState>(typeId, loader));
        }
        if (mStateStack.empty())
            throw Serial::LoadError("a state machine holds its base state");
    }
}
