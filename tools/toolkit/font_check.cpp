/*
 * Checks a font from its frame down to its checksum and gathers the problems as text. check_font
 * opens the view and hands it to a Checker, which fetches the coded bytes glyph by glyph, has
 * check_glyph examine them on several threads and merges each finding through take(). The checksum
 * comes last because it needs the sum over all the records. The functions ahead of the Checker
 * word the faults: they go through a refused record again to count what is wrong and to quote the
 * first case.
 */
#include "toolkit/font_check.hpp"

#include <cstdio>
#include <stdexcept>

#include "glyph/grid_check.hpp"
#include "glyph/record_sources.hpp"
#include "glyph/scrambler.hpp"
#include "glyph/turn_stepwise.hpp"
#include "toolkit/glyph_commands.hpp"
#include "toolkit/glyph_diagnosis.hpp"
#include "toolkit/glyphs_on_threads.hpp"

namespace quilmar::toolkit {
namespace {

// Built up piece by piece: g++ 12 at -O3 takes the chain of + for an
// overlapping copy.
std::string pair_text(int x, int y) {
    std::string text = "(";
    text += std::to_string(x);
    text += ", ";
    text += std::to_string(y);
    text += ")";
    return text;
}

std::string grid_text(const GlyphFormat& format) {
    return std::to_string(format.grid_width) + " x " + std::to_string(format.grid_height) + " grid";
}

std::string count_text(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The steps of a scrambled record that are not smaller than their axis.
std::string scrambled_grid_fault(const GlyphFormat& format, Bytes record, int32_t glyph_index) {
    ScrambleState state;
    scramble_start(state, glyph_index);
    size_t count = 0;
    std::string first;
    auto source = record_source<FontType::FONT_BEZIER_SCRAMBLED>(
        record.data(), record.size(), [&](uint8_t& byte) { byte = unscramble_byte(state, byte); });
    for_each_record_point<FontType::FONT_BEZIER_SCRAMBLED>(
        source,
        [&](const uint8_t* pair, PairRole) {
            // The bytes are unsigned, so only the upper bound needs a test. On a grid 128 wide, a
            // first byte of 127 passes and 128 counts as a fault.
            if (pair[0] >= format.grid_width || pair[1] >= format.grid_height) {
                // The count is compared before it is raised, so only the first fault sets the
                // text: (200, 3) followed by (5, 250) leaves a count of 2 and "(200, 3)".
                first = count++ == 0 ? pair_text(pair[0], pair[1]) : first;
            }
        },
        [] {});
    return count_text(count, "step", "steps") + " not smaller than the " + grid_text(format) +
           ", the first " + first;
}

// Meant for a record that record_fits_grid has refused; for any other the sentence would speak of
// 0 points and quote none. Scrambled records take a path of their own, which judges steps rather
// than points.
std::string grid_fault(const GlyphFormat& format, const Bytes& record, int32_t glyph_index) {
    if (format.font_type == FontType::FONT_BEZIER_SCRAMBLED) {
        return scrambled_grid_fault(format, record, glyph_index);
    }
    size_t count = 0;
    std::string first;
    for (const GlyphCommand& command : commands_of_record(format, record, glyph_index)) {
        for (const Point& p : command.points) {
            if (p.x < 0 || p.x >= format.grid_width || p.y < 0 || p.y >= format.grid_height) {
                first = count++ == 0 ? pair_text(p.x, p.y) : first;
            }
        }
    }
    return count_text(count, "point", "points") + " outside the " + grid_text(format) +
           ", the first " + first;
}

// Why a glyph inside its grid cannot be written turned, or nothing when it
// can.
std::optional<std::string> turn_fault(const GlyphFormat& format, const Bytes& record,
                                      int32_t glyph_index) {
    // The turn works on a copy, because the record is still needed as it was to find the point
    // that the message names.
    Bytes turned = record;
    // Only this one fault is reported; every other result of the turn counts as nothing to say.
    if (turn_record_checked(format, turned.data(), glyph_index) != TurnFault::POLYGON_ONTO_ORIGIN) {
        return std::nullopt;
    }
    // Marks and empty polygons may come ahead of it.
    for (const GlyphCommand& command : commands_of_record(format, record, glyph_index)) {
        if (!command.points.empty()) {
            const Point first = command.points.front();
            return "cannot be turned: the first point of its opening polygon, " +
                   pair_text(first.x, first.y) +
                   ", turns onto the origin, where its step would close the polygon";
        }
    }
    return std::nullopt;
}

class Checker {
  public:
    explicit Checker(const FontView& font) : font_(font) {}

    // The glyphs are checked on every processor there is, their findings
    // taken in order.
    FontCheck run(ProgressMeter* progress) {
        check_glyph_data_start();
        if (progress != nullptr) {
            progress->set_total(font_.header.glyph_count());
        }
        // The first function fetches a glyph's coded bytes, the second checks them on some thread,
        // and the third takes the findings in glyph order. Only the third touches sum_, unread_
        // and result_, so they need no lock and the problems come out in the order of the codes.
        in_order_on_threads<std::optional<Bytes>, GlyphFinding>(
            static_cast<size_t>(font_.header.glyph_count()),
            [&](size_t k) { return font_.found_coded_bytes(static_cast<int32_t>(k)); },
            [&](size_t k, const std::optional<Bytes>& coded) {
                return check_glyph(static_cast<int32_t>(k), coded);
            },
            [&](GlyphFinding& finding) {
                take(std::move(finding));
                if (progress != nullptr) {
                    progress->step();
                }
                return true;
            });
        check_checksum();
        result_.glyph_count = font_.header.glyph_count();
        // The result is moved out and the sums are not reset, so a Checker serves for one run.
        return std::move(result_);
    }

  private:
    struct GlyphFinding {
        int32_t glyph_index = 0;
        std::optional<std::string> problem;
        bool read = false; // its record is summed
        uint32_t sum = 0;
    };

    // Turns a glyph's index into its character code: with first_char 32, index 1 is reported as
    // code 33. Without an index the problem belongs to the font as a whole.
    void report(std::optional<int32_t> glyph_index, std::string text) {
        std::optional<int32_t> code;
        if (glyph_index) {
            code = font_.header.first_char + *glyph_index;
        }
        result_.problems.push_back({code, std::move(text)});
    }

    void check_glyph_data_start() {
        // Only the first offset is compared with the tree's end. Offsets that run backwards later
        // on are found glyph by glyph.
        if (font_.offsets.front() < font_.tree_end()) {
            report(std::nullopt,
                   "the glyph data begins at offset " + std::to_string(font_.offsets.front()) +
                       ", inside the code tree, which ends at " + std::to_string(font_.tree_end()));
        }
    }

    void take(GlyphFinding&& finding) {
        if (finding.problem) {
            report(finding.glyph_index, std::move(*finding.problem));
        }
        // A glyph that was not read adds 0 here but raises unread_, which later keeps the checksum
        // from being judged on a partial sum.
        sum_ += finding.sum;
        unread_ += finding.read ? 0 : 1;
    }

    // Reads nothing from the file: safe on any thread.
    GlyphFinding check_glyph(int32_t k, const std::optional<Bytes>& coded) const {
        GlyphFinding finding;
        finding.glyph_index = k;
        if (!coded) {
            // Returning with read still false marks the glyph as missing from the sum.
            finding.problem = coded_bytes_fault(font_, k);
            return finding;
        }
        const Bytes record = font_.decoded(k, *coded);
        if (record.empty()) {
            // An empty vector's data() may be null, so a glyph with no coded bytes passes the
            // address of this byte along with length 0.
            const uint8_t nothing = 0;
            finding.problem = "it does not decode: " +
                              why_glyph_does_not_decode(font_.format(), font_.tree,
                                                        coded->empty() ? &nothing : coded->data(),
                                                        static_cast<uint16_t>(coded->size()));
            return finding;
        }
        // Set before the grid and turn tests: a record that fails those has still been decoded in
        // full and belongs in the checksum.
        finding.read = true;
        for (uint8_t byte : record) {
            finding.sum += byte;
        }
        // The turn is tried only on a record that fits its grid, so a glyph yields at most one
        // problem and the grid fault takes precedence.
        if (!record_fits_grid(font_.format(), record.data(), static_cast<int32_t>(record.size()),
                              k)) {
            finding.problem = grid_fault(font_.format(), record, k);
        } else {
            finding.problem = turn_fault(font_.format(), record, k);
        }
        return finding;
    }

    void check_checksum() {
        const uint32_t stored = font_.tree.checksum();
        // Without every record there is no sum to compare.
        if (unread_ > 0) {
            return;
        }
        // The running sum is wider than the stored value, so it is masked before the comparison
        // and again for the message.
        if ((sum_ & CHECKSUM_MASK) != stored) {
            // Even with eight digits for each number the message is 68 characters long, so it is
            // not cut short.
            char text[96];
            std::snprintf(text, sizeof text,
                          "the checksum does not agree: stored %06X, glyph records %06X", stored,
                          sum_ & CHECKSUM_MASK);
            report(std::nullopt, text);
        }
    }

    // Held by reference, so the view must outlive the Checker; check_font keeps it in a local
    // variable for the length of the run.
    const FontView& font_;
    FontCheck result_;
    uint32_t sum_ = 0;
    size_t unread_ = 0;
};

} // namespace

std::string coded_bytes_fault(const FontView& font, int32_t glyph_index) {
    const auto at = static_cast<size_t>(glyph_index);
    const uint32_t start = font.offsets[at];
    const uint32_t end = font.offsets[at + 1];
    // Tested before any subtraction, since the offsets are unsigned: a start of 100 and an end of
    // 90 would otherwise give a length of 4294967286 and the wrong message.
    if (end < start) {
        return "its offsets are not back to back: the next entry, " + std::to_string(end) +
               ", lies before its own, " + std::to_string(start);
    }
    if (end - start > GLYPH_BUFFER_SIZE) {
        return "its coded length, " + std::to_string(end - start) + " bytes, is over " +
               std::to_string(GLYPH_BUFFER_SIZE);
    }
    // Reached by elimination. The file's size is not compared here, so the sentence holds only for
    // a glyph whose bytes were in fact not found.
    return "the file ends early: its coded bytes run from offset " + std::to_string(start) +
           " to " + std::to_string(end) + ", the file has " + std::to_string(font.file_size()) +
           " bytes";
}

FontCheck check_font(std::shared_ptr<FontBytes> file, ProgressMeter* progress) {
    std::optional<FontView> font;
    try {
        font.emplace(std::move(file));
    } catch (const ReadError&) {
        // ReadError is itself a runtime_error, so it has to be caught first. Otherwise a failing
        // disk would be reported as a fault of the font.
        throw;
    } catch (const std::runtime_error& error) {
        return FontCheck{{{std::nullopt, error.what()}}, 0};
    }
    return Checker(*font).run(progress);
}

} // namespace quilmar::toolkit
