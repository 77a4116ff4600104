#include <algorithm>
#include <cctype>
#include <optional>

#include "toolkit/character_code.hpp"
#include "toolkit/font_type_names.hpp"
#include "toolkit/text_form.hpp"
#include "toolkit/utf8.hpp"

namespace quilmar::toolkit {
namespace {

constexpr CommandKind ALL_COMMANDS[] = {CommandKind::CONTOUR, CommandKind::MOVE, CommandKind::LINE,
                                        CommandKind::CURVE,   CommandKind::POLY, CommandKind::MARK};

struct Token {
    enum Kind { WORD, NUMBER, CHARACTER, SYMBOL } kind = SYMBOL;
    std::string text;
    int column = 0;
};

// "the byte 0xC1", "the bytes 0xE0 0x80": what stands where a UTF-8
// character should.
std::string bytes_named(const std::string& line, size_t at, size_t count) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string named = count == 1 ? "the byte" : "the bytes";
    for (size_t i = at; i < at + count; ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        named += std::string(" 0x") + HEX[byte >> 4] + HEX[byte & 15];
    }
    return named;
}

// Columns count characters, so each byte's column needs the line's UTF-8:
// entry i is the column of byte i, the last entry the column just behind
// the line. Throws TextError where the line is no UTF-8.
std::vector<int> columns_of(const std::string& line, int line_number) {
    std::vector<int> columns(line.size() + 1);
    int column = 1;
    size_t at = 0;
    while (at < line.size()) {
        const Utf8Character character = decode_utf8(line, at);
        if (!character.valid) {
            throw TextError(line_number, column,
                            "expected a UTF-8 character, found " +
                                bytes_named(line, at, character.length));
        }
        for (size_t i = 0; i < character.length; ++i) {
            columns[at + i] = column;
        }
        at += character.length;
        ++column;
    }
    columns[line.size()] = column;
    return columns;
}

bool is_word_char(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool is_number_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

class LineTokens {
  public:
    LineTokens(const std::string& line, int line_number)
        : line_(line), number_(line_number), columns_(columns_of(line, line_number)) {
        split();
    }

    bool at_end() const { return next_ == tokens_.size(); }
    const Token* peek() const { return at_end() ? nullptr : &tokens_[next_]; }
    Token take() { return tokens_[next_++]; }
    int line_number() const { return number_; }
    // Where the next token stands, or just behind the line's last token.
    int column() const { return at_end() ? end_column_ : tokens_[next_].column; }

  private:
    void split() {
        const auto column_at = [&](size_t at) { return columns_[at]; };
        size_t at = 0;
        while (at < line_.size()) {
            const char c = line_[at];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++at;
                continue;
            }
            if (c == '#') {
                break;
            }
            const size_t start = at;
            Token token;
            if (c == '\'') {
                // A quote itself is written '''.
                const size_t close = line_.find('\'', at + 2);
                if (close == std::string::npos) {
                    throw TextError(number_, column_at(at),
                                    "expected a character between single quotes, such as 'A'");
                }
                token.kind = Token::CHARACTER;
                at = close + 1;
            } else if (is_word_char(c)) {
                token.kind = Token::WORD;
                while (at < line_.size() && is_word_char(line_[at])) {
                    ++at;
                }
            } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
                token.kind = Token::NUMBER;
                ++at;
                while (at < line_.size() && is_number_char(line_[at])) {
                    ++at;
                }
            } else {
                at += decode_utf8(line_, at).length;
            }
            token.text = line_.substr(start, at - start);
            token.column = column_at(start);
            tokens_.push_back(token);
            end_column_ = column_at(at);
        }
    }

    const std::string& line_;
    int number_;
    std::vector<int> columns_; // of each byte, and just behind the line
    std::vector<Token> tokens_;
    size_t next_ = 0;
    int end_column_ = 1;
};

std::string found(const LineTokens& tokens) {
    const Token* next = tokens.peek();
    return next == nullptr ? "the end of the line" : "\"" + next->text + "\"";
}

[[noreturn]] void expected(const LineTokens& tokens, const std::string& what) {
    throw TextError(tokens.line_number(), tokens.column(),
                    "expected " + what + ", found " + found(tokens));
}

void expect_symbol(LineTokens& tokens, const char* symbol) {
    const Token* next = tokens.peek();
    if (next == nullptr || next->kind != Token::SYMBOL || next->text != symbol) {
        expected(tokens, std::string("\"") + symbol + "\"");
    }
    tokens.take();
}

