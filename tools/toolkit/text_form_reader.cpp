#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "toolkit/character_code.hpp"
#include "toolkit/font_type_names.hpp"
#include "toolkit/text_form.hpp"
#include "toolkit/utf8.hpp"

namespace quilmar::toolkit {
namespace {

constexpr CommandKind ALL_COMMANDS[] = {CommandKind::CONTOUR, CommandKind::MOVE, CommandKind::LINE,
                                        CommandKind::CURVE,   CommandKind::POLY, CommandKind::MARK};

// A token is a place in its line: a text holds millions of them, so none
// holds a copy of its text, and its column is counted only when an error
// names it.
struct Token {
    enum class Kind { WORD, NUMBER, CHARACTER, SYMBOL } kind = Kind::SYMBOL;
    uint32_t at = 0; // the byte where it begins
    uint32_t length = 0;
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

bool is_utf8_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Columns count characters: in a line of UTF-8, every byte that does not
// continue a character begins one.
int column_of(const std::string& line, size_t at) {
    int column = 1;
    for (size_t i = 0; i < at; ++i) {
        column += is_utf8_continuation(line[i]) ? 0 : 1;
    }
    return column;
}

bool is_ascii(const std::string& line) {
    unsigned char high_bits = 0;
    for (char c : line) {
        high_bits |= static_cast<unsigned char>(c);
    }
    return high_bits < 0x80;
}

// Throws TextError at the first character of the line that is no UTF-8.
void expect_utf8(const std::string& line, int line_number) {
    // Nearly every line is plain ASCII, which is UTF-8 as it stands.
    if (is_ascii(line)) {
        return;
    }
    int column = 1;
    size_t at = 0;
    while (at < line.size()) {
        if (static_cast<unsigned char>(line[at]) < 0x80) {
            ++at;
            ++column;
            continue;
        }
        const Utf8Character character = decode_utf8(line, at);
        if (!character.valid) {
            throw TextError(line_number, column,
                            "expected a UTF-8 character, found " +
                                bytes_named(line, at, character.length));
        }
        at += character.length;
        ++column;
    }
}

// ASCII classes, as the C locale has them, without a call per byte.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_number_char(char c) {
    return is_word_char(c) || is_digit(c) || c == '-';
}

class LineTokens {
  public:
    // The tokens of a new line; the line must outlive them.
    void reset(const std::string& line, int line_number) {
        line_ = &line;
        number_ = line_number;
        tokens_.clear();
        next_ = 0;
        end_ = 0;
        expect_utf8(line, line_number);
        split();
    }

    bool at_end() const { return next_ == tokens_.size(); }
    const Token* peek() const { return at_end() ? nullptr : &tokens_[next_]; }
    const Token& take() { return tokens_[next_++]; }
    std::string_view text(const Token& token) const {
        return std::string_view(*line_).substr(token.at, token.length);
    }
    int line_number() const { return number_; }
    // The byte where the next token stands, or just behind the line's last
    // token; column_of_place() makes it a column for an error.
    size_t place() const { return at_end() ? end_ : tokens_[next_].at; }
    int column_of_place(size_t at) const { return column_of(*line_, at); }
    int column() const { return column_of_place(place()); }

  private:
    void split() {
        const std::string& line = *line_;
        size_t at = 0;
        while (at < line.size()) {
            const char c = line[at];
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
                const size_t close = line.find('\'', at + 2);
                if (close == std::string::npos) {
                    throw TextError(number_, column_of(line, at),
                                    "expected a character between single quotes, such as 'A'");
                }
                token.kind = Token::Kind::CHARACTER;
                at = close + 1;
            } else if (is_word_char(c)) {
                token.kind = Token::Kind::WORD;
                while (at < line.size() && is_word_char(line[at])) {
                    ++at;
                }
            } else if (is_digit(c) || c == '-') {
                token.kind = Token::Kind::NUMBER;
                ++at;
                while (at < line.size() && is_number_char(line[at])) {
                    ++at;
                }
            } else if (static_cast<unsigned char>(c) < 0x80) {
                ++at;
            } else {
                at += decode_utf8(line, at).length;
            }
            // A line holds at most MAX_TEXT_LINE bytes, so its places fit.
            token.at = static_cast<uint32_t>(start);
            token.length = static_cast<uint32_t>(at - start);
            end_ = at;
            tokens_.push_back(token);
        }
    }

