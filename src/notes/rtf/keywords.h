#pragma once
// The control words the reader acts on, and what kind each is. Words not in the table are
// ignored where they stand; a group that starts with an unknown word after \* is skipped whole.
#include <QByteArrayView>

#include <cstdint>

namespace kp::rtf {

enum class Kind : std::uint8_t {
    Flag,        // takes no parameter (\pard, \qc)
    Toggle,      // on without a parameter or with a non-zero one, off with 0 (\b, \b0)
    Value,       // needs its parameter (\fs24, \cf2); a missing one takes the default given
    Symbol,      // stands for text or a break (\tab, \par, \emdash)
    Destination, // starts a group whose content goes somewhere else (\fonttbl, \pict)
};

enum class Kw : std::uint16_t {
    // Destinations we read.
    Rtf, FontTable, ColorTable, Pict, ShpPict, Field, FldInst, FldRslt, ListTable, List,
    ListLevel, LevelText, ListOverrideTable, ListOverride, Pn, Background, Shp, ShpInst, Sp, Sn,
    Sv, Upr, Ud, Object, Result, ShpRslt,
    // Destinations skipped whole (known, so they are skipped even without \*).
    SkipDest,
    // Document and fonts.
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff, F, FCharset, Cpg, Red, Green, Blue, Uc, U,
    // Character formatting.
    Plain, B, I, Ul, UlNone, UlDotted, UlDash, UlWave, Strike, Fs, Cf, Cb, Highlight, ChCbPat,
    Super, Sub, NoSuperSub, Hidden,
    // Paragraph formatting.
    Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa, Sl, SlMult, CbPat, PageBB, RtlPar, LtrPar, Ls,
    Ilvl, InTbl, Itap, BrdrB,
    // Lists.
    ListId, LevelNfc, PnLvl, PnLvlBlt, PnLvlBody, PnDec, PnUcRm, PnLcRm, PnUcLtr, PnLcLtr,
    // Tables.
    TRowD, CellX, ClMgf, ClMrg, ClVMgf, ClVMrg, ClCbPat, ClBrdr, TrQc, TrQr,
    // Pictures.
    PngBlip, JpegBlip, DiBitmap, WMetafile, EmfBlip, OtherPicture, PicW, PicH, PicWGoal, PicHGoal, PicScaleX,
    PicScaleY,
    // Symbols.
    Par, Line, Tab, Page, Sect, Cell, Row, NestCell, NestRow, NestTableProps, EmDash, EnDash, EmSpace, EnSpace,
    QmSpace, Bullet, LQuote, RQuote, LDblQuote, RDblQuote, Zwj, Zwnj, LtrMark, RtlMark,
};

struct Keyword {
    QByteArrayView name;
    Kind kind;
    Kw id;
    int defaultValue; // for a Value or Toggle word written without its parameter
};

// nullptr for a word we do not know.
const Keyword *findKeyword(QByteArrayView name);

} // namespace kp::rtf
