/*
 * Declares the one call that registers the ad components.
 */
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterAdsComponents(engine::ComponentRegistry& registry);
