// SPDX-License-Identifier: MIT
#include "toolkit/description/form_parser.h"

#include "toolkit/core/utf8.h"
#include "toolkit/description/description_error.h"

#include <cctype>
#include <string>
#include <vector>

namespace toolkit {

namespace {

    // End is both the default kind and what Next returns once the text is used up, so a default
    // Token means no more input.
    enum class TokenKind { Identifier, Integer, String, Symbol, Binary, End };

    struct Token {
        TokenKind kind { TokenKind::End };
        std::string text;
        int64_t integer { 0 };
        std::vector<uint8_t> binary;
        // The line the token starts on; most errors about the token report it.
        int line { 1 };
    };

    bool IsIdentifierStart(char c)
    {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
    }
    bool IsIdentifierPart(char c)
    {
        // Because the dot counts, a dotted name such as a.b reads as one identifier, and a number
        // followed by a dot is malformed.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    }
    bool IsDigit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // A character in quotes for a message; one that would not show (a control
    // character, a byte of a multi-byte sequence) as its code, \x00 to \xFF.
    std::string Quoted(char c)
    {
        auto byte = static_cast<unsigned char>(c);
        // Printable ASCII is shown as itself and anything else as two hex digits, so a tab shows
        // as "\x09".
        if (byte >= 0x20 && byte < 0x7F)
            return std::string("\"") + c + "\"";
        constexpr char k_hex[] = "0123456789ABCDEF";
        return std::string("\"\\x") + k_hex[byte >> 4] + k_hex[byte & 15] + "\"";
    }

    int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        // -1 marks a non-hex character, and callers test for a negative value.
        return -1;
    }

    // Splits the description into tokens; every access is bounds-checked.
    class Lexer {
    public:
        Lexer(std::string_view source, std::string_view text)
            : m_source(source)
            , m_text(text)
        {
        }

        // Each call returns one token and steps past it. Once the text is used up, every call
        // returns an End token carrying the last line.
        Token Next()
        {
            SkipSpace();
            Token token;
            token.line = m_line;
            if (m_at >= m_text.size())
                return token;
            char c = m_text[m_at];
            if (IsIdentifierStart(c)) {
                size_t start = m_at;
                while (m_at < m_text.size() && IsIdentifierPart(m_text[m_at]))
                    ++m_at;
                token.kind = TokenKind::Identifier;
                token.text = m_text.substr(start, m_at - start);
            } else if (IsDigit(c) || (c == '-' && m_at + 1 < m_text.size() && IsDigit(m_text[m_at + 1]))) {
                ReadInteger(token);
            } else if (c == '\'') {
                ReadString(token);
            } else if (c == '{') {
                ReadBinary(token);
            } else if (c == '=' || c == ':' || c == '[' || c == ']' || c == ',') {
                token.kind = TokenKind::Symbol;
                token.text = std::string(1, c);
                ++m_at;
            } else {
                Fail(m_line, "unexpected character " + Quoted(c));
            }
            return token;
        }

        // It is const and public so that the parser can report at a token's line under the same
        // source name.
        [[noreturn]] void Fail(int line, const std::string& what) const
        {
            throw DescriptionError(m_source, line, what);
        }

    private:
        void SkipSpace()
        {
            while (m_at < m_text.size()) {
                char c = m_text[m_at];
                // Newlines are counted only here, so every token and every error after them gets
                // the right line.
                if (c == '\n')
                    ++m_line;
                else if (c != ' ' && c != '\t' && c != '\r')
                    return;
                ++m_at;
            }
        }

        void ReadInteger(Token& token)
        {
            size_t start = m_at;
            bool negative = m_text[m_at] == '-';
            if (negative)
                ++m_at;
            int64_t value = 0;
            while (m_at < m_text.size() && IsDigit(m_text[m_at])) {
                value = value * 10 + (m_text[m_at] - '0');
                // The check runs after every digit, so value stays at most 2^40 times 10 plus 9,
                // well inside int64. 1099511627777, one past 2^40, fails with the digits read so
                // far and "...". The same bound holds for negative numbers.
                if (value > int64_t(1) << 40)
                    Fail(m_line,
                        "the number " + std::string(m_text.substr(start, m_at - start + 1))
                            + "... is too large");
                ++m_at;
            }
            // A number that runs straight into a letter, underscore or dot fails, so "12.5"
            // reports "12." and "3px" reports "3p".
            if (m_at < m_text.size() && IsIdentifierPart(m_text[m_at]))
                Fail(m_line,
                    "malformed number \"" + std::string(m_text.substr(start, m_at - start + 1)) + "\"");
            token.kind = TokenKind::Integer;
            token.integer = negative ? -value : value;
            // The text keeps the sign, so messages can quote the number as written.
            token.text = m_text.substr(start, m_at - start);
        }

