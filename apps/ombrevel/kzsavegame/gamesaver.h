#pragma once

#include <components/serial/loader.h>

namespace KzSaveGame
{
    /// The saver every world object writes itself to. It adds nothing to
    /// Serial::Saver, whose constructor already puts the format version first;
    /// its own type marks a whole-world save in signatures. Lives for one save on
    /// the caller's stack over a stream the caller owns; game thread only.
    class GameSaver : public Serial::Saver
    {
    public:
        using Serial::Saver::Saver;
    };
}
