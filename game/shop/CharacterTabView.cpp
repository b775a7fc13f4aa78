/*
 * Fills in the panel's hooks with empty bodies, so calling them changes nothing.
 */
#include "game/shop/CharacterTabView.h"

void CharacterTabView::Show() {}

void CharacterTabView::Dismiss() {}

void CharacterTabView::OnHide() {}

void CharacterTabView::Gen() {}

void CharacterTabView::Reset() {}
