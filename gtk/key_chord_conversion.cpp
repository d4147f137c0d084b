#include "gtk/key_chord_conversion.h"

namespace marovel {

KeyChord keyChordFrom(const GdkEventKey& event) {
  KeyChord chord;
  // Shift+F3 and Shift+Return keep their names, but a shifted letter names its capital.
  const char* name = gdk_keyval_name(gdk_keyval_to_lower(event.keyval));
  chord.key = name != nullptr ? name : "";
  chord.control = (event.state & GDK_CONTROL_MASK) != 0;
  chord.shift = (event.state & GDK_SHIFT_MASK) != 0;
  chord.alt = (event.state & GDK_MOD1_MASK) != 0;
  return chord;
}

}  // namespace marovel