void expect_line_end(const LineTokens& tokens) {
    if (!tokens.at_end()) {
        expected(tokens, "the end of the line");
    }
}

// A decimal or 0x hexadecimal number from `low` to `high`, described as
// `what` in an error; quoted characters too when `characters` is set.
long expect_number(LineTokens& tokens, const std::string& what, long low, long high,
                   bool characters = false) {
    const Token* next = tokens.peek();
    std::optional<long> value;
    if (next != nullptr &&
        (next->kind == Token::NUMBER || (characters && next->kind == Token::CHARACTER))) {
        value = parse_character_code(next->text);
    }
    if (!value || *value < low || *value > high) {
        expected(tokens, what + " from " + std::to_string(low) + " to " + std::to_string(high));
    }
    tokens.take();
    return *value;
}

std::string command_list(FontType font_type) {
    std::vector<std::string> names;
    for (CommandKind kind : ALL_COMMANDS) {
        if (type_has_command(font_type, kind)) {
            names.push_back(command_keyword(kind));
        }
    }
    std::string list = names.front();
    for (size_t i = 1; i < names.size(); ++i) {
        list += (i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return list;
}

class FontTextReader {
  public:
    explicit FontTextReader(const std::string& text) {
        size_t start = 0;
        for (;;) {
            const size_t end = text.find('\n', start);
            lines_.push_back(text.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }

    FontSource read() {
        read_header();
        for (LineTokens* tokens = next_statement(); tokens != nullptr; tokens = next_statement()) {
            const Token keyword = tokens->peek()->kind == Token::WORD ? *tokens->peek() : Token{};
            if (keyword.text == "glyph") {
                tokens->take();
                start_glyph(*tokens);
            } else {
                read_command(*tokens);
            }
            expect_line_end(*tokens);
        }
        const int32_t missing =
            source_.header.first_char + static_cast<int32_t>(source_.glyphs.size());
        if (missing <= source_.header.last_char) {
            throw TextError(static_cast<int>(lines_.size()), end_column(),
                            "expected glyph " + std::to_string(missing) +
                                ", found the end of the text");
        }
        return std::move(source_);
    }

  private:
    // Every line has been read, and so found UTF-8, before the end.
    int end_column() const {
        const std::string& last = lines_.back();
        return columns_of(last, static_cast<int>(lines_.size())).back();
    }

    // The next line that holds a statement, or nullptr at the end.
    LineTokens* next_statement() {
        while (next_line_ < lines_.size()) {
            const int number = static_cast<int>(++next_line_);
            current_.emplace(lines_[next_line_ - 1], number);
            if (!current_->at_end()) {
                return &*current_;
            }
        }
        return nullptr;
    }

    LineTokens& header_line(const char* keyword, const std::string& description) {
        LineTokens* tokens = next_statement();
        if (tokens == nullptr) {
            throw TextError(static_cast<int>(lines_.size()), end_column(),
                            std::string("expected \"") + keyword + "\" (" + description +
                                "), found the end of the text");
        }
        const Token* first = tokens->peek();
        if (first->kind != Token::WORD || first->text != keyword) {
            expected(*tokens, std::string("\"") + keyword + "\" (" + description + ")");
        }
        tokens->take();
        return *tokens;
    }

    void read_header() {
        FontHeader& header = source_.header;
        LineTokens& type_line = header_line("type", "the font type");
        const Token* type_word = type_line.peek();
        const auto type = type_word != nullptr && type_word->kind == Token::WORD
                              ? font_type_of_keyword(type_word->text)
                              : std::nullopt;
        if (!type) {
            expected(type_line, "a font type: linear, bezier or scrambled");
        }
        type_line.take();
        expect_line_end(type_line);
        header.font_type = *type;

        LineTokens& range = header_line("characters", "the first and last character code");
        header.first_char = static_cast<int16_t>(
            expect_number(range, "a first character code", INT16_MIN, INT16_MAX, true));
        const Token* to = range.peek();
        if (to == nullptr || to->kind != Token::WORD || to->text != "to") {
            expected(range, "\"to\"");
        }
        range.take();
        // One below the first code for a font without glyphs.
        const long lowest_last = std::max<long>(INT16_MIN, header.first_char - 1L);
        header.last_char = static_cast<int16_t>(
            expect_number(range, "a last character code", lowest_last, INT16_MAX, true));
        expect_line_end(range);

        LineTokens& grid = header_line("grid", "the grid's width and height");
        header.grid_width =
            static_cast<int16_t>(expect_number(grid, "a grid width", 1, MAX_GRID_SIZE));
        header.grid_height =
            static_cast<int16_t>(expect_number(grid, "a grid height", 1, MAX_GRID_SIZE));
        expect_line_end(grid);
    }

    void start_glyph(LineTokens& tokens) {
        const FontHeader& header = source_.header;
        const int32_t code = header.first_char + static_cast<int32_t>(source_.glyphs.size());
        const int column = tokens.column();
        const long given = expect_number(tokens, "a character code", INT16_MIN, INT16_MAX, true);
        if (code > header.last_char) {
            throw TextError(tokens.line_number(), column,
                            "expected the end of the text after glyph " +
                                std::to_string(header.last_char) +
                                ", the last character, found glyph " + std::to_string(given));
        }
        if (given != code) {
            throw TextError(tokens.line_number(), column,
                            "expected glyph " + std::to_string(code) +
                                " (every character in order), found glyph " +
                                std::to_string(given));
        }
        source_.glyphs.emplace_back();
        source_.glyph_lines.push_back(tokens.line_number());
        current_point_ = Point{};
    }

    void read_command(LineTokens& tokens) {
        const FontType type = source_.header.font_type;
        const Token* keyword = tokens.peek();
        std::optional<CommandKind> kind;
        for (CommandKind candidate : ALL_COMMANDS) {
            if (keyword->kind == Token::WORD && keyword->text == command_keyword(candidate) &&
                type_has_command(type, candidate)) {
                kind = candidate;
            }
        }
        if (source_.glyphs.empty()) {
            expected(tokens, "\"glyph\" and the code of the first character");
        }
        if (!kind) {
            expected(tokens, "\"glyph\" or a command of the " +
                                 std::string(font_type_keyword(type)) + " type (" +
                                 command_list(type) + ")");
        }
        tokens.take();
        GlyphCommand command{*kind, {}};
        const int wanted = command_point_count(*kind);
        const auto point_follows = [&] {
            const Token* next = tokens.peek();
            return next != nullptr && next->kind == Token::SYMBOL && next->text == "(";
        };
        const auto missing_point = [&] {
            expected(tokens, "a point such as (3, 4): " + std::string(command_keyword(*kind)) +
                                 " takes " + points_wanted(wanted));
        };
        for (int i = 0; i < wanted; ++i) {
            if (!point_follows()) {
                missing_point();
            }
            command.points.push_back(read_point(tokens, *kind));
        }
        while (wanted < 0 && point_follows()) {
            command.points.push_back(read_point(tokens, *kind));
        }
        if (wanted == ONE_OR_MORE_POINTS && command.points.empty()) {
            missing_point();
        }
        source_.glyphs.back().push_back(std::move(command));
    }

    static std::string points_wanted(int wanted) {
        if (wanted == ONE_OR_MORE_POINTS) {
            return "one or more";
        }
        return std::to_string(wanted) + (wanted == 1 ? " point" : " points");
    }

    Point read_point(LineTokens& tokens, CommandKind kind) {
        const FontHeader& header = source_.header;
        const int column = tokens.column();
        expect_symbol(tokens, "(");
        Point p;
        p.x = static_cast<int>(expect_number(tokens, "an x", 0, header.grid_width - 1));
        expect_symbol(tokens, ",");
        p.y = static_cast<int>(expect_number(tokens, "a y", 0, header.grid_height - 1));
        expect_symbol(tokens, ")");
        // The stream closes a poly with the step (0, 0), so a poly cannot
        // stand still.
        if (kind == CommandKind::POLY && current_point_ == p) {
            throw TextError(tokens.line_number(), column,
                            "expected a point other than the current one, (" + std::to_string(p.x) +
                                ", " + std::to_string(p.y) + "): a poly cannot stand still");
        }
        current_point_ = p;
        return p;
    }

    std::vector<std::string> lines_;
    size_t next_line_ = 0;
    std::optional<LineTokens> current_;
    FontSource source_;
    // The point the glyph's next step starts from: the last point so far,
    // the origin at the start of the glyph.
    Point current_point_;
};

} // namespace

FontSource read_font_text(const std::string& text) {
    return FontTextReader(text).read();
}

} // namespace quilmar::toolkit
