/*
 * Maps the name of an RTF control word to a fixed record with its kind, an id and the value to
 * assume when the parameter is missing. The records stand in one constant table, grouped by
 * subject for reading, and a second array of pointers into it is put in name order on the first
 * look-up. Each look-up then searches that array and hands back a pointer into the table, or null.
 * Nothing here acts on a word or reads its parameter: the caller decides by the kind and id it
 * gets. After that first sort nothing changes, so look-ups share only constant data.
 */
#include "notes/rtf/keywords.h"

#include <algorithm>
#include <array>

namespace kp::rtf {

namespace {

using K = Kind;

// Names are written without the backslash and without a parameter, in the exact case they are
// matched in (mmathPr has a capital). Rows may stand in any order, but a name may appear only
// once: the sort does not keep equal names in order, so it would be open which of two rows is
// found. Several names may share an id where the reader treats them alike, as ul, ulw, uldb and
// ulth all give Kw::Ul. The kind belongs to the row and not to the id: wbitmap is a Value and
// macpict a Flag, yet both give Kw::OtherPicture.
constexpr Keyword table[] = {
    // Destinations we read.
    {"rtf", K::Destination, Kw::Rtf, 1},
    {"fonttbl", K::Destination, Kw::FontTable, 0},
    {"colortbl", K::Destination, Kw::ColorTable, 0},
    {"pict", K::Destination, Kw::Pict, 0},
    {"shppict", K::Destination, Kw::ShpPict, 0},
    {"field", K::Destination, Kw::Field, 0},
    {"fldinst", K::Destination, Kw::FldInst, 0},
    {"fldrslt", K::Destination, Kw::FldRslt, 0},
    {"listtable", K::Destination, Kw::ListTable, 0},
    {"list", K::Destination, Kw::List, 0},
    {"listlevel", K::Destination, Kw::ListLevel, 0},
    {"leveltext", K::Destination, Kw::LevelText, 0},
    {"listoverridetable", K::Destination, Kw::ListOverrideTable, 0},
    {"listoverride", K::Destination, Kw::ListOverride, 0},
    {"pn", K::Destination, Kw::Pn, 0},
    {"background", K::Destination, Kw::Background, 0},
    {"shp", K::Destination, Kw::Shp, 0},
    {"shpinst", K::Destination, Kw::ShpInst, 0},
    {"sp", K::Destination, Kw::Sp, 0},
    {"sn", K::Destination, Kw::Sn, 0},
    {"sv", K::Destination, Kw::Sv, 0},
    {"upr", K::Destination, Kw::Upr, 0},
    {"ud", K::Destination, Kw::Ud, 0},
    {"object", K::Destination, Kw::Object, 0},
    {"result", K::Destination, Kw::Result, 0},
    {"shprslt", K::Destination, Kw::ShpRslt, 0},

    // Known destinations whose content is not part of a note's body (or is shown otherwise:
    // \listtext and \pntext repeat the list numbers, \nonshppict and \nonesttables repeat what
    // we read elsewhere).
    {"annotation", K::Destination, Kw::SkipDest, 0},
    {"atnauthor", K::Destination, Kw::SkipDest, 0},
    {"atnid", K::Destination, Kw::SkipDest, 0},
    {"author", K::Destination, Kw::SkipDest, 0},
    {"bkmkend", K::Destination, Kw::SkipDest, 0},
    {"bkmkstart", K::Destination, Kw::SkipDest, 0},
    {"blipuid", K::Destination, Kw::SkipDest, 0},
    {"buptim", K::Destination, Kw::SkipDest, 0},
    {"category", K::Destination, Kw::SkipDest, 0},
    {"colorschememapping", K::Destination, Kw::SkipDest, 0},
    {"comment", K::Destination, Kw::SkipDest, 0},
    {"company", K::Destination, Kw::SkipDest, 0},
    {"creatim", K::Destination, Kw::SkipDest, 0},
    {"datastore", K::Destination, Kw::SkipDest, 0},
    {"defchp", K::Destination, Kw::SkipDest, 0},
    {"defpap", K::Destination, Kw::SkipDest, 0},
    {"do", K::Destination, Kw::SkipDest, 0},
    {"doccomm", K::Destination, Kw::SkipDest, 0},
    {"docvar", K::Destination, Kw::SkipDest, 0},
    {"falt", K::Destination, Kw::SkipDest, 0},
    {"filetbl", K::Destination, Kw::SkipDest, 0},
    {"fldtype", K::Destination, Kw::SkipDest, 0},
    {"footer", K::Destination, Kw::SkipDest, 0},
    {"footerf", K::Destination, Kw::SkipDest, 0},
    {"footerl", K::Destination, Kw::SkipDest, 0},
    {"footerr", K::Destination, Kw::SkipDest, 0},
    {"footnote", K::Destination, Kw::SkipDest, 0},
    {"formfield", K::Destination, Kw::SkipDest, 0},
    {"ftncn", K::Destination, Kw::SkipDest, 0},
    {"ftnsep", K::Destination, Kw::SkipDest, 0},
    {"ftnsepc", K::Destination, Kw::SkipDest, 0},
    {"generator", K::Destination, Kw::SkipDest, 0},
    {"header", K::Destination, Kw::SkipDest, 0},
    {"headerf", K::Destination, Kw::SkipDest, 0},
    {"headerl", K::Destination, Kw::SkipDest, 0},
    {"headerr", K::Destination, Kw::SkipDest, 0},
    {"info", K::Destination, Kw::SkipDest, 0},
    {"keywords", K::Destination, Kw::SkipDest, 0},
    {"latentstyles", K::Destination, Kw::SkipDest, 0},
    {"levelnumbers", K::Destination, Kw::SkipDest, 0},
    {"listname", K::Destination, Kw::SkipDest, 0},
    {"listpicture", K::Destination, Kw::SkipDest, 0},
    {"liststylename", K::Destination, Kw::SkipDest, 0},
    {"listtext", K::Destination, Kw::SkipDest, 0},
    {"mmathPr", K::Destination, Kw::SkipDest, 0},
    {"nesttableprops", K::Destination, Kw::NestTableProps, 0},
    {"nonesttables", K::Destination, Kw::SkipDest, 0},
    {"nonshppict", K::Destination, Kw::SkipDest, 0},
    {"objclass", K::Destination, Kw::SkipDest, 0},
    {"objdata", K::Destination, Kw::SkipDest, 0},
    {"objname", K::Destination, Kw::SkipDest, 0},
    {"operator", K::Destination, Kw::SkipDest, 0},
    {"panose", K::Destination, Kw::SkipDest, 0},
    {"pgdsctbl", K::Destination, Kw::SkipDest, 0},
    {"picprop", K::Destination, Kw::SkipDest, 0},
    {"pntext", K::Destination, Kw::SkipDest, 0},
    {"pntxta", K::Destination, Kw::SkipDest, 0},
    {"pntxtb", K::Destination, Kw::SkipDest, 0},
    {"printim", K::Destination, Kw::SkipDest, 0},
    {"private", K::Destination, Kw::SkipDest, 0},
    {"revtbl", K::Destination, Kw::SkipDest, 0},
    {"revtim", K::Destination, Kw::SkipDest, 0},
    {"rsidtbl", K::Destination, Kw::SkipDest, 0},
    {"stylesheet", K::Destination, Kw::SkipDest, 0},
    {"subject", K::Destination, Kw::SkipDest, 0},
    {"tc", K::Destination, Kw::SkipDest, 0},
    {"template", K::Destination, Kw::SkipDest, 0},
    {"themedata", K::Destination, Kw::SkipDest, 0},
    {"title", K::Destination, Kw::SkipDest, 0},
    {"txe", K::Destination, Kw::SkipDest, 0},
    {"userprops", K::Destination, Kw::SkipDest, 0},
    {"wgrffmtfilter", K::Destination, Kw::SkipDest, 0},
    {"xe", K::Destination, Kw::SkipDest, 0},
    {"xmlnstbl", K::Destination, Kw::SkipDest, 0},

    // Document and fonts.
    {"ansi", K::Flag, Kw::Ansi, 0},
    {"mac", K::Flag, Kw::Mac, 0},
    {"pc", K::Flag, Kw::Pc, 0},
    {"pca", K::Flag, Kw::Pca, 0},
    {"ansicpg", K::Value, Kw::AnsiCpg, 1252},
    {"deff", K::Value, Kw::Deff, 0},
    {"f", K::Value, Kw::F, 0},
    {"fcharset", K::Value, Kw::FCharset, 0},
    {"cpg", K::Value, Kw::Cpg, 0},
    {"red", K::Value, Kw::Red, 0},
    {"green", K::Value, Kw::Green, 0},
    {"blue", K::Value, Kw::Blue, 0},
    {"uc", K::Value, Kw::Uc, 1},
    {"u", K::Value, Kw::U, 0},

    // Character formatting.
    {"plain", K::Flag, Kw::Plain, 0},
    {"b", K::Toggle, Kw::B, 1},
    {"i", K::Toggle, Kw::I, 1},
    {"ul", K::Toggle, Kw::Ul, 1},
    {"ulw", K::Toggle, Kw::Ul, 1},
    {"uldb", K::Toggle, Kw::Ul, 1},
    {"ulth", K::Toggle, Kw::Ul, 1},
    {"ulnone", K::Flag, Kw::UlNone, 0},
    {"uld", K::Toggle, Kw::UlDotted, 1},
    {"ulthd", K::Toggle, Kw::UlDotted, 1},
    {"uldash", K::Toggle, Kw::UlDash, 1},
    {"uldashd", K::Toggle, Kw::UlDash, 1},
    {"uldashdd", K::Toggle, Kw::UlDash, 1},
    {"ulldash", K::Toggle, Kw::UlDash, 1},
    {"ulthdash", K::Toggle, Kw::UlDash, 1},
    {"ulwave", K::Toggle, Kw::UlWave, 1},
    {"ulhwave", K::Toggle, Kw::UlWave, 1},
    {"ululdbwave", K::Toggle, Kw::UlWave, 1},
    {"strike", K::Toggle, Kw::Strike, 1},
    {"striked", K::Toggle, Kw::Strike, 1},
    {"fs", K::Value, Kw::Fs, 24},
    {"cf", K::Value, Kw::Cf, 0},
    {"cb", K::Value, Kw::Cb, 0},
    {"highlight", K::Value, Kw::Highlight, 0},
    {"chcbpat", K::Value, Kw::ChCbPat, 0},
    {"super", K::Flag, Kw::Super, 0},
    {"sub", K::Flag, Kw::Sub, 0},
    {"nosupersub", K::Flag, Kw::NoSuperSub, 0},
    {"v", K::Toggle, Kw::Hidden, 1},

    // Paragraph formatting.
    {"pard", K::Flag, Kw::Pard, 0},
    {"ql", K::Flag, Kw::Ql, 0},
    {"qc", K::Flag, Kw::Qc, 0},
    {"qr", K::Flag, Kw::Qr, 0},
    {"qj", K::Flag, Kw::Qj, 0},
    {"qd", K::Flag, Kw::Qj, 0},
    {"li", K::Value, Kw::Li, 0},
    {"lin", K::Value, Kw::Li, 0},
    {"ri", K::Value, Kw::Ri, 0},
    {"rin", K::Value, Kw::Ri, 0},
    {"fi", K::Value, Kw::Fi, 0},
    {"sb", K::Value, Kw::Sb, 0},
    {"sa", K::Value, Kw::Sa, 0},
    {"sl", K::Value, Kw::Sl, 0},
    {"slmult", K::Value, Kw::SlMult, 0},
    {"cbpat", K::Value, Kw::CbPat, 0},
    {"pagebb", K::Toggle, Kw::PageBB, 1},
    {"rtlpar", K::Flag, Kw::RtlPar, 0},
    {"ltrpar", K::Flag, Kw::LtrPar, 0},
    {"ls", K::Value, Kw::Ls, 0},
    {"ilvl", K::Value, Kw::Ilvl, 0},
    {"intbl", K::Flag, Kw::InTbl, 0},
    {"itap", K::Value, Kw::Itap, 1},
    {"brdrb", K::Flag, Kw::BrdrB, 0},

    // Lists.
    {"listid", K::Value, Kw::ListId, 0},
    {"levelnfc", K::Value, Kw::LevelNfc, 0},
    {"levelnfcn", K::Value, Kw::LevelNfc, 0},
    {"pnlvl", K::Value, Kw::PnLvl, 1},
    {"pnlvlblt", K::Flag, Kw::PnLvlBlt, 0},
    {"pnlvlbody", K::Flag, Kw::PnLvlBody, 0},
    {"pndec", K::Flag, Kw::PnDec, 0},
    {"pnucrm", K::Flag, Kw::PnUcRm, 0},
    {"pnlcrm", K::Flag, Kw::PnLcRm, 0},
    {"pnucltr", K::Flag, Kw::PnUcLtr, 0},
    {"pnlcltr", K::Flag, Kw::PnLcLtr, 0},

    // Tables.
    {"trowd", K::Flag, Kw::TRowD, 0},
    {"cellx", K::Value, Kw::CellX, 0},
    {"clmgf", K::Flag, Kw::ClMgf, 0},
    {"clmrg", K::Flag, Kw::ClMrg, 0},
    {"clvmgf", K::Flag, Kw::ClVMgf, 0},
    {"clvmrg", K::Flag, Kw::ClVMrg, 0},
    {"clcbpat", K::Value, Kw::ClCbPat, 0},
    {"clbrdrt", K::Flag, Kw::ClBrdr, 0},
    {"clbrdrl", K::Flag, Kw::ClBrdr, 0},
    {"clbrdrb", K::Flag, Kw::ClBrdr, 0},
    {"clbrdrr", K::Flag, Kw::ClBrdr, 0},
    {"trqc", K::Flag, Kw::TrQc, 0},
    {"trqr", K::Flag, Kw::TrQr, 0},

    // Pictures.
    {"pngblip", K::Flag, Kw::PngBlip, 0},
    {"jpegblip", K::Flag, Kw::JpegBlip, 0},
    {"dibitmap", K::Value, Kw::DiBitmap, 0},
    {"wbitmap", K::Value, Kw::OtherPicture, 0},
    {"wmetafile", K::Value, Kw::WMetafile, 0},
    {"emfblip", K::Flag, Kw::EmfBlip, 0},
    {"macpict", K::Flag, Kw::OtherPicture, 0},
    {"pmmetafile", K::Value, Kw::OtherPicture, 0},
    {"picw", K::Value, Kw::PicW, 0},
    {"pich", K::Value, Kw::PicH, 0},
    {"picwgoal", K::Value, Kw::PicWGoal, 0},
    {"pichgoal", K::Value, Kw::PicHGoal, 0},
    {"picscalex", K::Value, Kw::PicScaleX, 100},
    {"picscaley", K::Value, Kw::PicScaleY, 100},

    // Symbols.
    {"par", K::Symbol, Kw::Par, 0},
    {"line", K::Symbol, Kw::Line, 0},
    {"lbr", K::Symbol, Kw::Line, 0},
    {"tab", K::Symbol, Kw::Tab, 0},
    {"page", K::Symbol, Kw::Page, 0},
    {"sect", K::Symbol, Kw::Sect, 0},
    {"cell", K::Symbol, Kw::Cell, 0},
    {"row", K::Symbol, Kw::Row, 0},
    {"nestcell", K::Symbol, Kw::NestCell, 0},
    {"nestrow", K::Symbol, Kw::NestRow, 0},
    {"emdash", K::Symbol, Kw::EmDash, 0},
    {"endash", K::Symbol, Kw::EnDash, 0},
    {"emspace", K::Symbol, Kw::EmSpace, 0},
    {"enspace", K::Symbol, Kw::EnSpace, 0},
    {"qmspace", K::Symbol, Kw::QmSpace, 0},
    {"bullet", K::Symbol, Kw::Bullet, 0},
    {"lquote", K::Symbol, Kw::LQuote, 0},
    {"rquote", K::Symbol, Kw::RQuote, 0},
    {"ldblquote", K::Symbol, Kw::LDblQuote, 0},
    {"rdblquote", K::Symbol, Kw::RDblQuote, 0},
    {"zwj", K::Symbol, Kw::Zwj, 0},
    {"zwnj", K::Symbol, Kw::Zwnj, 0},
    {"ltrmark", K::Symbol, Kw::LtrMark, 0},
    {"rtlmark", K::Symbol, Kw::RtlMark, 0},
};

// Sorted once by name, so a look-up is a binary search.
struct Sorted {
    // Pointers into the table, not copies, so sorting moves only pointers and a found entry can be
    // returned as it is. The length comes from the table itself, so a new row needs no count
    // changed here. The braces start every slot as null; the constructor must fill all of them
    // before anything compares names through them.
    std::array<const Keyword *, std::size(table)> entries{};
    Sorted()
    {
        // Fills every slot first, because the sort below follows each pointer to read its name and
        // a null one left over would crash it. The bound is the same std::size(table) that sizes
        // the array, so the two cannot drift apart.
        for (std::size_t i = 0; i < std::size(table); ++i)
            entries[i] = &table[i];
        // Orders by byte value, with case counting, and a name that is the start of another comes
        // first: sub, then subject; ul, then uld, then uldash. The search in findKeyword relies on
        // exactly this order. If one of the two comparisons changed, say to ignore case, and the
        // other did not, words that are in the table could be missed.
        std::sort(entries.begin(), entries.end(), [](const Keyword *a, const Keyword *b) {
            return a->name.compare(b->name) < 0;
        });
    }
};

} // namespace

// Finds the whole name only, so neither a prefix nor another case matches: B is not b. The caller
// passes the bare word with the backslash and the digits already removed, fs for \fs24. The
// pointer returned leads into the constant table, so it stays valid for the whole run, must not be
// deleted, and does not depend on the bytes the name views.
const Keyword *findKeyword(QByteArrayView name)
{
    // Built on the first call and kept for all later ones; the language makes this initialisation
    // happen once even when several threads arrive together. Without static, every look-up would
    // fill and sort the array again, which costs far more than the search it serves.
    static const Sorted sorted;
    // Gives the first entry whose name is not less than the one sought, which is the place where
    // it would stand and not yet a match. With about 230 rows this takes at most eight
    // comparisons.
    const auto it = std::lower_bound(sorted.entries.begin(), sorted.entries.end(), name,
                                     [](const Keyword *k, QByteArrayView n) {
                                         // lower_bound passes the array element first and the
                                         // sought name second, which is why the parameter types
                                         // differ and cannot be swapped. It asks only for less
                                         // than; equality is tested afterwards.
                                         return k->name.compare(n) < 0;
                                     });
    // The end test must come first, since the end iterator may not be dereferenced: zzz sorts
    // after the last name, zwnj, and lands there. The name test rejects near misses: ulx lands on
    // upr, the next name in order, and an empty name lands on the first entry, annotation.
    if (it != sorted.entries.end() && (*it)->name == name)
        return *it;
    // Both kinds of miss end here, past the last entry or on a different name, so the caller has
    // to test for null before it reads the kind or id.
    return nullptr;
}

} // namespace kp::rtf
