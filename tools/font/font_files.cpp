#include "font/font_files.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sys/stat.h>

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

bool writes_over_an_input(const std::string& output, const std::vector<std::string>& inputs) {
    struct stat written {};
    if (stat(output.c_str(), &written) != 0) {
        return false;
    }
    for (const std::string& input : inputs) {
        struct stat read {};
        if (stat(input.c_str(), &read) == 0 && read.st_dev == written.st_dev &&
            read.st_ino == written.st_ino) {
            report_problem(toolkit::shown_name(output) + " is the same file as the input " +
                           toolkit::shown_name(input) + "; nothing written");
            return true;
        }
    }
    return false;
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
        report_problem(toolkit::shown_name(name) + ": " + message_with_reason(error));
        return false;
    }
}

} // namespace quilmar::font
