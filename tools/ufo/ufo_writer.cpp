/*
 * Writes a font out as a UFO directory tree, decoding and saving one glyph at a time. write_ufo
 * makes the glyph directory first, then write_glyphs fills it and returns the name and file of
 * each glyph, from which write_contents makes the index. The top-level property lists follow, and
 * each directory is synced once its entries exist. An exception from any step ends the run and
 * leaves the files written so far in place.
 */
#include "ufo/ufo_writer.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "format/shown_name.hpp"
#include "toolkit/path_commands.hpp"
#include "ufo/file_names.hpp"
#include "ufo/glyph_file.hpp"
#include "ufo/xml_files.hpp"

namespace quilmar::ufo {
namespace {

constexpr const char* GLYPHS_DIRECTORY = "glyphs";
constexpr const char* DEFAULT_LAYER = "public.default";
constexpr const char* CREATOR = "quilmar-font";
constexpr long UFO_FORMAT_VERSION = 3;

void write_metainfo(const std::string& directory) {
    pugi::xml_document document;
    pugi::xml_node dictionary = start_property_list(document).append_child("dict");
    add_string(dictionary, "creator", CREATOR);
    add_integer(dictionary, "formatVersion", UFO_FORMAT_VERSION);
    write_xml_file(document, directory + "/metainfo.plist");
}

// Points and advance widths go into the glyph files unscaled, so the em has to be counted in grid
// units too: a grid 32 high gives 32 units per em.
void write_fontinfo(const FontHeader& header, const UfoNames& names, const std::string& directory) {
    pugi::xml_document document;
    pugi::xml_node dictionary = start_property_list(document).append_child("dict");
    add_string(dictionary, "familyName", names.family);
    add_string(dictionary, "styleName", names.style);
    add_integer(dictionary, "unitsPerEm", header.grid_height);
    add_integer(dictionary, "ascender", header.grid_height);
    add_integer(dictionary, "descender", 0);
    write_xml_file(document, directory + "/fontinfo.plist");
}

void write_layercontents(const std::string& directory) {
    pugi::xml_document document;
    // The outer array lists the layers; the inner one is a pair told apart by position, so the
    // layer's name must come before its directory.
    pugi::xml_node layer =
        start_property_list(document).append_child("array").append_child("array");
    layer.append_child("string").text().set(DEFAULT_LAYER);
    layer.append_child("string").text().set(GLYPHS_DIRECTORY);
    write_xml_file(document, directory + "/layercontents.plist");
}

using GlyphFiles = std::vector<std::pair<std::string, std::string>>; // name, file

// The index is needed because a file name can differ from its glyph's name: "uni004A" is stored as
// "uni004A_.glif". The files must therefore be those write_glyphs really used, not names worked
// out anew.
void write_contents(const GlyphFiles& files, const std::string& glyphs_directory) {
    pugi::xml_document document;
    pugi::xml_node dictionary = start_property_list(document).append_child("dict");
    for (const auto& [name, file] : files) {
        add_string(dictionary, name, file);
    }
    write_xml_file(document, glyphs_directory + "/contents.plist");
}

// Indexes count from the font's first character: with first_char 32, index 33 is code 65, named
// "uni0041". An empty record means that decoding failed, and it stops the whole export rather than
// leaving a gap.
UfoGlyph glyph_of(const toolkit::FontView& font, int32_t glyph_index) {
    const int32_t code = font.header.first_char + glyph_index;
    const toolkit::Bytes record = font.record(glyph_index);
    if (record.empty()) {
        throw std::runtime_error("character " + std::to_string(code) + " does not decode");
    }
    return {glyph_name_of_code(code), unicode_of_code(code), font.header.grid_width,
            toolkit::paths_of_record(font.format(), record, glyph_index)};
}

// Every glyph's file, glyph by glyph; returns the names and files in code
// order.
GlyphFiles write_glyphs(const toolkit::FontView& font, const std::string& glyphs_directory,
                        toolkit::ProgressMeter* progress) {
    GlyphFiles files;
    // Shared by all glyphs of the run, so that a file name already given out, ignoring case, is
    // not given out again.
    TakenFileNames taken;
    for (int32_t k = 0; k < font.header.glyph_count(); ++k) {
        const UfoGlyph glyph = glyph_of(font, k);
        const std::string file = user_name_to_file_name(glyph.name, taken, "", ".glif");
        pugi::xml_document document;
        build_glyph_document(document, glyph);
        write_xml_file(document, glyphs_directory + "/" + file);
        files.emplace_back(glyph.name, file);
        // Stepped only after the file is written, so a glyph that fails is not counted.
        if (progress != nullptr) {
            progress->step();
        }
    }
    return files;
}

void make_directory(const std::string& path) {
    // mkdir also fails when the path already exists, so a glyph directory left by an earlier run
    // is refused, not written into.
    if (::mkdir(path.c_str(), 0777) != 0) {
        throw std::runtime_error("cannot make " + shown_name(path) + ": " + std::strerror(errno));
    }
}

} // namespace

void write_ufo(const toolkit::FontView& font, const UfoNames& names, const std::string& directory,
               toolkit::ProgressMeter* progress) {
    const std::string glyphs_directory = directory + "/" + GLYPHS_DIRECTORY;
    make_directory(glyphs_directory);
    const GlyphFiles files = write_glyphs(font, glyphs_directory, progress);
    write_contents(files, glyphs_directory);
    // Comes after contents.plist, since a directory sync covers only the entries made before it.
    sync_directory(glyphs_directory);
    write_metainfo(directory);
    write_fontinfo(font.header, names, directory);
    write_layercontents(directory);
    // Last, so that it takes in the `glyphs` entry and the three property lists.
    sync_directory(directory);
}

} // namespace quilmar::ufo
