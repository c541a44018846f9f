#pragma once

#include <apps/ombrevel/engine/enginehooks.h>

namespace KzGui
{
    /// The game's interface over the engine, for the engine's hooks
    /// (Engine::EngineMainImpl::Hooks::makeGuiManager): a GuiManagerImpl that
    /// also receives the keyboard actions.
    Engine::GuiManagerParts makeGuiManager(Engine::EngineMain& engine);
}
