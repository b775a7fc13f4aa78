#pragma once

namespace engine {

// A small number per C++ type, counted from 0 in the order types are first asked for: an index
// into tables that keep answers per type, where a map keyed by type names would cost a compare
// of names on every look.
int NextTypeSlot();

template <class T>
int TypeSlot() {
  static const int slot = NextTypeSlot();
  return slot;
}

}  // namespace engine