        // 'text' with '' for a quote; the text is UTF-8 and stays on one line.
        void ReadString(Token& token)
        {
            ++m_at;
            for (;;) {
                // Errors report token.line, the line the string opened on.
                if (m_at >= m_text.size() || m_text[m_at] == '\n')
                    Fail(token.line, "unterminated string");
                char c = m_text[m_at++];
                if (c == '\'') {
                    // A doubled quote stands for one quote, so 'it''s' reads as it's; a single
                    // quote ends the string.
                    if (m_at < m_text.size() && m_text[m_at] == '\'') {
                        token.text += '\'';
                        ++m_at;
                        continue;
                    }
                    break;
                }
                token.text += c;
            }
            // The check runs once over the whole text, after doubled quotes are undone.
            if (!toolkit::IsUtf8(token.text))
                Fail(token.line, "a string that is not UTF-8 text");
            token.kind = TokenKind::String;
        }

        // { hex digits, any white space between them }. A picture is a block of
        // about a hundred thousand digits, read on the way to the first paint.
        // Performance: the run of digit pairs serves the first paint (bench/first_paint.cpp); the plain
        // alternative is the character-by-character loop below it alone.
        void ReadBinary(Token& token)
        {
            ++m_at;
            // The first closing brace bounds the reserve at half the characters up to it, which is
            // too many when white space is present. With no brace the rest of the text is used,
            // and the missing brace is reported later.
            size_t close = m_text.find('}', m_at);
            token.binary.reserve(((close == std::string_view::npos ? m_text.size() : close) - m_at) / 2);
            int high = -1;
            for (;;) {
                // Runs of digit pairs, the bulk of a block, without the checks between characters.
                while (high < 0 && m_at + 1 < m_text.size()) {
                    int first = HexValue(m_text[m_at]), second = HexValue(m_text[m_at + 1]);
                    if (first < 0 || second < 0)
                        break;
                    token.binary.push_back(uint8_t(first << 4 | second));
                    m_at += 2;
                }
                // Skips white space and counts its newlines, which the fast loop never sees.
                SkipSpace();
                if (m_at >= m_text.size())
                    Fail(token.line, "binary data without its closing \"}\"");
                char c = m_text[m_at++];
                if (c == '}')
                    break;
                int value = HexValue(c);
                // A bad character is reported at the line it stands on, not the line the block
                // opened on.
                if (value < 0)
                    Fail(m_line, Quoted(c) + " in binary data");
                // A digit pair split by white space still makes one byte: for "A B" the A is held
                // in high, and the B completes 0xAB.
                if (high < 0) {
                    high = value;
                } else {
                    token.binary.push_back(uint8_t(high << 4 | value));
                    high = -1;
                }
            }
            // A half byte still held at the closing brace means an odd digit count, as in {ABC}.
            if (high >= 0)
                Fail(token.line, "binary data with an odd number of digits");
            token.kind = TokenKind::Binary;
        }

        std::string_view m_source;
        std::string_view m_text;
        size_t m_at { 0 };
        int m_line { 1 };
    };

    class Parser {
    public:
        // Reads the first token at once, so m_token always holds the next unread token: one token
        // of lookahead.
        Parser(std::string_view source, std::string_view text, DescriptionHandler& handler)
            : m_handler(handler)
            , m_lexer(source, text)
        {
            Advance();
        }

        // The handler sees BeginForm, then the form's properties and children in text order, then
        // EndForm. EndForm comes only after the whole text has parsed.
        void Parse()
        {
            auto [name, class_name] = ReadObjectHeader();
            m_handler.BeginForm(name, class_name);
            // Only the form may hold objects. At the end of the text IsWord is false, so
            // ReadProperty reports the missing end.
            while (!IsWord("end")) {
                if (IsWord("object"))
                    ReadChild();
                else
                    ReadProperty();
            }
            Advance();
            // Anything but the end of the text after the form's end is refused.
            if (m_token.kind != TokenKind::End)
                Fail(m_token, "text after the final \"end\"");
            m_handler.EndForm();
        }

    private:
        [[noreturn]] void Fail(const Token& at, const std::string& what) const
        {
            m_lexer.Fail(at.line, what);
        }

