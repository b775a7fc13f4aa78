/*
 * The five methods have empty bodies, so calling them changes nothing.
 */
#include "game/ui/CharacterTabView.h"

void CharacterTabView::Show() {}

void CharacterTabView::Dismiss() {}

void CharacterTabView::OnHide() {}

void CharacterTabView::Gen() {}

void CharacterTabView::Reset() {}
