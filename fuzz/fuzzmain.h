#pragma once
// What every harness needs before its first input: a GUI application on the offscreen
// platform (documents lay text out with fonts).
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

namespace kp::fuzz {

inline void startApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kp_fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace kp::fuzz
