#pragma once
// The program's own tool windows (search, Options, the tip of the day, About), in menu order.
namespace kp {

class ToolRegistry;

void registerProgramTools(ToolRegistry &registry);

} // namespace kp
