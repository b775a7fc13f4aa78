/*
 * The three hooks have empty bodies, so showing, dismissing or hiding does nothing further here.
 */
#include "game/shop/StoreTabView.h"

void StoreTabView::Show() {}

void StoreTabView::Dismiss() {}

void StoreTabView::OnHide() {}
