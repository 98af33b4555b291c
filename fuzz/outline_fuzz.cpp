// The TreePad and KeyNote readers on any bytes, both grammars over the same input, every node's
// body loaded back as a note. A damaged file may throw kp::Error; nothing else may go wrong.
#include "core/errors.h"
#include "fuzzmain.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"
#include "notes/outlinereader.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kp::fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kp::notes::outline;
    for (const Format format : {Format::TreePad, Format::KeyNote}) {
        Reader reader(kp::fuzz::bytes(data, size), format);
        // The mark is passed over so the grammars see every input.
        (void)reader.hasMark();
        Node node;
        try {
            while (reader.next(node)) {
                kp::notefiles::NoteDocument doc;
                kp::notebody::load(node.body, doc);
            }
        } catch (const kp::Error &) {
        }
    }
    return 0;
}
