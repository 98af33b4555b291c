#pragma once
// Installs an instance of one of the program's seams (Prompts, Clock, InterfaceTexts) for the
// lifetime of this object and puts back whatever was installed before, so a test or a
// headless run leaves the seam as it found it, even when it ends early.
namespace kp {

template <typename Seam>
class ScopedInstall {
public:
    using Pointer = decltype(Seam::installed());

    explicit ScopedInstall(Pointer instance) : m_previous(Seam::installed()) { Seam::install(instance); }
    ~ScopedInstall() { Seam::install(m_previous); }
    ScopedInstall(const ScopedInstall &) = delete;
    ScopedInstall &operator=(const ScopedInstall &) = delete;

private:
    Pointer m_previous;
};

} // namespace kp
