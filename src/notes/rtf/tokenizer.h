#pragma once
// Cuts RTF bytes into groups, control words, control symbols, hex bytes and text. It knows
// nothing of meaning except \binN, whose N raw bytes it hands over as one token.
#include <QByteArrayView>

namespace kp::rtf {

// The value of a hexadecimal digit; -1 for any other character.
int hexValue(char c);

struct Token {
    enum Type {
        End,           // input exhausted
        GroupStart,    // {
        GroupEnd,      // }
        ControlWord,   // \word or \wordN: text = word, param/hasParam
        ControlSymbol, // \ and one non-letter: symbol
        HexByte,       // \'hh: byte
        Text,          // a run of plain bytes (no line breaks, braces or backslashes)
        Binary,        // the N bytes after \binN
    };
    Type type = End;
    QByteArrayView text;
    int param = 0;
    bool hasParam = false;
    char symbol = 0;
    unsigned char byte = 0;
};

class Tokenizer {
public:
    explicit Tokenizer(QByteArrayView input) : m_in(input) {}
    Token next();
    qsizetype position() const { return m_pos; }

private:
    Token controlWord();

    QByteArrayView m_in;
    qsizetype m_pos = 0;
};

} // namespace kp::rtf