    const std::string* line_ = nullptr;
    int number_ = 0;
    std::vector<Token> tokens_; // kept from line to line, for its room
    size_t next_ = 0;
    size_t end_ = 0; // behind the last token
};

std::string found(const LineTokens& tokens) {
    const Token* next = tokens.peek();
    return next == nullptr ? "the end of the line" : "\"" + std::string(tokens.text(*next)) + "\"";
}

[[noreturn]] void expected(const LineTokens& tokens, const std::string& what) {
    throw TextError(tokens.line_number(), tokens.column(),
                    "expected " + what + ", found " + found(tokens));
}

void expect_symbol(LineTokens& tokens, char symbol) {
    const Token* next = tokens.peek();
    if (next == nullptr || next->kind != Token::Kind::SYMBOL ||
        tokens.text(*next) != std::string_view(&symbol, 1)) {
        expected(tokens, std::string("\"") + symbol + "\"");
    }
    tokens.take();
}

void expect_line_end(const LineTokens& tokens) {
    if (!tokens.at_end()) {
        expected(tokens, "the end of the line");
    }
}

// Plain decimal digits, the form of nearly every number in a text, as
// parse_character_code reads them, without its copies.
std::optional<long> decimal_value(std::string_view text) {
    if (text.empty() || text.size() > 8) {
        return std::nullopt;
    }
    long value = 0;
    for (char c : text) {
        if (!is_digit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// A decimal or 0x hexadecimal number from `low` to `high`, described as
// `what` in an error; quoted characters too when `characters` is set.
long expect_number(LineTokens& tokens, const char* what, long low, long high,
                   bool characters = false) {
    const Token* next = tokens.peek();
    std::optional<long> value;
    if (next != nullptr && (next->kind == Token::Kind::NUMBER ||
                            (characters && next->kind == Token::Kind::CHARACTER))) {
        const std::string_view text = tokens.text(*next);
        value = decimal_value(text);
        value = value ? value : parse_character_code(std::string(text));
    }
    if (!value || *value < low || *value > high) {
        expected(tokens, what + (" from " + std::to_string(low)) + " to " + std::to_string(high));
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

// The text's lines, read a buffer at a time: the text splits at each
// '\n', and the piece after the last one is a line too. A line is refused
// once it holds a NUL byte or passes MAX_TEXT_LINE bytes, so that no text
// is held beyond one line however long its source runs.
class TextLines {
  public:
    explicit TextLines(TextSource source) : source_(std::move(source)) {}

    // The next line without its '\n'; false after the last.
    bool next(std::string& line) {
        if (ended_) {
            return false;
        }
        line.clear();
        ++number_;
        for (;;) {
            if (at_ == held_ && !fill()) {
                ended_ = true;
                return true;
            }
            const char* start = buffer_ + at_;
            const size_t left = held_ - at_;
            const auto* end = static_cast<const char*>(std::memchr(start, '\n', left));
            const size_t piece = end != nullptr ? static_cast<size_t>(end - start) : left;
            take(line, start, piece);
            at_ += piece;
            if (end != nullptr) {
                ++at_;
                return true;
            }
        }
    }

    int number() const { return number_; }

  private:
    bool fill() {
        at_ = 0;
        held_ = source_(buffer_, sizeof buffer_);
        return held_ > 0;
    }

    void take(std::string& line, const char* piece, size_t length) {
        if (const void* nul = std::memchr(piece, '\0', length)) {
            line.append(piece, static_cast<size_t>(static_cast<const char*>(nul) - piece));
            throw TextError(number_, column_of(line, line.size()),
                            "expected text, found a NUL byte");
        }
        if (line.size() + length > MAX_TEXT_LINE) {
            throw TextError(number_, 1,
                            "expected a line of at most " + std::to_string(MAX_TEXT_LINE) +
                                " bytes, found a longer one");
        }
        line.append(piece, length);
    }

    TextSource source_;
    char buffer_[65536];
    size_t at_ = 0;
    size_t held_ = 0;
    bool ended_ = false;
    int number_ = 0;
};

// The commands of one glyph, read from its lines on any thread: each line
// in the plain form the decompiler writes straight from its bytes, any
// other through its tokens, which name every fault.
class CommandReader {
  public:
    explicit CommandReader(const FontHeader& header) : header_(header) {}

    // One line of the glyph, numbered `line_number` in the text.
    void read_line(const std::string& line, int line_number, GlyphCommands& commands) {
        if (read_plain_command(line, commands)) {
            return;
        }
        tokens_.reset(line, line_number);
        if (!tokens_.at_end()) {
            read_command(tokens_, commands);
            expect_line_end(tokens_);
        }
    }

  private:
    void read_command(LineTokens& tokens, GlyphCommands& commands) {
        const FontType type = header_.font_type;
        const Token* keyword = tokens.peek();
        std::optional<CommandKind> kind;
        for (CommandKind candidate : ALL_COMMANDS) {
            if (keyword->kind == Token::Kind::WORD &&
                tokens.text(*keyword) == command_keyword(candidate) &&
                type_has_command(type, candidate)) {
                kind = candidate;
            }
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
            return next != nullptr && next->kind == Token::Kind::SYMBOL &&
                   tokens.text(*next) == "(";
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
        commands.push_back(std::move(command));
    }

    // A command line in the form the decompiler writes it, read straight
    // from its bytes: spaces, the keyword, each point as " (x, y)" in
    // decimal, and nothing behind the last. That is nearly every line of a
    // big text, and reading it so is the tokens' result without the tokens.
    // False, with nothing read, for any other line and for one that the
    // tokens would refuse: they read it again and name the fault.
    bool read_plain_command(const std::string& line, GlyphCommands& commands) {
        size_t at = line.find_first_not_of(' ');
        if (at == 0 || at == std::string::npos) {
            return false;
        }
        const size_t keyword_start = at;
        while (at < line.size() && line[at] >= 'a' && line[at] <= 'z') {
            ++at;
        }
        const std::string_view keyword =
            std::string_view(line).substr(keyword_start, at - keyword_start);
        std::optional<CommandKind> kind;
        for (CommandKind candidate : ALL_COMMANDS) {
            if (keyword == command_keyword(candidate) &&
                type_has_command(header_.font_type, candidate)) {
                kind = candidate;
            }
        }
        if (!kind) {
            return false;
        }
        GlyphCommand command{*kind, {}};
        // Room for every point the line can hold, " (x, y)" taking at
        // least 7 bytes, so the points are not moved as they come.
        command.points.reserve((line.size() - at) / 7);
        Point current = current_point_;
        while (at < line.size()) {
            Point p;
            if (!plain_text(line, at, " (") ||
                !plain_coordinate(line, at, header_.grid_width, p.x) ||
                !plain_text(line, at, ", ") ||
                !plain_coordinate(line, at, header_.grid_height, p.y) ||
                !plain_text(line, at, ")") || (*kind == CommandKind::POLY && p == current)) {
                return false;
            }
            current = p;
            command.points.push_back(p);
        }
        const int wanted = command_point_count(*kind);
        const size_t count = command.points.size();
        if (wanted == ONE_OR_MORE_POINTS ? count == 0
                                         : wanted >= 0 && count != static_cast<size_t>(wanted)) {
            return false;
        }
        current_point_ = current;
        commands.push_back(std::move(command));
        return true;
    }

    // Steps over `text` where it stands at `at`.
    static bool plain_text(const std::string& line, size_t& at, std::string_view text) {
        if (std::string_view(line).substr(at, text.size()) != text) {
            return false;
        }
        at += text.size();
        return true;
    }

    // Decimal digits, as many as a number token may hold, then a value
    // below `size`.
    static bool plain_coordinate(const std::string& line, size_t& at, int size, int& value) {
        constexpr size_t MOST_DIGITS = 8;
        const size_t start = at;
        long number = 0;
        while (at < line.size() && is_digit(line[at]) && at - start < MOST_DIGITS) {
            number = number * 10 + (line[at++] - '0');
        }
        if (at == start || number >= size) {
            return false;
        }
        value = static_cast<int>(number);
        return true;
    }

    static std::string points_wanted(int wanted) {
        if (wanted == ONE_OR_MORE_POINTS) {
            return "one or more";
        }
        return std::to_string(wanted) + (wanted == 1 ? " point" : " points");
    }

    Point read_point(LineTokens& tokens, CommandKind kind) {
        const size_t place = tokens.place();
        expect_symbol(tokens, '(');
        Point p;
        p.x = static_cast<int>(expect_number(tokens, "an x", 0, header_.grid_width - 1));
        expect_symbol(tokens, ',');
        p.y = static_cast<int>(expect_number(tokens, "a y", 0, header_.grid_height - 1));
        expect_symbol(tokens, ')');
        // The stream closes a poly with the step (0, 0), so a poly cannot
        // stand still.
        if (kind == CommandKind::POLY && current_point_ == p) {
            throw TextError(tokens.line_number(), tokens.column_of_place(place),
                            "expected a point other than the current one, (" + std::to_string(p.x) +
                                ", " + std::to_string(p.y) + "): a poly cannot stand still");
        }
        current_point_ = p;
        return p;
    }

    const FontHeader& header_;
    LineTokens tokens_;
    // The point the glyph's next step starts from: the last point so far,
    // the origin at the start of the glyph.
    Point current_point_;
};

bool is_glyph_line(LineTokens& tokens) {
    const Token* first = tokens.peek();
    if (first->kind == Token::Kind::WORD && tokens.text(*first) == "glyph") {
        tokens.take();
        return true;
    }
    return false;
}

// The rest of glyph k's `glyph` line, behind the word: its code and the
// line's end.
void expect_glyph_code(const FontHeader& header, int32_t glyph_index, LineTokens& tokens) {
    const int32_t code = header.first_char + glyph_index;
    const size_t place = tokens.place();
    const long given = expect_number(tokens, "a character code", INT16_MIN, INT16_MAX, true);
    if (code > header.last_char) {
        throw TextError(tokens.line_number(), tokens.column_of_place(place),
                        "expected the end of the text after glyph " +
                            std::to_string(header.last_char) +
                            ", the last character, found glyph " + std::to_string(given));
    }
    if (given != code) {
        throw TextError(tokens.line_number(), tokens.column_of_place(place),
                        "expected glyph " + std::to_string(code) +
                            " (every character in order), found glyph " + std::to_string(given));
    }
    expect_line_end(tokens);
}

// At the text's end, standing at `line` and `column`, after `glyphs_read`
// glyphs: the text must have held every glyph of the range.
void expect_every_glyph(const FontHeader& header, int32_t glyphs_read, int line, int column) {
    const int32_t missing = header.first_char + glyphs_read;
    if (missing <= header.last_char) {
        throw TextError(line, column,
                        "expected glyph " + std::to_string(missing) +
                            ", found the end of the text");
    }
}

} // namespace

class FontTextReader::Reader {
  public:
    explicit Reader(TextSource source) : lines_(std::move(source)) { read_header(); }

    const FontHeader& header() const { return header_; }

    // Glyph by glyph: a glyph's lines run to the next `glyph` line or to the
    // end of the text. The line that ends them is checked here before the
    // next glyph's lines are read, and again by read_glyph() with them.
    bool next_glyph_lines(GlyphLines& glyph) {
        if (fault_) {
            std::rethrow_exception(fault_);
        }
        if (next_glyph_line_) {
            current_.reset(*next_glyph_line_, glyph_line_number_);
            is_glyph_line(current_);
            expect_glyph_code(header_, glyphs_started_, current_);
            next_glyph_line_.reset();
        } else if (finished_ || !find_first_glyph()) {
            return false;
        }
        glyph.glyph_index = glyphs_started_++;
        glyph.line = glyph_line_number_;
        read_lines_of(glyph);
        return true;
    }

    void read_glyph(const GlyphLines& lines, TextGlyph& glyph) const {
        glyph = TextGlyph{lines.glyph_index, lines.line, {}};
        CommandReader commands(header_);
        std::string line;
        int number = lines.line;
        for (size_t at = 0; at < lines.text.size();) {
            const size_t end = lines.text.find('\n', at);
            line.assign(lines.text, at, end - at);
            commands.read_line(line, ++number, glyph.commands);
            at = end + 1;
        }
        if (lines.fault) {
            std::rethrow_exception(lines.fault);
        }
        if (lines.next_glyph_line) {
            LineTokens tokens;
            tokens.reset(*lines.next_glyph_line, lines.end_line);
            is_glyph_line(tokens);
            expect_glyph_code(header_, lines.glyph_index + 1, tokens);
        } else {
            expect_every_glyph(header_, lines.glyph_index + 1, lines.end_line, lines.end_column);
        }
    }

  private:
    // Sets the first glyph's line read, false at the end of a text without
    // glyphs.
    bool find_first_glyph() {
        LineTokens* tokens = next_statement();
        if (tokens == nullptr) {
            finished_ = true;
            expect_every_glyph(header_, 0, lines_.number(), end_column());
            return false;
        }
        if (!is_glyph_line(*tokens)) {
            expected(*tokens, "\"glyph\" and the code of the first character");
        }
        expect_glyph_code(header_, 0, *tokens);
        glyph_line_number_ = tokens->line_number();
        return true;
    }

    // The glyph's lines up to the next `glyph` line, the end of the text or
    // a line that is no text; the fault of that line goes with them, for
    // the lines before it may hold one that comes first.
    void read_lines_of(GlyphLines& glyph) {
        glyph.text.clear();
        glyph.next_glyph_line.reset();
        glyph.fault = nullptr;
        try {
            while (lines_.next(line_)) {
                if (is_glyph_line_text(line_)) {
                    next_glyph_line_ = line_;
                    glyph_line_number_ = lines_.number();
                    glyph.next_glyph_line = line_;
                    glyph.end_line = lines_.number();
                    return;
                }
                glyph.text += line_;
                glyph.text += '\n';
            }
        } catch (const TextError&) {
            fault_ = std::current_exception();
            glyph.fault = fault_;
            return;
        }
        finished_ = true;
        glyph.end_line = lines_.number();
        glyph.end_column = end_column();
    }

    // A line whose first token is the word `glyph`. Its first character
    // tells nearly every line apart at once; a line whose tokens fail is
    // left to read_glyph(), which names the fault where it stands.
    bool is_glyph_line_text(const std::string& line) {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] != 'g') {
            return false;
        }
        try {
            probe_.reset(line, lines_.number());
        } catch (const TextError&) {
            return false;
        }
        return !probe_.at_end() && is_glyph_line(probe_);
    }

    int end_column() const { return column_of(line_, line_.size()); }

    // The next line that holds a statement, or nullptr at the end.
    LineTokens* next_statement() {
        while (lines_.next(line_)) {
            current_.reset(line_, lines_.number());
            if (!current_.at_end()) {
                return &current_;
            }
        }
        return nullptr;
    }

    LineTokens& header_line(const char* keyword, const std::string& description) {
        LineTokens* tokens = next_statement();
        if (tokens == nullptr) {
            throw TextError(lines_.number(), end_column(),
                            std::string("expected \"") + keyword + "\" (" + description +
                                "), found the end of the text");
        }
        const Token* first = tokens->peek();
        if (first->kind != Token::Kind::WORD || tokens->text(*first) != keyword) {
            expected(*tokens, std::string("\"") + keyword + "\" (" + description + ")");
        }
        tokens->take();
        return *tokens;
    }

    void read_header() {
        FontHeader& header = header_;
        LineTokens& type_line = header_line("type", "the font type");
        const Token* type_word = type_line.peek();
        const auto type = type_word != nullptr && type_word->kind == Token::Kind::WORD
                              ? font_type_of_keyword(std::string(type_line.text(*type_word)))
                              : std::nullopt;
        if (!type) {
            expected(type_line, "a font type: " + font_type_choices());
        }
        type_line.take();
        expect_line_end(type_line);
        header.font_type = *type;

        LineTokens& range = header_line("characters", "the first and last character code");
        header.first_char = static_cast<int16_t>(
            expect_number(range, "a first character code", INT16_MIN, INT16_MAX, true));
        const Token* to = range.peek();
        if (to == nullptr || to->kind != Token::Kind::WORD || range.text(*to) != "to") {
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

    TextLines lines_;
    std::string line_; // the line last read
    LineTokens current_;
    LineTokens probe_; // of a line that may be a `glyph` line
    FontHeader header_;
    int32_t glyphs_started_ = 0;
    // The `glyph` line that ended the last glyph's lines, checked before
    // the next glyph's are read.
    std::optional<std::string> next_glyph_line_;
    int glyph_line_number_ = 0; // of the glyph line last read
    bool finished_ = false;
    std::exception_ptr fault_; // of a line that is no text; nothing is read past it
};

FontTextReader::FontTextReader(TextSource source)
    : reader_(std::make_unique<Reader>(std::move(source))) {}

FontTextReader::~FontTextReader() = default;

const FontHeader& FontTextReader::header() const {
    return reader_->header();
}

bool FontTextReader::next_glyph_lines(GlyphLines& glyph) {
    return reader_->next_glyph_lines(glyph);
}

void FontTextReader::read_glyph(const GlyphLines& lines, TextGlyph& glyph) const {
    reader_->read_glyph(lines, glyph);
}

bool FontTextReader::next_glyph(TextGlyph& glyph) {
    GlyphLines lines;
    if (!next_glyph_lines(lines)) {
        return false;
    }
    read_glyph(lines, glyph);
    return true;
}

TextSource text_of_string(const std::string& text) {
    return [&text, at = size_t{0}](char* into, size_t length) mutable {
        const size_t n = std::min(length, text.size() - at);
        std::copy_n(text.data() + at, n, into);
        at += n;
        return n;
    };
}

} // namespace quilmar::toolkit
