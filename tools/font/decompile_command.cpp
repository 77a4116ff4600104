#include "font/decompile_command.hpp"

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "font/font_files.hpp"
#include "font/progress_option.hpp"
#include "format/fatal_error.hpp"
#include "format/shown_name.hpp"
#include "platform/output_file.hpp"
#include "toolkit/font_compiler.hpp"
#include "toolkit/glyphs_on_threads.hpp"
#include "toolkit/progress_meter.hpp"

namespace quilmar::font {
namespace {

struct DecompileOptions {
    std::string font_name;
    // Without -o the text goes to standard output, just as with -o -.
    std::string text_name = STANDARD_STREAM;
    bool progress = false;
    bool force = false;
};

using Coded = std::optional<toolkit::Bytes>;

// Nothing is written to standard output for a font that has no text:
// every glyph must decompile before the first line goes out. The glyphs
// are decoded on every processor there is.
void expect_every_glyph_decompiles(const toolkit::FontView& font, toolkit::ProgressMeter& meter) {
    // Nothing is kept of a glyph that decompiles.
    struct Decompiles {};
    toolkit::in_order_on_threads<Coded, Decompiles>(
        static_cast<size_t>(font.header.glyph_count()),
        [&](size_t k) { return font.found_coded_bytes(static_cast<int32_t>(k)); },
        [&](size_t k, const Coded& coded) {
            toolkit::decompile_glyph(font, static_cast<int32_t>(k), coded);
            return Decompiles{};
        },
        [&](Decompiles) {
            meter.step();
            return true;
        });
}

// The text a glyph at a time, each glyph's made on any processor and
// written in order; stops early once `write` says the output fails. Throws
// std::runtime_error for a glyph that does not decompile.
template <typename Write>
void write_text(const toolkit::FontView& font, toolkit::ProgressMeter& meter, Write write) {
    // When even the header cannot be written, no glyph is decoded.
    if (!write(toolkit::font_text_header(font.header))) {
        return;
    }
    toolkit::in_order_on_threads<Coded, std::string>(
        static_cast<size_t>(font.header.glyph_count()),
        [&](size_t k) { return font.found_coded_bytes(static_cast<int32_t>(k)); },
        [&](size_t k, const Coded& coded) {
            const auto glyph = static_cast<int32_t>(k);
            // Glyphs are counted from 0 and the text shows character codes: with first_char 48,
            // glyph 2 is written as 50.
            return toolkit::glyph_text(font.header.first_char + glyph,
                                       toolkit::decompile_glyph(font, glyph, coded));
        },
        [&](const std::string& text) {
            if (!write(text)) {
                // Returning false ends the work on further glyphs; the meter counts only glyphs
                // whose text was written.
                return false;
            }
            meter.step();
            return true;
        });
}

bool write_to_standard_output(const toolkit::FontView& font, bool progress) {
    // Each glyph is counted twice, once by the trial pass and once when written, so 10 glyphs make
    // 20 steps. The count is widened first so that doubling it cannot overflow.
    toolkit::ProgressMeter meter(progress, "decompile", 2 * int64_t{font.header.glyph_count()});
    // Must stay ahead of write_text: it throws for a bad glyph while standard output is still
    // empty.
    expect_every_glyph_decompiles(font, meter);
    write_text(font, meter,
               [](const std::string& text) { return static_cast<bool>(std::cout << text); });
    meter.finish();
    return standard_output_written();
}

// In one pass: a glyph that does not decompile ends the run before the
// commit, and the temporary file goes with it.
bool write_to_file(const toolkit::FontView& font, const std::string& name, bool progress) {
    // A single pass, so there is one step for each glyph.
    toolkit::ProgressMeter meter(progress, "decompile", font.header.glyph_count());
    const bool written = write_file_by_parts(name, [&font, &meter](OutputFile& output) {
        // The callback always returns true, so the early stop in write_text is never used for a
        // file; a failed write has to leave by an exception.
        write_text(font, meter, [&output](const std::string& text) {
            output.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
            return true;
        });
    });
    // The meter is finished only for a file that was written in full.
    if (written) {
        meter.finish();
    }
    return written;
}

int run_decompile(const DecompileOptions& options) {
    // Tested before the font is opened. --force lifts only the second refusal, so the font being
    // read cannot be named as the output even with it.
    if (writes_over_an_input(options.text_name, {options.font_name}) ||
        refuses_existing_output(options.text_name, options.force)) {
        return EXIT_PROBLEM;
    }
    std::shared_ptr<toolkit::FontBytes> file = open_input(options.font_name);
    if (!file) {
        return EXIT_PROBLEM;
    }
    try {
        // The view takes over the opened file and is made inside the try block, so a file that is
        // no font is reported by the handlers below.
        const toolkit::FontView font(std::move(file));
        const bool progress = toolkit::progress_wanted(options.progress);
        const bool written = is_standard_stream(options.text_name)
                                 ? write_to_standard_output(font, progress)
                                 : write_to_file(font, options.text_name, progress);
        return written ? EXIT_DONE : EXIT_PROBLEM;
    } catch (const toolkit::ReadError& error) {
        // Reported as it stands and caught ahead of the general handler, which would add the
        // font's name and point to check; that advice is of no use when the file cannot be read.
        report_problem(error.what());
    } catch (const std::runtime_error& error) {
        report_problem(shown_name(options.font_name) + ": " + error.what() +
                       " (quilmar-font check lists every problem)");
    }
    return EXIT_PROBLEM;
}

} // namespace

void add_decompile_command(CLI::App& app, CommandRun& chosen) {
    CLI::App* decompile =
        app.add_subcommand("decompile", "Write a font in its text form, for reading and editing");
    auto options = std::make_shared<DecompileOptions>();
    decompile->add_option("FONT", options->font_name, "The font file, - for standard input")
        ->type_name("")
        ->required();
    decompile
        ->add_option("-o,--output", options->text_name,
                     "Write the text here instead of to standard output (-)")
        ->type_name("TEXT");
    add_progress_flag(decompile, options->progress);
    decompile->add_flag("--force", options->force, "Replace a TEXT that exists");
    decompile->footer("Every glyph must decode inside its grid. The text form is described in\n"
                      "docs/text-form.md; compile turns it back into the font.\n"
                      "An existing TEXT is refused unless --force.\n"
                      "Exit status 0 on success, 1 on a failure, 2 for bad usage.");
    // Only stores the work. The run holds its own share of the options, so they are still there
    // when it is called after parsing.
    decompile->callback(
        [options, &chosen] { chosen = [options] { return run_decompile(*options); }; });
}

} // namespace quilmar::font
