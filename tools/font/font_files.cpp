#include "font/font_files.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "driver/output_file.hpp"
#include "format/fatal_error.hpp"
#include "toolkit/shown_name.hpp"

namespace quilmar::font {

void report_problem(const std::string& text) {
    std::cerr << "quilmar-font: " << text << "\n";
}

std::optional<Bytes> read_whole_file(const std::string& name) {
    std::error_code error;
    std::ifstream in(name, std::ios::binary);
    if (!in || std::filesystem::is_directory(name, error)) {
        report_problem("cannot open " + toolkit::shown_name(name));
        return std::nullopt;
    }
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        report_problem("cannot read " + toolkit::shown_name(name));
        return std::nullopt;
    }
    return bytes;
}

bool write_whole_file(const std::string& name, const Bytes& bytes) {
    try {
        OutputFile output;
        output.create(name);
        output.write(bytes.data(), bytes.size());
        output.finish();
        output.commit();
        return true;
    } catch (const FatalError& error) {
        report_problem(toolkit::shown_name(name) + ": " + error.message);
        return false;
    }
}

} // namespace quilmar::font
