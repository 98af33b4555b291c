#pragma once
// The program's kinds of page, each with its window, in menu order.
namespace kp {

class PageRegistry;

void registerProgramPages(PageRegistry &registry);

} // namespace kp
