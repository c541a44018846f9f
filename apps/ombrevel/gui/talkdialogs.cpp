/*
 * Drives talking with an NPC. TalkDialog offers a Gossip option that picks an entry with the
 * dialog manager's random generator, pushes a TalkDialoguePopup with it and plays its sound.
 * TalkDialog looks its NPC up by id on every call and closes once the NPC is gone. The popup draws
 * the gossip text in an image window and scrolls it by one unit each time getTicksInPeriod(0.1)
 * world ticks have passed, with the last step tick kept by the dialog manager.
 */
#include <apps/ombrevel/gui/talkdialogs.h>

#include <apps/ombrevel/gui/dialogrules.h>
#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/kzrender/fonts.h>
#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/fixedpoint/fixedpoint.h>

#include <imgui_internal.h>

#include <memory>
#include <utility>

namespace KzGui
{
    // Null both when there is no world and when the world has no actor with that id, so callers
    // need only one check.
    KzWorld::Actor* actorById(GuiManagerImpl& guiManager, int32_t actorId)
    {
        KzWorld::World* world = guiManager.engine().world();
        return world ? world->getActorById(actorId) : nullptr;
    }

    // npc must not be null; only its id is kept, never the pointer.
    TalkDialog::TalkDialog(GuiManagerImpl& guiManager, const KzWorld::Actor* npc)
        : CharacterDialoguePopup(guiManager, false, ""), mActorId(npc->getId())
    {
    }

    CharacterDialoguePopup::UpdateResult TalkDialog::update()
    {
        // The NPC went with the world it lived in.
        if (!actorById(mGuiManager, mActorId))
            return UpdateResult::PopDialog;
        return CharacterDialoguePopup::update();
    }

    CharacterDialoguePopup::DialogData TalkDialog::getDialogData()
    {
        DialogData data;
        const KzWorld::Actor* npc = actorById(mGuiManager, mActorId);
        // With the NPC gone the data is empty: no header and no options.
        if (!npc)
            return data;
        data.header.push_back({npcText(*npc, "talk"), TextColor::golden, false});
        data.options.push_back({{"Gossip", TextColor::blue, true}});
        data.actions.push_back([this]() { return gossip(); });
        return data;
    }

    CharacterDialoguePopup::UpdateResult TalkDialog::gossip()
    {
        const KzWorld::Actor* npc = actorById(mGuiManager, mActorId);
        if (!npc)
            return UpdateResult::DoNothing;
        // Nothing happens when pickGossip finds no entry for this NPC.
        std::optional<DiabloExe::TalkData> entry = pickGossip(*npc, mGuiManager.dialogs().gossipRng());
        if (!entry)
            return UpdateResult::DoNothing;

        // The sound path is copied before the entry is moved into the popup, after which it could
        // not be read here.
        const std::string sound = entry->talkAudio;
        mGuiManager.dialogs().pushDialog(std::make_unique<TalkDialoguePopup>(mGuiManager, std::move(*entry)));
        // Without a thread manager the gossip is still shown, only silently.
        if (Engine::ThreadManager* threads = Engine::ThreadManager::get())
        {
            // A greeting still playing would talk over the gossip.
            if (threads->isPlayingSound())
                threads->stopSound();
            if (!sound.empty())
                threads->playSound(sound);
        }
        return UpdateResult::DoNothing;
    }

    TalkDialoguePopup::TalkDialoguePopup(GuiManagerImpl& guiManager, DiabloExe::TalkData talkData)
        : CharacterDialoguePopup(guiManager, true, ""), mTalkData(std::move(talkData))
    {
    }

    CharacterDialoguePopup::UpdateResult TalkDialoguePopup::update()
    {
        const Rect bounds = boxBounds(true);
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        // Without a renderer the window gets an empty image, and the null font pushed below keeps
        // the default font.
        const Render::GuiImage box = renderer ? renderer->loadImage(wideBoxPath)->getGuiImage(0) : Render::GuiImage{};
        // The scroll is reset to the top only on the first frame; later frames keep what the timer
        // has added.
        if (!mShown)
        {
            ImGui::SetNextWindowScroll(ImVec2(0, 0));
            mShown = true;
        }

        // The text scrolls by hand, so the window neither shows a scroll bar
        // nor follows the wheel.
        mGuiManager.beginImageWindow(
            "talkPopup", bounds, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse, box,
            [&]()
            {
                // Raised every frame so the popup stays in front of the other windows.
                ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
                drawBackgroundCheckerboard(bounds);

                ImGui::PushFont(renderer ? renderer->bigTGoldFont() : nullptr);
                ImGui::PushStyleColor(ImGuiCol_Text, getGuiColor(TextColor::white));
                // The wrap position is in window coordinates, so the text wraps at the box's
                // width.
                ImGui::PushTextWrapPos(bounds.w);
                ImGui::TextUnformatted(KzRender::gameTextToUtf8(mTalkData.text).c_str());
                ImGui::PopTextWrapPos();
                ImGui::PopStyleColor();
                ImGui::PopFont();
                // The content ends one box below the text, so the text can
                // scroll all the way out of the box.
                ImGui::Dummy(ImVec2(1, bounds.h));

                KzWorld::World* world = mGuiManager.engine().world();
                if (!world)
                    return;
                const int64_t now = world->getCurrentTick();
                // The last step tick is held by the dialog manager and updated through this
                // reference.
                int64_t& lastStep = mGuiManager.dialogs().talkScrollTick(now);
                // If 0.1 came to 2 ticks, a step at tick 40 would allow the next one at tick 42.
                if (now - lastStep >= KzWorld::World::getTicksInPeriod(FixedPoint("0.1")))
                {
                    lastStep = now;
                    // ImGui clamps the scroll to the content's end, so scrolling stops once the
                    // text has moved a full box past the top.
                    ImGui::SetScrollY(ImGui::GetScrollY() + 1);
                }
            },
            true);
        return UpdateResult::DoNothing;
    }
}
