/*
 * Registers SoundController alone; SoundManager and Vibration are plain classes, not components.
 */
#include "game/feedback/FeedbackComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/feedback/SoundController.h"

void RegisterFeedbackComponents(engine::ComponentRegistry& registry) { registry.Register<SoundController>(); }
