#pragma once

#include <functional>
#include <string>
#include <vector>

#include <apps/ombrevel/kzworld/guiservices.h>

namespace KzWorld
{
    class Player;
}

namespace KzGui
{
    /// One text field of the character panel: centred in (x, y, width, the
    /// small font's height) of the panel's window.
    struct CharacterField
    {
        float x = 0;
        float y = 0;
        float width = 0;
        std::string text;
        TextColor color = TextColor::white;

        bool operator==(const CharacterField&) const = default;
    };

    /// The character panel's fields for the player, in drawing order. Reads
    /// (and so refreshes) the player's statistics; game thread.
    std::vector<CharacterField> characterFields(const KzWorld::Player& player);

    /// Called with every field the character panel draws, as it draws it;
    /// tests install one to read the panel, the program none. Game thread.
    using CharacterFieldRecorder = std::function<void(const CharacterField&)>;
    void setCharacterFieldRecorder(CharacterFieldRecorder recorder);
    const CharacterFieldRecorder& characterFieldRecorder();
}
