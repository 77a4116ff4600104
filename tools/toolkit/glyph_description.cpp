#include "toolkit/glyph_description.hpp"

#include "toolkit/point_text.hpp"
#include "toolkit/record_commands.hpp"

namespace quilmar::toolkit {
namespace {

// Writes each command of a record walk as its line, straight into the text:
// the text grows by whole spans, and each line and point is written in
// place, with no list of commands between.
class DescriptionLines {
  public:
    explicit DescriptionLines(std::string& text) : text_(text), used_(text.size()) {}

    void command(CommandKind kind) {
        end_line();
        char* out = room();
        *out++ = ' ';
        *out++ = ' ';
        used_ = static_cast<size_t>(write_keyword(out, kind) - text_.data());
        in_line_ = true;
    }
    void point(const Point& p) {
        used_ = static_cast<size_t>(write_point_text(room(), p) - text_.data());
    }
    void finish() {
        end_line();
        text_.resize(used_);
    }

  private:
    // Where the next piece goes, with room for a point or a line's start.
    char* room() {
        if (text_.size() - used_ < POINT_TEXT_ROOM) {
            // A string that grows past its storage doubles that; within
            // it, only the span added is cleared.
            text_.resize(used_ + 4096);
        }
        return text_.data() + used_;
    }
    void end_line() {
        if (in_line_) {
            *room() = '\n';
            ++used_;
            in_line_ = false;
        }
    }

    std::string& text_;
    size_t used_;
    bool in_line_ = false;
};

} // namespace

void append_record_description(std::string& text, const GlyphFormat& format,
                               const std::vector<uint8_t>& record, int32_t glyph_index) {
    DescriptionLines lines(text);
    walk_record_commands(format, record, glyph_index, lines);
    lines.finish();
}

} // namespace quilmar::toolkit
