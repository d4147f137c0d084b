#pragma once

#include <gdk/gdk.h>

#include "window/browser_keys.h"

namespace marovel {

// A key event in the shell's terms: letters by their lower-case name, so that Shift and Caps
// Lock do not change which key it was.
KeyChord keyChordFrom(const GdkEventKey& event);

}  // namespace marovel
