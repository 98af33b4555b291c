#pragma once
// The contact page's registration: what the tree and the program know of contact items.
#include "tree/pages.h"

namespace kp::contacts {

PageType pageType();

} // namespace kp::contacts
