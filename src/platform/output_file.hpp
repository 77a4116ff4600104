// The output font. A regular file (or a name that does not exist yet) is
// written into a temporary file beside it, kept open by its descriptor until
// complete, made durable and only then renamed onto the output: the rename is
// the commit, so a run that fails or is interrupted before it leaves an
// existing output exactly as it was and no partial font behind. A device or
// FIFO is never replaced: the font is built in an unnamed scratch file and
// written to it through an ordinary open once complete.
//
// Nothing here talks to the user, so any command that writes a font can use
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "platform/block_write.hpp"
#include "platform/room_ahead.hpp"
#include "platform/write_back.hpp"

namespace quilmar {

// The size of the output stream's buffer.
inline constexpr size_t OUTPUT_BUFFER_SIZE = 20480;
// Blocks bound for a disk are gathered into writes of this many bytes, each
// ending at a multiple of it in the file: a file system that caches a file
// in pages of many sizes takes such writes into large ones, where writes of
// a few KB at any offset fill small pages one by one, several times slower.
inline constexpr size_t GATHERED_WRITE_SIZE = 256 * 1024;

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile(); // an uncommitted temporary file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file the font is written into. A symbolic link as
    // output_name stands for the file it points to; a link that resolves to
    // nothing usable (a loop) and a directory cannot be opened. A replaced
    // file passes on its permission bits, and its owner and group where the
    // process may set them.
    void create(const std::string& output_name);
    // An output without a name, for a font that is only passed on: it goes
    // away once closed.
    void create_unnamed();
    // Closes the unnamed output and hands it over, open for reading.
    std::FILE* release();
    // The font is expected to take about size bytes in all: the room of
    // those beyond what was written so far is made ahead, while the caller
    // goes on, and what is left of it at the end is given back. Only the
    // temporary file beside the output gets room ahead.
    void reserve(uint64_t size);
    void write(const uint8_t* bytes, size_t n);
    uint32_t position();
    // Bytes over what was written at offset, to fill in what was left open
    // (the offset table); the stream goes on where it was.
    void write_at(uint32_t offset, const uint8_t* bytes, size_t n);
    // From here on the bulk of the font goes in blocks at offsets of their
    // own, beyond what was written so far, which reaches the file first.
    // What lies in front of the blocks is taken to be filled in at the end,
    // and goes to the disk with the final sync alone.
    void begin_blocks();
    // A block: the pieces (at most BLOCK_WRITE_PIECES) one after the other
    // from offset on. A temporary file on a disk gathers the blocks and
    // writes them in steps of GATHERED_WRITE_SIZE, so a failure to write may
    // show a few blocks later; a block that would take the file past the
    // process's file size limit is written at once, and fails right there.
    void write_block(uint32_t offset, const iovec* pieces, int count);
    // Writes out everything and starts the sync to the disk, which goes on
    // while the caller gives back what it no longer needs; nothing more is
    // written.
    void start_finish();
    // Writes out everything and syncs it to the disk (waiting for the sync
    // that start_finish() began); then only commit() is left to do.
    void finish();
    // Puts the finished font in place: the rename (and a sync of the
    // directory), or the writing to a device or FIFO. From then on the run
    // has succeeded, whatever signal comes.
    void commit();
    // True for a temporary file on a file system held in memory, whose
    // syncs have no disk to wait for.
    bool held_in_memory() const { return held_in_memory_; }

  private:
    void create_beside(const struct stat* replaced);
    void create_for_device();
    void cut_back_room();
    void open_buffered(int fd);
    void rename_into_place();
    void write_to_device();
    void write_to_stream(const uint8_t* bytes, size_t n);
    void gather(uint32_t offset, const iovec* pieces, int count);
    void write_gathered();
    void write_out(uint64_t offset, const iovec* pieces, int count);

    std::string name_; // as given, for the reasons of failures
    std::string target_;
    std::string directory_;
    std::string temp_path_; // empty when the output is a device or FIFO
    int device_fd_ = -1;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    bool committed_ = false;
    bool held_in_memory_ = false;
    // Only for the temporary file: a device or scratch file is not synced.
    WriteBack write_back_;
    RoomAhead room_;
    // The end of the blocks written; with the stream's end, where the room
    // made ahead is cut back to.
    uint64_t blocks_end_ = 0;
    // Blocks waiting to be written, from gathered_from_ on; only for a
    // temporary file on a disk, and only where the memory was there.
    std::unique_ptr<uint8_t[]> gathered_;
    uint64_t gathered_from_ = 0;
    size_t gathered_size_ = 0;
    uint64_t size_limit_ = UINT64_MAX; // the process's file size limit
};

} // namespace quilmar
