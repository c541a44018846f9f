#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzWorld
{
    class Actor;
    class AbstractState;

    enum class StateOperation : int32_t
    {
        pop = 0,
        push = 1,
    };

    /// What a state asks of its machine after an update.
    struct StateChange
    {
        StateOperation op = StateOperation::pop;
        /// The state to push; null for a pop.
        std::unique_ptr<AbstractState> nextState;
    };

    /// One thing an actor can be doing. Owned by its actor's state machine;
    /// saved by type id and rebuilt by the world's type registry. Game thread only.
    class AbstractState
    {
    public:
        /// The body; the machine writes the type id before it.
        virtual void save(KzSaveGame::GameSaver& saver) const = 0;
        virtual const std::string& getTypeId() const = 0;
        virtual ~AbstractState() = default;
        virtual std::optional<StateChange> update(Actor& actor, bool noclip) = 0;
        virtual void onEnter(Actor&) {}
        virtual void onExit(Actor&) {}
    };

    /// What an actor is doing: a stack of states whose top runs, the actor's base
    /// state at the bottom and at most an attack on top of it. Owned by its
    /// actor, which owns it back through a pointer; owns its states. Game
    /// thread only.
    class StateMachine
    {
    public:
        /// `initial`, when given, is the only state; its onEnter is not called.
        StateMachine(Actor* owner, std::unique_ptr<AbstractState> initial);
        StateMachine(const StateMachine&) = delete;
        StateMachine& operator=(const StateMachine&) = delete;
        ~StateMachine();

        /// Runs the top state; applies the change it asks for (exit the top, pop
        /// or push, enter the new top).
        void update(bool noclip);

        /// The number of states, then each state's type id and body, bottom first.
        void save(KzSaveGame::GameSaver& saver) const;
        /// Reads states onto the stack (without entering them). The bottom must
        /// be the base state and no other may be: anything else is a failed load
        /// (Serial::LoadError).
        void load(KzSaveGame::GameLoader& loader);

        /// Null when the stack is empty.
        AbstractState* getCurrentState() const;
        size_t size() const { return mStateStack.size(); }

    private:
        /// Bottom first.
        std::vector<std::unique_ptr<AbstractState>> mStateStack;
        Actor* mOwner;
    };
}
