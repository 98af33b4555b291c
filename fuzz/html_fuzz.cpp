// The HTML import on any bytes (pictures only from an empty folder), then the stored body
// loaded back as a note.
#include "fuzzmain.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
QString g_folder;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kp::fuzz::startApplication();
    static QTemporaryDir folder;
    g_folder = folder.path();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kp::notefiles::NoteDocument doc;
    kp::notefiles::readHtml(kp::fuzz::bytes(data, size), g_folder, doc);
    kp::notefiles::NoteDocument loaded;
    kp::notebody::load(kp::notebody::store(doc), loaded);
    return 0;
}
