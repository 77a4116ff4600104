// The output font. It is written into a temporary file beside the file it
// will replace and renamed onto it only once complete, so a run that fails
// or is interrupted leaves an existing output exactly as it was and no
// partial font behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "huffman/bit_writer.hpp"

namespace quilmar {

// The output stream's buffer; glyph data reaches it one byte at a time.
inline constexpr size_t OUTPUT_BUFFER_SIZE = 20480;

class OutputFile : public ByteSink {
  public:
    OutputFile() = default;
    ~OutputFile() override; // an uncommitted temporary file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file. A symbolic link as output_name stands for
    // the file it points to; an existing file passes on its permission bits.
    void create(const std::string& output_name);
    // An output without a name, for a font that is only passed on: it goes
    // away once closed.
    void create_unnamed();
    // Closes the unnamed output and hands it over, open for reading.
    std::FILE* release();
    void write(const uint8_t* bytes, size_t n);
    void write_byte(int byte) override;
    uint32_t position();
    void close();
    // Opens the closed temporary file again for patching in place.
    void reopen_for_update();
    void seek(uint32_t offset);
    // Closes the file and puts it in place under the output's name.
    void commit();

  private:
    void open_buffered(int fd);

    std::string target_;
    std::string temp_path_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    bool committed_ = false;
};

} // namespace quilmar
