#pragma once

#include <map>
#include <string>
#include <vector>

// What sets the eight town NPC dialogs apart: which texts they show, what
// their options do and which sound belongs to each piece of gossip. The
// dialogs share one drawing and one set of actions; only these rows differ.

namespace KzGui
{
    enum class TownDialogKind
    {
        adria,
        cain,
        farnham,
        gillian,
        griswold,
        ogden,
        pepin,
        wirt,
    };

    /// What an option of a town NPC dialog does and how its lines look.
    enum class TownOptionShape
    {
        /// The "introduction" text, not selectable, and an empty line; does nothing.
        introduction,
        /// The three "introduction1" to "introduction3" texts, selectable, and an
        /// empty line; does nothing.
        threeLineIntroduction,
        /// The "talk" text in blue; opens the NPC's gossip.
        talk,
        /// Opens the smith's list of basic items.
        buyBasic,
        /// Opens the list of the player's items that this NPC takes.
        sell,
        /// Closes the dialog.
        quit,
        /// A white line that does nothing yet.
        inert,
    };

    struct TownOption
    {
        TownOptionShape shape;
        /// The menu-text key; empty for the two introduction shapes.
        std::string key;
    };

    /// One row of the town dialogs: keys of the NPC's menu texts, in display
    /// order, and sound paths of the archive. Constant; any thread may read it.
    struct TownDialogRow
    {
        /// The NPC id that selects this dialog.
        std::string npcId;
        std::string greeting;
        std::vector<std::string> headerKeys;
        std::vector<TownOption> options;
        /// Gossip key to the sound written into the NPC's entry of that key.
        std::map<std::string, std::string> gossipSounds;
    };

    const TownDialogRow& townDialogRow(TownDialogKind kind);
    /// The dialog a town NPC opens, found by its NPC id; false for any other id.
    bool townDialogKindOf(const std::string& npcId, TownDialogKind& kind);
}
