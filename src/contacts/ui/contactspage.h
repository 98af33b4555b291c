#pragma once
// The contact page's registration with its window, for the program.
#include "tree/pages.h"

namespace kp::contacts::ui {

PageType pageType();

} // namespace kp::contacts::ui
