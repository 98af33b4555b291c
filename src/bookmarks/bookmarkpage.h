#pragma once
// The bookmark page's registration: what the tree and the program know of bookmark items.
#include "tree/pages.h"

namespace kp::bookmarks {

PageType pageType();

} // namespace kp::bookmarks
