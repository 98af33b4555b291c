// The vCard reader and the mapping on any bytes: never a crash, and a contact it makes, written
// by our writer, reads back as one card. (That every column comes back the same is checked on
// the cards of the unit tests: on arbitrary cards, private properties with odd values still
// differ.)
#include "contacts/vcard.h"
#include "fuzzmain.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kp::fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kp::contacts::vcard;
    const Parsed parsed = parse(kp::fuzz::bytes(data, size));
    for (const Card &card : parsed.cards) {
        const Contact contact = toContact(card);
        // A lone CR is written as a line break: such a value cannot come back as it was.
        bool carriageReturn = contact.title.contains(QLatin1Char('\r'));
        for (const QVariant &v : contact.columns)
            carriageReturn = carriageReturn || (v.typeId() == QMetaType::QString && v.toString().contains(QLatin1Char('\r')));
        if (carriageReturn)
            continue;
        for (const Version version : {Version::V30, Version::V40}) {
            const Parsed again = parse(write(contact, version));
            if (again.cards.size() != 1)
                std::abort();
            const Contact back = toContact(again.cards.front());
            (void)back;
        }
    }
    return 0;
}
