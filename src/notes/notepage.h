#pragma once
// The note page's registration: what the tree and the program know of note items.
#include "tree/pages.h"

namespace kp::notes {

PageType pageType();

} // namespace kp::notes
