// The RTF reader on any bytes, then our writer and reader again on what it made.
#include "fuzzmain.h"
#include "notes/rtf/rtf.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kp::fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument doc;
    kp::rtf::read(kp::fuzz::bytes(data, size), doc);
    QTextDocument again;
    kp::rtf::read(kp::rtf::write(doc), again);
    return 0;
}