        // Strings and binary data are named by kind rather than quoted, since either can be long.
        std::string Describe(const Token& token) const
        {
            switch (token.kind) {
            case TokenKind::End:
                return "the end of the description";
            case TokenKind::String:
                return "a string";
            case TokenKind::Binary:
                return "binary data";
            default:
                return "\"" + token.text + "\"";
            }
        }

        void Advance() { m_token = m_lexer.Next(); }
        bool IsWord(std::string_view word) const
        {
            return m_token.kind == TokenKind::Identifier && m_token.text == word;
        }
        bool IsSymbol(char symbol) const
        {
            return m_token.kind == TokenKind::Symbol && m_token.text.size() == 1 && m_token.text[0] == symbol;
        }

        Token Expect(TokenKind kind, const char* what)
        {
            if (m_token.kind != kind)
                Fail(m_token, std::string(what) + " expected, found " + Describe(m_token));
            // The token is moved out before Advance overwrites m_token with the next one.
            Token token = std::move(m_token);
            Advance();
            return token;
        }

        void ExpectSymbol(char symbol)
        {
            if (!IsSymbol(symbol))
                Fail(m_token, Quoted(symbol) + " expected, found " + Describe(m_token));
            Advance();
        }

        static DescriptionWord Word(const Token& token) { return { token.text, token.line }; }

        // Reads object, name, colon and class name, leaving m_token at the first token after the
        // class name.
        std::pair<DescriptionWord, DescriptionWord> ReadObjectHeader()
        {
            if (!IsWord("object"))
                Fail(m_token, "\"object\" expected, found " + Describe(m_token));
            Advance();
            Token name = Expect(TokenKind::Identifier, "a component name");
            ExpectSymbol(':');
            Token class_name = Expect(TokenKind::Identifier, "a class name");
            return { Word(name), Word(class_name) };
        }

        void ReadChild()
        {
            auto [name, class_name] = ReadObjectHeader();
            m_handler.BeginChild(name, class_name);
            // Children hold properties only; a nested object fails, naming the child's class.
            while (!IsWord("end")) {
                if (IsWord("object"))
                    Fail(m_token, "a " + class_name.text + " cannot hold other components");
                ReadProperty();
            }
            Advance();
            m_handler.EndChild();
        }

        void ReadProperty()
        {
            // This is checked first so that the message asks for the missing end rather than for a
            // property name.
            if (m_token.kind == TokenKind::End)
                Fail(m_token, "\"end\" expected, found the end of the description");
            Token name = Expect(TokenKind::Identifier, "a property name");
            ExpectSymbol('=');
            // The whole value, with its line, is read before the handler's Property is called.
            m_handler.Property(Word(name), ReadValue());
        }

        PropertyValue ReadValue()
        {
            // The value takes the first token's line, and its kind defaults to Integer.
            PropertyValue value { .line = m_token.line };
            switch (m_token.kind) {
            case TokenKind::Integer:
                value.integer = m_token.integer;
                Advance();
                return value;
            case TokenKind::Identifier:
            case TokenKind::String:
                value.kind = m_token.kind == TokenKind::Identifier ? PropertyValue::Kind::Identifier
                                                                   : PropertyValue::Kind::String;
                value.text = std::move(m_token.text);
                Advance();
                return value;
            case TokenKind::Binary:
                value.kind = PropertyValue::Kind::Binary;
                value.bytes = std::move(m_token.binary);
                Advance();
                return value;
            case TokenKind::Symbol:
                if (IsSymbol('['))
                    return ReadSet();
                break;
            case TokenKind::End:
                break;
            }
            // Reached for any symbol but [ and for the end of the text; Fail throws, so no value
            // is returned.
            Fail(m_token, "a value expected, found " + Describe(m_token));
        }

        PropertyValue ReadSet()
        {
            // The set takes the line of its opening bracket.
            PropertyValue value { .kind = PropertyValue::Kind::Set, .line = m_token.line };
            Advance();
            while (!IsSymbol(']')) {
                // A comma is needed before every element but the first, so [] and [a, b] parse,
                // while [a b] and [a,] fail.
                if (!value.items.empty())
                    ExpectSymbol(',');
                value.items.push_back(Expect(TokenKind::Identifier, "a set element").text);
            }
            Advance();
            return value;
        }

        DescriptionHandler& m_handler;
        Lexer m_lexer;
        Token m_token;
    };

}

void ParseFormDescription(std::string_view source_name, std::string_view text, DescriptionHandler& handler)
{
    // The parser lives only for this call; faults leave it as exceptions from the lexer or from
    // the handler.
    Parser(source_name, text, handler).Parse();
}

}
