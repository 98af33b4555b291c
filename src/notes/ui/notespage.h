#pragma once
// The note page's registration with its window, for the program.
#include "tree/pages.h"

namespace kp::notes::ui {

PageType pageType();

} // namespace kp::notes::ui
