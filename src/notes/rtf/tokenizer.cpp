/*
 * Cuts RTF bytes into tokens in one forward pass. Each next() call resumes at m_pos, consumes what
 * it reads and returns one token; controlWord() takes over once a backslash is followed by a
 * letter. Braces are reported but not matched, so nesting costs nothing here and unbalanced groups
 * are left to the caller. At the end of the input, every further call returns End again.
 */
#include "notes/rtf/tokenizer.h"

#include <limits>

namespace kp::rtf {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

Token makeToken(Token::Type type)
{
    Token t;
    t.type = type;
    return t;
}

} // namespace

// Returns -1 for a non-hex character, which next() uses to detect a broken \'hh pair.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Token Tokenizer::next()
{
    const qsizetype n = m_in.size();
    while (m_pos < n) {
        const char c = m_in[m_pos];
        switch (c) {
        case '{':
            ++m_pos;
            return makeToken(Token::GroupStart);
        case '}':
            ++m_pos;
            return makeToken(Token::GroupEnd);
        case '\r':
        case '\n':
            ++m_pos; // line breaks in the source carry no meaning
            continue;
        case '\\': {
            if (m_pos + 1 >= n) {
                m_pos = n;
                return makeToken(Token::End);
            }
            const char d = m_in[m_pos + 1];
            if (isLetter(d))
                return controlWord();
            if (d == '\'') {
                // \'hh; a broken pair is dropped with what was read of it.
                m_pos += 2;
                // \'e9 gives 14 * 16 + 9 = 233. In \'4} the brace is left unread, so it still
                // closes its group.
                int hi = m_pos < n ? hexValue(m_in[m_pos]) : -1;
                if (hi < 0)
                    continue;
                ++m_pos;
                int lo = m_pos < n ? hexValue(m_in[m_pos]) : -1;
                if (lo < 0)
                    continue;
                ++m_pos;
                Token t = makeToken(Token::HexByte);
                t.byte = static_cast<unsigned char>(hi * 16 + lo);
                return t;
            }
            m_pos += 2;
            // Escaped braces and backslashes arrive here as symbols, so \{ never opens a group.
            Token t = makeToken(Token::ControlSymbol);
            t.symbol = d;
            return t;
        }
        default: {
            const qsizetype start = m_pos;
            // The switch has already handled the stop characters, so a run holds at least one byte
            // and m_pos advances.
            while (m_pos < n) {
                const char e = m_in[m_pos];
                if (e == '{' || e == '}' || e == '\\' || e == '\r' || e == '\n')
                    break;
                ++m_pos;
            }
            Token t = makeToken(Token::Text);
            t.text = m_in.sliced(start, m_pos - start);
            return t;
        }
        }
    }
    return makeToken(Token::End);
}

Token Tokenizer::controlWord()
{
    const qsizetype n = m_in.size();
    const qsizetype start = ++m_pos; // past the backslash
    while (m_pos < n && isLetter(m_in[m_pos]))
        ++m_pos;
    Token t = makeToken(Token::ControlWord);
    t.text = m_in.sliced(start, m_pos - start);

    bool negative = false;
    if (m_pos + 1 == n && m_in[m_pos] == '-') {
        ++m_pos; // a parameter cut off by the end of the input
        return t;
    }
    // A minus without a digit after it stays in the input: \b-x yields the word b, then the text
    // "-x".
    if (m_pos < n && m_in[m_pos] == '-' && m_pos + 1 < n && isDigit(m_in[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < n && isDigit(m_in[m_pos])) {
        // Values beyond an int are clamped; the digits are all consumed either way.
        long long value = 0;
        while (m_pos < n && isDigit(m_in[m_pos])) {
            // Testing before multiplying keeps value below about 2.2e10, which fits a long long
            // however many digits follow.
            if (value < std::numeric_limits<int>::max())
                value = value * 10 + (m_in[m_pos] - '0');
            ++m_pos;
        }
        if (value > std::numeric_limits<int>::max())
            value = std::numeric_limits<int>::max();
        t.param = static_cast<int>(negative ? -value : value);
        t.hasParam = true;
    }
    if (m_pos < n && m_in[m_pos] == ' ')
        ++m_pos; // the delimiting space belongs to the word

    if (t.text == "bin") {
        // The bytes after \binN are raw, so braces and backslashes among them must not be parsed.
        // A length past the end is cut to what remains.
        const qsizetype len = t.param > 0 ? qMin<qsizetype>(t.param, n - m_pos) : 0;
        Token b = makeToken(Token::Binary);
        b.text = m_in.sliced(m_pos, len);
        m_pos += len;
        return b;
    }
    return t;
}

} // namespace kp::rtf
