#pragma once
// The bookmark page's registration with its window, for the program.
#include "tree/pages.h"

namespace kp::bookmarks::ui {

PageType pageType();

} // namespace kp::bookmarks::ui
